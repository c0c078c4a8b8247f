/*
 * Lays out the whole menu in one pass from the event list and the store. Language, balance and
 * medals are read once, into plain captions, so a later change in the store shows only when the
 * screen is built again. Each event's scene name serves as button name, medal key in the store and
 * scene to load.
 */
#include "content/screens/MenuScreen.h"

#include "engine/ui/UiTheme.h"
#include "events/MedalTier.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

using namespace theme;

void BuildMenuScreen(Engine& e, const std::vector<MenuEvent>& events, const TextTable& texts,
                     std::shared_ptr<const AudioClip> press) {
  const IStore& store = ServicesOf(e).store();
  const std::string language = store.GetString(keys::kLanguage);
  auto text = [&](std::string_view id) -> const std::string& { return texts.Get(id, language, &e.log); };

  e.BeginBatch();
  GameObject& canvasObj = AddScreenCanvas(e, "MenuCanvas").gameObject();
  AudioSource& sfx = canvasObj.AddComponent<AudioSource>();
  Transform& ct = canvasObj.transform();

  AddCaption(e, ct, "Title", text("menu.title"), {0, 400}, {1600, 160}, {120, kText, true});
  // front() on an empty list is undefined, so the heading depends on there being an event; it
  // names the first one's track only.
  if (!events.empty())
    AddCaption(e, ct, "TrackHeading", text(textid::TrackTitle(events.front().track)), {0, 290}, {800, 70}, kHeading);
  int32_t balance = store.GetInt(keys::kCoinBalance);
  AddCaption(e, ct, "CoinBalanceText", FillText(text("menu.coins"), {{"coins", std::to_string(balance)}}),
             {-260, -60}, {460, 60}, {40, kCoins, true, TextAnchor::MiddleRight, {1, 1}});

  // The listeners outlive this function, so they hold a Ref they can test before playing.
  Ref<AudioSource> sfxRef(&sfx);
  for (size_t i = 0; i < events.size(); ++i) {
    const MenuEvent& ev = events[i];
    // Rows are 120 apart and 100 high, leaving a gap of 20: the third (i = 2) lies at 170 - 240 =
    // -70.
    float y = 170 - 120 * float(i);
    std::string caption = std::to_string(i + 1) + "  " + text(textid::EventTitle(ev.scene));
    Button& b = AddButton(e, ct, ev.scene, caption, {-160, y}, {800, 100}, ButtonRole::Choice, 40);
    // A stored value that is no tier (an edited save) shows no medal rather than itself.
    std::optional<MedalTier> best = ParseStoredMedal(store.GetString(ev.scene));
    std::string medal = best ? text("medal." + std::string(StoredMedalName(*best))) : std::string();
    AddCaption(e, ct, ev.scene + "_Medal", medal, {480, y}, {360, 80}, {36, kMutedText, true, TextAnchor::MiddleLeft});
    // Copied because ev refers into the caller's list, which may be gone by the time the button is
    // pressed.
    std::string scene = ev.scene;
    Engine* engine = &e;
    b.AddListener([engine, scene, sfxRef, press] {
      if (sfxRef && press) sfxRef->PlayOneShot(press);
      engine->LoadScene(scene);
    });
  }
  if (events.empty()) AddCaption(e, ct, "NoEvents", text("menu.noEvents"), {0, 0}, {1200, 80}, {44, kText, true});
  e.EndBatch();
}

} // namespace cs
