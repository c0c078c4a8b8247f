#pragma once
// The rate-this-game prompt. It keeps its own counts in the saved store (launches since it
// was last put off, the day of the first of them, the player's answer) and shows itself
// only when they say it is due: at least `minLaunches` launches and `minDays` days since the
// first one, and never again once the player has rated or refused. "Later" starts the
// counts afresh. The overlay offers rate / later / never; on the desktop there is no store
// page to open, so "rate" only records the answer.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "platform/IRatePrompt.h"

namespace cs {

class Engine;
class GameObject;
class IStore;

class RatePrompt final : public IRatePrompt {
public:
  struct Settings {
    int32_t minLaunches = 5;  // launches counted before the prompt is due
    int32_t minDays = 3;      // whole days since the first counted launch
    int sortingOrder = 31000; // the overlay's canvas order: above the menu, below an advert
    // Text ids of the overlay's captions, shown in the stored language.
    std::string title = "rate.title";
    std::string message = "rate.message";
    std::string rate = "rate.rate", later = "rate.later", never = "rate.never";
  };
  enum class Answer : int32_t { None = 0, Rated = 1, Never = 2 };
  // Days since 1970-01-01 in the player's clock; a test passes its own.
  using DayClock = std::function<int32_t()>;

  // The store keys the prompt owns.
  static constexpr std::string_view kLaunchesKey = "ratePromptLaunches";
  static constexpr std::string_view kFirstDayKey = "ratePromptFirstDay";
  static constexpr std::string_view kAnswerKey = "ratePromptAnswer";

  RatePrompt(Engine& engine, IStore& store) : RatePrompt(engine, store, Settings{}, SystemDays) {}
  RatePrompt(Engine& engine, IStore& store, Settings settings, DayClock today);
  ~RatePrompt() override;
  RatePrompt(const RatePrompt&) = delete;
  RatePrompt& operator=(const RatePrompt&) = delete;

  // Counts this launch on the first call of the process, then shows the overlay when due
  // (at most once a launch).
  void ShowIfDue() override;
  bool IsDue() const;
  // The overlay's three controls.
  void Rate();
  void Later();
  void Never();
  // A new launch of the game (tests; the app is one launch).
  void BeginLaunch() { launchCounted_ = false; shownThisLaunch_ = false; }

  GameObject* Overlay() const { return overlay_.get(); }
  static int32_t SystemDays();

private:
  void OpenOverlay();
  void CloseOverlay();

  Engine& engine_;
  IStore& store_;
  Settings settings_;
  DayClock today_;
  bool launchCounted_ = false;
  bool shownThisLaunch_ = false;
  Ref<GameObject> overlay_;
};

} // namespace cs
