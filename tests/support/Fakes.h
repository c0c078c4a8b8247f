#pragma once
// Recording doubles of the device services. Each keeps what the game asked of it in public
// fields, so a test drives a real component and then reads the record. The saved store needs
// no double: MemoryStore (platform/MemoryStore.h) is the real contract held in memory.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "platform/IGameServices.h"
#include "platform/IHaptics.h"
#include "platform/INetwork.h"
#include "platform/IPlatformQuery.h"
#include "platform/IRatePrompt.h"
#include "platform/IRecorder.h"
#include "platform/IRewardedAds.h"
#include "platform/IUiMotion.h"

namespace cs {

// --- haptics --------------------------------------------------------------------------
class FakeHaptics final : public IHaptics {
public:
  std::vector<HapticPulse> pulses; // every pulse, in order
  int initialiseCount = 0;         // InitialiseIOS calls

  void Pulse(HapticPulse kind) override { pulses.push_back(kind); }
  void InitialiseIOS() override { ++initialiseCount; }
  int Count(HapticPulse kind) const;
};

// --- recording --------------------------------------------------------------------------
enum class RecorderCall { StartRecording, StopRecording, PlayLastRecording, Show };

class FakeRecorder final : public IRecorder {
public:
  bool supported = true;                       // IsSupported's answer
  bool recording = false;                      // set by Start, cleared by Stop
  std::vector<RecorderCall> calls;             // every action, in order (queries are not listed)
  std::map<std::string, std::string> metadata; // latest value per key
  std::vector<std::pair<std::string, std::string>> metadataCalls; // every SetMetadata, in order

  bool IsSupported() const override { return supported; }
  bool IsRecording() const override { return recording; }
  void StartRecording() override;
  void StopRecording() override;
  void SetMetadata(std::string_view key, std::string_view value) override;
  void PlayLastRecording() override { calls.push_back(RecorderCall::PlayLastRecording); }
  void Show() override { calls.push_back(RecorderCall::Show); }
  int Count(RecorderCall call) const;

  // The ghost's side: every offer, and the kept run BestRun hands out per event.
  struct Offer {
    std::string event;
    int rank = 0;
    int stars = 0;
  };
  std::vector<Offer> offers;
  std::map<std::string, RecordedRun> bestRuns;
  bool playing = false; // IsPlaying's answer
  bool IsPlaying() const override { return playing; }
  void OfferBestRun(std::string_view event, int rank, int stars) override { offers.push_back({std::string(event), rank, stars}); }
  std::optional<RecordedRun> BestRun(std::string_view event) override;
  int forgetCount = 0; // ForgetBestRuns calls
  void ForgetBestRuns() override {
    ++forgetCount;
    bestRuns.clear();
  }
};

// --- rewarded adverts -------------------------------------------------------------------
class FakeAds final : public IRewardedAds {
public:
  bool ready = true;                        // IsReady's answer for every placement
  mutable std::vector<std::string> asked;   // placements asked about, in order
  std::vector<std::string> shown;           // placements shown, in order

  bool IsReady(std::string_view placement) const override;
  // Holds the callback until the test delivers a result.
  void Show(std::string_view placement, std::function<void(AdResult)> onResult) override;
  // Delivers result to the oldest advert still waiting; false when none waits.
  bool Deliver(AdResult result);
  size_t Waiting() const { return pending_.size(); }

private:
  std::deque<std::function<void(AdResult)>> pending_;
};

// --- game services ----------------------------------------------------------------------
enum class GameScreen { Leaderboard, AllLeaderboards, Achievements };

class FakeGameServices final : public IGameServices {
public:
  struct Score {
    int64_t score = 0;
    std::string leaderboardId;
  };
  struct Progress {
    std::string achievementId;
    double percent = 0;
  };
  struct Screen {
    GameScreen kind = GameScreen::Achievements;
    std::string leaderboardId; // for GameScreen::Leaderboard
  };

  bool signInAnswer = true;  // what a sign-in request answers
  bool answerAtOnce = true;  // false: sign-in answers wait for AnswerSignIn
  bool scoreAnswer = true;   // what a score report answers (at once)
  bool authenticated = false;
  bool debugLogging = false;
  int activateCount = 0;
  int authenticateCount = 0;
  std::vector<Score> scores;
  std::vector<Progress> progress;
  std::vector<Screen> screens;

  void SetDebugLogging(bool on) override { debugLogging = on; }
  void Activate() override { ++activateCount; }
  void Authenticate(std::function<void(bool)> onDone) override;
  bool IsAuthenticated() const override { return authenticated; }
  void ReportScore(int64_t score, std::string_view leaderboardId,
                   std::function<void(bool)> onDone) override;
  void ReportProgress(std::string_view achievementId, double percent) override;
  void ShowLeaderboard(std::string_view leaderboardId) override;
  void ShowAllLeaderboards() override { screens.push_back({GameScreen::AllLeaderboards, {}}); }
  void ShowAchievements() override { screens.push_back({GameScreen::Achievements, {}}); }

  // Answers the oldest waiting sign-in (answerAtOnce false); false when none waits.
  bool AnswerSignIn(bool success);
  // How often an achievement was reported.
  int ProgressCount(std::string_view achievementId) const;

private:
  std::deque<std::function<void(bool)>> pendingSignIns_;
};

// --- network ----------------------------------------------------------------------------
class FakeNetwork final : public INetwork {
public:
  NetworkReachability answer = NetworkReachability::ViaLocalAreaNetwork;
  mutable int queries = 0;

  NetworkReachability Reachability() const override {
    ++queries;
    return answer;
  }
};

// --- platform query ---------------------------------------------------------------------
class FakePlatformQuery final : public IPlatformQuery {
public:
  RuntimePlatform platform = RuntimePlatform::Other;
  bool editor = false;

  RuntimePlatform Platform() const override { return platform; }
  bool IsEditor() const override { return editor; }
};

// --- rate prompt ------------------------------------------------------------------------
class FakeRatePrompt final : public IRatePrompt {
public:
  int showIfDueCount = 0;
  void ShowIfDue() override { ++showIfDueCount; }
};

// --- UI motion --------------------------------------------------------------------------
enum class UiMotionCall { Open, Close, SetStateOpen, SetStateClosed };

// Put on an element in place of the real motion component. It keeps the state rules of a
// real motion (open only from closed, close only from open or opening) but a motion lasts
// until the test calls Finish.
class FakeUiMotion final : public Component, public IUiMotion {
public:
  UiMotionState state = UiMotionState::Closed;
  std::vector<UiMotionCall> calls; // every call, in order, whatever its effect
  int opensPlayed = 0;             // opening motions actually started
  int closesPlayed = 0;            // closing motions actually started

  UiMotionState State() const override { return state; }
  void Open() override;
  void Close() override;
  void SetStateOpen() override;
  void SetStateClosed() override;
  // Ends a running motion: opening becomes open, closing becomes closed.
  void Finish();
};

} // namespace cs
