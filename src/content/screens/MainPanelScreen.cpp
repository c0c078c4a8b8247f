// "MainPanel": the title over the showcase car, the coin balance, the four ways on (events,
// the tutorial, garage, options), the desktop's achievements button, and the three service
// buttons that MenuManager shows when the device is online.
#include "content/screens/MenuScreens.h"
#include "events/EventSelector.h"
#include "frontend/MenuManager.h"
#include "frontend/ShowOnlyTargetPlatform.h"
#include "garage/PurchaseManager.h"

namespace cs {

using namespace theme;

GameObject& AddPanelRoot(const MenuKit& kit, Transform& canvas, const std::string& name) {
  GameObject& root = AddUiObject(kit.e, canvas, name);
  StretchRect(root);
  root.SetActive(false);
  return root;
}

void BuildMainPanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, EventSelector& picker,
                    PurchaseManager& wallet) {
  Engine& e = kit.e;
  GameObject& root = AddPanelRoot(kit, canvas, "MainPanel");
  Transform& rt = root.transform();

  GameObject& header = AddUiObject(e, rt, "MainHeader");
  PlaceRect(header, {0, 1}, {560, -150}, {1000, 240});
  Transform& ht = header.transform();
  kit.Caption(ht, "Title", "menu.title", {0, 40}, {1000, 140}, {110, kText, true, TextAnchor::MiddleLeft});
  kit.Caption(ht, "Tagline", "menu.tagline", {0, -60}, {1000, 60}, {40, kMutedText, true, TextAnchor::MiddleLeft});

  // The wallet fills the balance in, and again after every purchase or advert. Wide enough
  // for the largest balance there is (2147483647) on one line in every language.
  Text& coins = AddCaption(e, rt, "CoinBalanceText", "", {-350, -70}, {640, 70},
                           {44, kCoins, true, TextAnchor::MiddleRight, {1, 1}});
  PurchaseManager::BalanceCaption caption;
  caption.label = &kit.Localize(coins, "menu.coins");
  for (size_t i = 0; i < kLanguageCount; ++i) caption.patterns[i] = kit.texts.Get("menu.coins", kLanguages[i], &e.log);
  wallet.balanceCaptions.push_back(std::move(caption));

  GameObject& buttons = AddUiObject(e, rt, "MainButtons");
  PlaceRect(buttons, {0, 0.5f}, {330, -150}, {520, 740});
  Transform& bt = buttons.transform();
  Button& events = kit.AddButton(bt, "EventsBTN", "menu.events", {0, 290}, {480, 130}, ButtonRole::Primary, 56);
  events.isDefault = true; // Enter opens the events, the main panel's green button
  // The tutorial sits under EVENTS, where a newcomer looks first; a game without a tutorial
  // scene shows none.
  Button& tutorial = kit.AddButton(bt, "TutorialBTN", "menu.tutorial", {0, 150}, {480, 110}, ButtonRole::Secondary, 46);
  Bind(tutorial, menu, &MenuManager::PlayTutorial);
  if (menu.tutorialScene.empty()) tutorial.gameObject().SetActive(false);
  Button& garage = kit.AddButton(bt, "GarageBTN", "menu.garage", {0, 20}, {480, 110}, ButtonRole::Secondary, 46);
  Button& options = kit.AddButton(bt, "OptionsBTN", "menu.options", {0, -110}, {480, 110}, ButtonRole::Secondary, 46);
  Button& achievements =
      kit.AddButton(bt, "AchievementsBTN", "menu.achievements", {0, -240}, {480, 110}, ButtonRole::Secondary, 46);
  // The desktop has no platform services button of its own: this one reaches the local
  // game services there, and only there.
  auto& filter = achievements.gameObject().AddComponent<ShowOnlyTargetPlatform>();
  filter.showIOS = filter.showAndroid = filter.showWebGL = false;
  filter.showStandalone = true;

  MenuManager* m = &menu;
  EventSelector* p = &picker;
  // The picker opens with the panel change, and only when the change is accepted.
  events.AddListener([m, p] {
    if (!m->canCycle) return;
    m->EventMenu();
    p->EnableCycle();
  });
  Bind(garage, menu, &MenuManager::GarageMenu);
  Bind(options, menu, &MenuManager::OptionsMenu);
  Bind(achievements, menu, &MenuManager::ShowAchievements);

  GameObject& services = AddUiObject(e, rt, "ServiceButtons");
  PlaceRect(services, {1, 0}, {-380, 110}, {720, 120});
  Transform& st = services.transform();
  Button& ios = kit.AddButton(st, "IosServicesBTN", "menu.achievements", {-180, 0}, {340, 90}, ButtonRole::Secondary, 28);
  Button& android =
      kit.AddButton(st, "AndroidServicesBTN", "menu.achievements", {-180, 0}, {340, 90}, ButtonRole::Secondary, 28);
  Button& video = kit.AddButton(st, "VideoServiceBTN", "menu.replays", {180, 0}, {340, 90}, ButtonRole::Secondary, 28);
  Bind(ios, menu, &MenuManager::ShowAchievements);
  Bind(android, menu, &MenuManager::ShowAchievements);
  Bind(video, menu, &MenuManager::ShowVideoService);
  for (Button* b : {&ios, &android, &video}) b->gameObject().SetActive(false);

  menu.mainPanel = &root;
  menu.iosServicesBtn = &ios.gameObject();
  menu.androidServicesBtn = &android.gameObject();
  menu.videoServiceBtn = &video.gameObject();
  // The panel fades as a whole; the buttons slide in from the left and the title from above.
  menu.mainMotions = {&AddFadeMotion(root, 0.25f, 0.3f), &AddSlideMotion(buttons, {-600, 0}, 0.35f, 0.25f),
                      &AddSlideMotion(header, {0, 220}, 0.35f, 0.25f)};
}

} // namespace cs
