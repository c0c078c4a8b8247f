// "OptionsPanel": music, sound effects, vibration, ghost car, language and render scale, one button each with the
// labels OptionsManager switches; and the reset of all progress, behind a confirmation.
#include "content/screens/MenuScreens.h"
#include "events/EventSelector.h"
#include "frontend/LocalizeHiddenLabels.h"
#include "frontend/MenuManager.h"
#include "frontend/OptionsManager.h"

namespace cs {

using namespace theme;

namespace {

// A setting's row: its name on the left, its button on the right with the given labels
// stacked on it (the scene shows the first one).
Button& SettingRow(const MenuKit& kit, Transform& card, const std::string& name, const char* labelId, float y,
                   std::initializer_list<std::pair<const char*, Text**>> labels) {
  kit.Caption(card, name + "Label", labelId, {-260, y}, {500, 90}, {40, kText, true, TextAnchor::MiddleLeft});
  Button& b = AddButton(kit.e, card, name + "BTN", "", {250, y}, {420, 96}, ButtonRole::Secondary, 40);
  bool first = true;
  int i = 0;
  for (auto [id, field] : labels) {
    Text& t = kit.Caption(b.transform(), name + "State" + std::to_string(i++), id, {0, 0}, {400, 90}, {40, kText, true});
    t.SetEnabled(first);
    first = false;
    *field = &t;
  }
  return b;
}

} // namespace

void BuildOptionsPanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, OptionsManager& options,
                       EventSelector& picker) {
  Engine& e = kit.e;
  GameObject& root = AddPanelRoot(kit, canvas, "OptionsPanel");
  Transform& rt = root.transform();
  GameObject& card = AddPanel(e, rt, "OptionsCard", {0, 0}, {1100, 940});
  Transform& ct = card.transform();
  kit.Caption(ct, "OptionsTitle", "options.title", {0, 380}, {1000, 100}, kTitle);

  // The setting rows from the top, one step apart.
  constexpr float kFirstRow = 265, kRowStep = 100;
  int row = 0;
  auto nextRow = [&] { return kFirstRow - kRowStep * float(row++); };
  Button& music = SettingRow(kit, ct, "Music", "options.music", nextRow(),
                             {{"options.normal", &options.musicNormalText},
                              {"options.low", &options.musicLowText},
                              {"options.off", &options.musicOffText}});
  Button& sound = SettingRow(kit, ct, "Sound", "options.sound", nextRow(),
                             {{"options.normal", &options.soundNormalText},
                              {"options.low", &options.soundLowText},
                              {"options.off", &options.soundOffText}});
  Button& haptics = SettingRow(kit, ct, "Haptics", "options.haptics", nextRow(),
                               {{"options.on", &options.feedbackOnText}, {"options.off", &options.feedbackOffText}});
  Button& ghosts = SettingRow(kit, ct, "Ghosts", "options.ghosts", nextRow(),
                              {{"options.on", &options.ghostsOnText}, {"options.off", &options.ghostsOffText}});
  const float languageY = nextRow();
  kit.Caption(ct, "LanguageLabel", "options.language", {-260, languageY}, {500, 90},
              {40, kText, true, TextAnchor::MiddleLeft});
  Button& language = AddButton(e, ct, "LanguageBTN", "", {250, languageY}, {420, 96}, ButtonRole::Secondary, 40);
  // The language's own name, in its own script: never localised.
  options.languageStateText = &AddCaption(e, language.transform(), "LanguageState",
                                          std::string(OptionsManager::kLanguages[0].display), {0, 0}, {400, 90},
                                          {40, kText, true});
  const float scaleY = nextRow();
  kit.Caption(ct, "RenderScaleLabel", "options.renderScale", {-260, scaleY}, {500, 90},
              {40, kText, true, TextAnchor::MiddleLeft});
  Button& renderScale = AddButton(e, ct, "RenderScaleBTN", "", {250, scaleY}, {420, 96}, ButtonRole::Secondary, 40);
  // A percentage reads the same in every language.
  options.renderScaleText = &AddCaption(e, renderScale.transform(), "RenderScaleState", "100%", {0, 0}, {400, 90},
                                        {40, kText, true});
  Bind(music, options, &OptionsManager::ChangeMusic);
  Bind(sound, options, &OptionsManager::ChangeSfx);
  Bind(haptics, options, &OptionsManager::ChangeFeedback);
  Bind(ghosts, options, &OptionsManager::ChangeGhosts);
  Bind(language, options, &OptionsManager::ChangeLanguage);
  Bind(renderScale, options, &OptionsManager::ChangeRenderScale);
  options.masterMixer = &e.audio().mixer;

  Button& reset = kit.AddButton(ct, "ResetBTN", "options.reset", {-230, -365}, {540, 100}, ButtonRole::Plain, 30);
  Button& back = kit.AddButton(ct, "OptionsBackBTN", "menu.back", {300, -365}, {360, 100}, ButtonRole::Secondary, 40);
  back.isCancel = true;
  Bind(back, menu, &MenuManager::MainMenu);

  // Deleting every key cannot be undone: the reset control only opens this confirmation.
  GameObject& dialog = AddUiObject(e, rt, "ResetDialog");
  StretchRect(dialog);
  AddCover(e, dialog.transform(), "ResetShade", kShade);
  GameObject& dcard = AddPanel(e, dialog.transform(), "ResetCard", {0, 0}, {1000, 560}, kBackdrop);
  Transform& dt = dcard.transform();
  kit.Caption(dt, "ResetTitle", "reset.title", {0, 165}, {920, 150}, {52, kText, true});
  kit.Caption(dt, "ResetBody", "reset.body", {0, 0}, {880, 170}, kBody);
  Button& confirm = kit.AddButton(dt, "ResetConfirmBTN", "reset.confirm", {-210, -170}, {360, 110}, ButtonRole::Secondary, 40);
  Button& cancel = kit.AddButton(dt, "ResetCancelBTN", "confirm.cancel", {210, -170}, {360, 110}, ButtonRole::Primary, 40);
  cancel.isCancel = true;
  dialog.SetActive(false);
  UiMotion& dialogMotion = AddPopMotion(dialog, 0.25f, 0.15f);
  IUiMotion* dm = &dialogMotion;
  reset.AddListener([dm] { dm->Open(); });
  cancel.AddListener([dm] { dm->Close(); });
  Bind(confirm, picker, &EventSelector::MasterReset);

  // The panels hidden behind this one follow a language chosen here, too.
  canvas.gameObject().AddComponent<LocalizeHiddenLabels>();

  menu.optionsPanel = &root;
  menu.optionsMotions = {&AddFadeMotion(root, 0.25f, 0.3f), &AddSlideMotion(card, {0, -300}, 0.35f, 0.25f)};
}

} // namespace cs
