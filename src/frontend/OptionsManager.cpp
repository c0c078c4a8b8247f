#include "frontend/OptionsManager.h"

#include <string>

#include "engine/core/Engine.h"
#include "platform/IHaptics.h"
#include "platform/IPlatformQuery.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

void SetLabelShown(Text* label, bool shown) {
  if (label) label->SetEnabled(shown);
}

bool OptionsManager::LevelDecibels(int32_t level, float& decibels) {
  switch (level) {
  case 2: decibels = 0; return true;
  case 1: decibels = -10; return true;
  case 0: decibels = -80; return true;
  default: return false;
  }
}

int32_t OptionsManager::NextRenderScale(int32_t percent) {
  for (int32_t step : kRenderScales)
    if (step < percent) return step;
  return kRenderScales[0];
}

void OptionsManager::Start() {
  IStore* store = &ServicesOf(engine()).store();
  if (!masterMixer) masterMixer = &engine().audio().mixer;
  // 1.
  if (!store->HasKey(keys::kLanguage)) store->SetString(keys::kLanguage, kLanguages[0].stored);
  // 2., 3. a stored level is taken as it is (applying one outside 0..2 does nothing, and the
  // button steps it down to 2); a level saved as text reads as normal
  if (store->HasKey(keys::kMusicVolume)) {
    musicVol = store->GetInt(keys::kMusicVolume, 2);
    ReportOddLevel(keys::kMusicVolume, musicVol);
    SetMusic(musicVol);
  } else {
    store->SetInt(keys::kMusicVolume, 2);
  }
  if (store->HasKey(keys::kSfxVolume)) {
    sfxVol = store->GetInt(keys::kSfxVolume, 2);
    ReportOddLevel(keys::kSfxVolume, sfxVol);
    SetSfx(sfxVol);
  } else {
    store->SetInt(keys::kSfxVolume, 2);
  }
  // 4. haptics. Without a stored value every other component gives pulses (they read the
  // absent key as on), so on the desktop the panel shows ON and stores nothing.
  bool hasFeedback = store->HasKey(keys::kFeedback);
  RuntimePlatform platform = ServicesOf(engine()).platform().Platform();
  if (!hasFeedback && platform == RuntimePlatform::IPhonePlayer) {
    store->SetInt(keys::kFeedback, 1);
  } else if (!hasFeedback && platform == RuntimePlatform::Android) {
    ChangeFeedback();
  } else if (hasFeedback && store->GetInt(keys::kFeedback) == 0) {
    SetLabelShown(feedbackOffText, true);
    SetLabelShown(feedbackOnText, false);
    feedback = false;
  }
  // Ghosts: an absent key reads on, and nothing is stored until the player changes it.
  ghosts = !store->HasKey(keys::kGhosts) || store->GetInt(keys::kGhosts) != 0;
  SetLabelShown(ghostsOnText, ghosts);
  SetLabelShown(ghostsOffText, !ghosts);
  // 5. an unknown stored language leaves the label and the index as they are
  std::string language = store->GetString(keys::kLanguage);
  for (size_t i = 0; i < kLanguages.size(); ++i)
    if (kLanguages[i].stored == language) {
      languageIndex = int32_t(i);
      if (languageStateText) languageStateText->text = std::string(kLanguages[i].display);
    }
  // 6. render scale: absent means full size and stays absent; a stored value out of range is
  // left as it is (the game draws at full size and says so at start)
  const int32_t stored = store->GetInt(keys::kRenderScale, kMaxRenderScale);
  if (store->HasKey(keys::kRenderScale) && IsRenderScale(stored)) {
    renderScale = stored;
    engine().screen.renderScale = float(stored) / 100.0f;
  } else {
    renderScale = kMaxRenderScale;
  }
  if (renderScaleText) renderScaleText->text = std::to_string(renderScale) + "%";
}

// One below, or 2 below 0 (2, 1, 0, 2, ...); a stored level far below 0 goes to 2 too.
int32_t OptionsManager::NextLevel(int32_t level) { return level <= 0 ? 2 : level - 1; }

void OptionsManager::ChangeMusic() {
  engine().log.Info("chage music");
  musicVol = NextLevel(musicVol);
  SetMusic(musicVol);
}

void OptionsManager::ChangeSfx() {
  sfxVol = NextLevel(sfxVol);
  SetSfx(sfxVol);
}

void OptionsManager::ReportOddLevel(std::string_view key, int32_t level) {
  float db = 0;
  if (LevelDecibels(level, db)) return;
  engine().log.Warning("[options] the saved " + std::string(key) + " " + std::to_string(level) +
                       " is not a level (0 to 2); it is left as it is until its button steps it down to 2");
}

void OptionsManager::SetMusic(int32_t vol) {
  ApplyLevel(vol, musicNormalText, musicLowText, musicOffText, keys::kMusicVolume, "MusicVol");
}

void OptionsManager::SetSfx(int32_t vol) {
  ApplyLevel(vol, soundNormalText, soundLowText, soundOffText, keys::kSfxVolume, "SFXVol");
}

void OptionsManager::ApplyLevel(int32_t vol, Text* normal, Text* low, Text* off, std::string_view key,
                                const char* parameter) {
  float db = 0;
  if (!LevelDecibels(vol, db)) return;
  SetLabelShown(normal, vol == 2);
  SetLabelShown(low, vol == 1);
  SetLabelShown(off, vol == 0);
  ServicesOf(engine()).store().SetInt(key, vol);
  if (masterMixer) masterMixer->SetFloat(parameter, db);
}

void OptionsManager::ChangeFeedback() {
  IStore& store = ServicesOf(engine()).store();
  if (feedback) {
    feedback = false;
    store.SetInt(keys::kFeedback, 0);
    SetLabelShown(feedbackOnText, false);
    SetLabelShown(feedbackOffText, true);
  } else {
    feedback = true;
    store.SetInt(keys::kFeedback, 1);
    SetLabelShown(feedbackOnText, true);
    SetLabelShown(feedbackOffText, false);
    Pulse();
  }
  OnFeedbackChanged.Raise();
}

void OptionsManager::ChangeLanguage() {
  if (feedback) Pulse();
  int32_t next = languageIndex + 1;
  languageIndex = next < 0 || next >= int32_t(kLanguages.size()) ? 0 : next;
  ServicesOf(engine()).store().SetString(keys::kLanguage, kLanguages[size_t(languageIndex)].stored);
  if (languageStateText) languageStateText->text = std::string(kLanguages[size_t(languageIndex)].display);
  OnLanguageChanged.Raise();
}

void OptionsManager::ChangeGhosts() {
  if (feedback) Pulse();
  ghosts = !ghosts;
  ServicesOf(engine()).store().SetInt(keys::kGhosts, ghosts ? 1 : 0);
  SetLabelShown(ghostsOnText, ghosts);
  SetLabelShown(ghostsOffText, !ghosts);
}

void OptionsManager::ChangeRenderScale() {
  if (feedback) Pulse();
  SetRenderScale(NextRenderScale(renderScale));
}

void OptionsManager::SetRenderScale(int32_t percent) {
  if (!IsRenderScale(percent)) return;
  renderScale = percent;
  engine().screen.renderScale = float(percent) / 100.0f;
  ServicesOf(engine()).store().SetInt(keys::kRenderScale, percent);
  if (renderScaleText) renderScaleText->text = std::to_string(percent) + "%";
}

void OptionsManager::Pulse() {
  ServicesOf(engine()).haptics().Selection();
}

} // namespace cs
