#pragma once
// The null implementation of every device service, for headless runs and tests: a device
// with none of the services. Nothing is recorded, shown or sent; every query answers "not
// there" (no recording support, no advert ready, no network, never signed in), and every
// callback is still answered exactly once, as the interfaces promise. The saved store's null
// is MemoryStore (platform/MemoryStore.h): a store held in memory.
//
//   NullHaptics NullRecorder NullAdverts NullGameServices NullNetwork NullPlatformQuery
//   NullRatePrompt NullUiMotion (with SnapUiMotion, the stand-in motion of an element)
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "platform/IGameServices.h"
#include "platform/IHaptics.h"
#include "platform/INetwork.h"
#include "platform/IPlatformQuery.h"
#include "platform/IRatePrompt.h"
#include "platform/IRecorder.h"
#include "platform/IRewardedAds.h"
#include "platform/IUiMotion.h"

namespace cs {

template <class Owner>
class TickPump;

class NullHaptics final : public IHaptics {
public:
  void Pulse(HapticPulse) override {}
  void InitialiseIOS() override {}
};

class NullRecorder final : public IRecorder {
public:
  bool IsSupported() const override { return false; }
  bool IsRecording() const override { return false; }
  void StartRecording() override {}
  void StopRecording() override {}
  void SetMetadata(std::string_view, std::string_view) override {}
  void PlayLastRecording() override {}
  void Show() override {}
};

// No placement is ever ready; an advert shown anyway fails, answered on a later frame.
class NullAdverts final : public IRewardedAds {
public:
  explicit NullAdverts(Engine& engine) : engine_(engine) {}
  ~NullAdverts() override;
  NullAdverts(const NullAdverts&) = delete;
  NullAdverts& operator=(const NullAdverts&) = delete;

  bool IsReady(std::string_view) const override { return false; }
  void Show(std::string_view placement, std::function<void(AdResult)> onResult) override;

private:
  template <class> friend class TickPump;
  void Tick();

  struct Pending {
    std::function<void(AdResult)> onResult;
    long notBeforeFrame; // delivered only in a frame after this one
  };
  Engine& engine_;
  std::vector<Pending> pending_;
  Ref<GameObject> host_; // persistent object whose pump delivers the answers
};

// The player is never signed in: sign-in and score reports answer failure at once.
class NullGameServices final : public IGameServices {
public:
  void SetDebugLogging(bool) override {}
  void Activate() override {}
  void Authenticate(std::function<void(bool)> onDone) override {
    if (onDone) onDone(false);
  }
  bool IsAuthenticated() const override { return false; }
  void ReportScore(int64_t, std::string_view, std::function<void(bool)> onDone) override {
    if (onDone) onDone(false);
  }
  void ReportProgress(std::string_view, double) override {}
  void ShowLeaderboard(std::string_view) override {}
  void ShowAllLeaderboards() override {}
  void ShowAchievements() override {}
};

class NullNetwork final : public INetwork {
public:
  NetworkReachability Reachability() const override { return NetworkReachability::NotReachable; }
};

// A desktop development machine: no mobile platform, not the authoring editor.
class NullPlatformQuery final : public IPlatformQuery {
public:
  RuntimePlatform Platform() const override { return RuntimePlatform::Other; }
  bool IsEditor() const override { return false; }
};

class NullRatePrompt final : public IRatePrompt {
public:
  void ShowIfDue() override {}
};

// The stand-in motion of an element without one: every change of state happens at once and
// the element is not moved (open and close land straight in open and closed).
class SnapUiMotion final : public Component, public IUiMotion {
public:
  UiMotionState state = UiMotionState::Closed;

  UiMotionState State() const override { return state; }
  void Open() override {
    if (state == UiMotionState::Closed) state = UiMotionState::Open;
  }
  void Close() override {
    if (state == UiMotionState::Open || state == UiMotionState::Opening) state = UiMotionState::Closed;
  }
  void SetStateOpen() override { state = UiMotionState::Open; }
  void SetStateClosed() override { state = UiMotionState::Closed; }
};

// An element's own motion component when it has one, otherwise a SnapUiMotion added to it.
class NullUiMotion final : public IUiMotionPackage {
public:
  IUiMotion& MotionOf(GameObject& element) override;
};

} // namespace cs
