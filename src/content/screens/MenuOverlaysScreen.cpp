// The menu's two first-time overlays, over a shade that keeps the panel below from taking
// presses: "WelcomeOverlay" on the first runs (what the game is, the first car) and
// "TutorialOverlay" on the event panel until it has been paged through (steering, the brake,
// what the four categories judge, medals opening tracks, and the practice run on the
// tutorial's track, offered with "TutorialPlayBTN"). Each page has its own next button
// (named "WelcomeNextBTN" / "TutorialNextBTN"), the last one saying so.
#include <functional>

#include "content/screens/MenuScreens.h"
#include "frontend/MenuManager.h"

namespace cs {

using namespace theme;

namespace {

struct Page {
  const char* title;
  const char* body;
};

// A second button on the last page, beside its next button.
struct LastExtra {
  const char* name = nullptr; // none when null
  const char* caption = nullptr;
  std::function<void()> onClick;
};

GameObject& BuildOverlay(const MenuKit& kit, Transform& canvas, const std::string& name, const std::string& prefix,
                         std::vector<Page> pages, const char* lastButton, MenuManager& menu,
                         void (MenuManager::*next)(), std::vector<GameObject*>& pageList, const LastExtra& extra = {}) {
  Engine& e = kit.e;
  GameObject& root = AddUiObject(e, canvas, name);
  StretchRect(root);
  AddCover(e, root.transform(), name + "Shade", kShade);
  GameObject& card = AddPanel(e, root.transform(), name + "Card", {0, 0}, {1240, 700}, kBackdrop);
  Transform& ct = card.transform();
  int i = 0;
  for (const Page& p : pages) {
    ++i;
    GameObject& page = AddUiObject(e, ct, prefix + "Page" + std::to_string(i));
    StretchRect(page);
    Transform& pt = page.transform();
    kit.Caption(pt, prefix + "Title" + std::to_string(i), p.title, {0, 230}, {1140, 110}, {56, kText, true});
    kit.Caption(pt, prefix + "Body" + std::to_string(i), p.body, {0, 10}, {1080, 300}, {42, kMutedText});
    AddCaption(e, pt, prefix + "PageNumber" + std::to_string(i), std::to_string(i) + " / " + std::to_string(pages.size()),
               {-480, -260}, {200, 60}, kSmall);
    bool last = i == int(pages.size());
    bool pair = last && extra.name;
    Button& b = kit.AddButton(pt, prefix + "NextBTN", last ? lastButton : "menu.next", {pair ? -190.0f : 0.0f, -250},
                              {pair ? 360.0f : 420.0f, 120}, pair ? ButtonRole::Secondary : ButtonRole::Primary,
                              pair ? 40.0f : 48.0f);
    Bind(b, menu, next);
    // Enter presses the page's primary button.
    b.isDefault = !pair;
    if (pair) {
      Button& x = kit.AddButton(pt, extra.name, extra.caption, {190, -250}, {360, 120}, ButtonRole::Primary, 40);
      x.AddListener(extra.onClick);
      x.isDefault = true;
    }
    page.SetActive(i == 1); // the first page shows, the others wait
    pageList.push_back(&page);
  }
  root.SetActive(false);
  return root;
}

} // namespace

void BuildMenuOverlays(const MenuKit& kit, Transform& canvas, MenuManager& menu) {
  GameObject& welcome =
      BuildOverlay(kit, canvas, "WelcomeOverlay", "Welcome",
                   {{"welcome.title1", "welcome.body1"}, {"welcome.title2", "welcome.body2"}}, "welcome.start", menu,
                   &MenuManager::NextWelcomeMenu, menu.welcomeMenus);
  std::vector<Page> lessons = {{"tutorial.title1", "tutorial.body1"},
                                {"tutorial.title2", "tutorial.body2"},
                                {"tutorial.title3", "tutorial.body3"},
                                {"tutorial.title4", "tutorial.body4"}};
  // The last page offers the tutorial's practice run. Taking it passes the last page as
  // "GOT IT" does (the overlay is done with), then leaves for the track.
  LastExtra play;
  if (!menu.tutorialScene.empty()) {
    lessons.push_back({"tutorial.title5", "tutorial.body5"});
    MenuManager* m = &menu;
    play = {"TutorialPlayBTN", "tutorial.play", [m] {
              m->NextTutorialMenu();
              m->PlayTutorial();
            }};
  }
  GameObject& tutorial = BuildOverlay(kit, canvas, "TutorialOverlay", "Tutorial", std::move(lessons), "tutorial.done",
                                      menu, &MenuManager::NextTutorialMenu, menu.tutorialMenus, play);
  menu.welcomeMotion = &AddPopMotion(welcome, 0.35f, 0.25f);
  menu.tutorialMotion = &AddPopMotion(tutorial, 0.35f, 0.25f);
}

} // namespace cs
