#pragma once
// The options panel: music and sound-effect levels (normal, low, off), haptics (on, off)
// and the language (seven, in a cycle). A change takes effect at once, is stored, and for
// haptics and language is announced through the two static notifications, which every menu
// component that cares subscribes to while it is enabled.
//
//   Start           the stored settings onto the labels and the mixer
//   ChangeMusic     2, 1, 0, 2, ... ("chage music" in the log)
//   ChangeSfx       the same for the effects
//   ChangeFeedback  haptics on / off, then OnFeedbackChanged
//   ChangeLanguage  the next language, then OnLanguageChanged
//   ChangeGhosts    the ghost of each event's best run on / off ("ghosts")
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
  static inline LanguageChangedAction OnLanguageChanged; // raised after every language change
  static inline FeedbackChangedAction OnFeedbackChanged; // raised after every haptics change
  AudioMixer* masterMixer = nullptr; // "MusicVol" and "SFXVol", decibels
  int32_t languageIndex = 0;         // position in kLanguages
  int32_t sfxVol = 2;                // 2 normal, 1 low, 0 off
  int32_t musicVol = 2;              // 2 normal, 1 low, 0 off
  bool feedback = true;              // haptics on
  bool ghosts = true;                // the best run's ghost drives beside the player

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
  // The attenuation of a level (0, -10 or -80 dB); levels outside 0..2 have none.
  static bool LevelDecibels(int32_t level, float& decibels);

  void ChangeMusic();
  void ChangeSfx();
  void SetMusic(int32_t vol);
  void SetSfx(int32_t vol);
  void ChangeFeedback();
  void ChangeLanguage();
  void ChangeGhosts();

  void Start() override;

private:
  void ApplyLevel(int32_t vol, Text* normal, Text* low, Text* off, std::string_view key, const char* parameter);
  void Pulse();
};

// Enables or disables a label; a missing one is skipped.
void SetLabelShown(Text* label, bool shown);

} // namespace cs
