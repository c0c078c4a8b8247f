#pragma once
// The rewarded advert, as a house advert of our own: the placement "rewardedVideo" is ready
// once it has loaded (a short load after start, and again after each showing); showing puts
// a full-screen overlay over everything, blocking input, with a countdown in real time (an
// advert plays on while the game is paused) and a skip control.
//
// Exactly one result per Show: Finished at the end of the countdown, Skipped when the skip
// control is pressed, Failed when the placement is unknown, not loaded yet or already
// showing. Results are delivered from a component's Update on a frame after the one that
// called Show, never from inside Show, so the caller's state is settled first.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "platform/IRewardedAds.h"

namespace cs {

template <class Owner>
class TickPump;

class Engine;
class GameObject;
class Text;

class HouseAdverts final : public IRewardedAds {
public:
  struct Settings {
    float loadSeconds = 1;     // real seconds from start, and from the end of a showing, to ready
    float advertSeconds = 5;   // real seconds the advert runs before it pays
    int sortingOrder = 32000;  // the overlay's canvas order: above every game canvas
  };

  explicit HouseAdverts(Engine& engine) : HouseAdverts(engine, Settings{}) {}
  HouseAdverts(Engine& engine, Settings settings);
  ~HouseAdverts() override;
  HouseAdverts(const HouseAdverts&) = delete;
  HouseAdverts& operator=(const HouseAdverts&) = delete;

  bool IsReady(std::string_view placement) const override;
  void Show(std::string_view placement, std::function<void(AdResult)> onResult) override;

  bool IsShowing() const { return showing_; }
  float SecondsLeft() const { return showing_ ? remaining_ : 0.0f; }
  // What the skip control does; nothing when no advert shows.
  void Skip();
  // The overlay's root while an advert shows (null otherwise).
  GameObject* Overlay() const { return overlay_.get(); }

private:
  template <class> friend class TickPump;
  // Once a frame, from the service's own component: the countdown and the deliveries.
  void Tick();

  struct Pending {
    std::function<void(AdResult)> onResult;
    AdResult result;
    long notBeforeFrame; // delivered only in a frame after this one
  };
  GameObject& Host();
  void Queue(std::function<void(AdResult)> fn, AdResult result, const char* why);
  void OpenOverlay();
  void Close(AdResult result);

  Engine& engine_;
  Settings settings_;
  double readyAt_ = 0;       // unscaled time at which the placement has loaded
  bool showing_ = false;
  bool skipRequested_ = false;
  float remaining_ = 0;      // real seconds of the running advert
  long shownFrame_ = 0;
  std::function<void(AdResult)> current_;
  std::vector<Pending> pending_;
  Ref<GameObject> host_;     // persistent object carrying the component that calls Tick
  Ref<GameObject> overlay_;
  Ref<Text> countdown_;
};

} // namespace cs
