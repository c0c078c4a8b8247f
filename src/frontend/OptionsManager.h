#pragma once
// The options panel: music and sound-effect levels (normal, low, off), haptics (on, off),
// the language (seven, in a cycle) and the render scale (100, 85, 70, 50 %, in a cycle). A change takes effect at once, is stored, and for
// haptics and language is announced through the two static notifications, which every menu
// component that cares subscribes to while it is enabled.
//
//   Start           the stored settings onto the labels and the mixer
//   ChangeMusic     2, 1, 0, 2, ... ("chage music" in the log)
//   ChangeSfx       the same for the effects
//   ChangeFeedback  haptics on / off, then OnFeedbackChanged
//   ChangeLanguage  the next language, then OnLanguageChanged
//   ChangeGhosts    the ghost of each event's best run on / off ("ghosts")
//   ChangeRenderScale  the next smaller step (after the smallest, 100 %), drawn from the next frame
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/audio/Audio.h"
#include "engine/ui/UI.h"
#include "frontend/Notification.h"

namespace cs {

struct LanguageEntry {
  std::string_view stored;  // the value of "language"
  std::string_view display; // the name the options panel shows
};

class OptionsManager : public Component {
public:
  Text* languageStateText = nullptr; // the current language's display name
  Text* soundNormalText = nullptr;   // exactly one of the three is enabled
  Text* soundLowText = nullptr;
  Text* soundOffText = nullptr;
  Text* musicNormalText = nullptr;   // exactly one of the three is enabled
  Text* musicLowText = nullptr;
  Text* musicOffText = nullptr;
  Text* feedbackOnText = nullptr;    // one of the two is enabled
  Text* feedbackOffText = nullptr;
  Text* ghostsOnText = nullptr;      // one of the two is enabled
  Text* ghostsOffText = nullptr;
  Text* renderScaleText = nullptr;   // the render scale as a percentage, "70%"
  static inline LanguageChangedAction OnLanguageChanged; // raised after every language change
  static inline FeedbackChangedAction OnFeedbackChanged; // raised after every haptics change
  AudioMixer* masterMixer = nullptr; // "MusicVol" and "SFXVol", decibels
  int32_t languageIndex = 0;         // position in kLanguages
  int32_t sfxVol = 2;                // 2 normal, 1 low, 0 off
  int32_t musicVol = 2;              // 2 normal, 1 low, 0 off
  bool feedback = true;              // haptics on
  bool ghosts = true;                // the best run's ghost drives beside the player
  int32_t renderScale = 100;         // percent of the window's size the 3-D scene is drawn at

  // In cycling order. "DEUTSCH" and "ESPAÑOL" as a language menu writes them; the stored
  // values stay as saves have them.
  static constexpr std::array<LanguageEntry, 7> kLanguages = {{
      {"english", "ENGLISH"},
      {"chinese", "中文"},
      {"japanese", "日本語"},
      {"german", "DEUTSCH"},
      {"korean", "한국어"},
      {"french", "FRANÇAIS"},
      {"spanish", "ESPAÑOL"},
  }};
  // The render scale's steps, in cycling order; the stored setting may hold any percentage in
  // kMinRenderScale..kMaxRenderScale (the command line takes one).
  static constexpr std::array<int32_t, 4> kRenderScales = {100, 85, 70, 50};
  static constexpr int32_t kMinRenderScale = 50;
  static constexpr int32_t kMaxRenderScale = 100;
  static bool IsRenderScale(int32_t percent) { return percent >= kMinRenderScale && percent <= kMaxRenderScale; }
  // The step after `percent`: the largest step below it, or the largest of all after the smallest.
  static int32_t NextRenderScale(int32_t percent);

  // The attenuation of a level (0, -10 or -80 dB); levels outside 0..2 have none.
  static bool LevelDecibels(int32_t level, float& decibels);
  // The level a press of a level's button moves to: one below, 2 below 0.
  static int32_t NextLevel(int32_t level);

  void ChangeMusic();
  void ChangeSfx();
  void SetMusic(int32_t vol);
  void SetSfx(int32_t vol);
  void ChangeFeedback();
  void ChangeLanguage();
  void ChangeGhosts();
  void ChangeRenderScale();
  // Draws the scene at `percent` from the next frame and stores it; a value outside the range
  // does nothing.
  void SetRenderScale(int32_t percent);

  void Start() override;

private:
  void ApplyLevel(int32_t vol, Text* normal, Text* low, Text* off, std::string_view key, const char* parameter);
  void Pulse();
  void ReportOddLevel(std::string_view key, int32_t level);
};

// Enables or disables a label; a missing one is skipped.
void SetLabelShown(Text* label, bool shown);

} // namespace cs
