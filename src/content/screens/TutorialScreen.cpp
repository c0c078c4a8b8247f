// Sections: the card · the pages · the stepper.
#include "content/screens/TutorialScreen.h"

#include <string>
#include <vector>

#include "content/Sprites.h"
#include "content/screens/MenuKit.h"
#include "engine/ui/UiTheme.h"
#include "frontend/TutorialManager.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

using namespace theme;

namespace {

constexpr Vec2 kCardSize{1500, 820};
constexpr int kCanvasOrder = 10; // above the track screen, so the lessons take every press first
constexpr Color kKeyCap{0.17f, 0.19f, 0.24f, 1}; // a key or a category's name, raised off the card

struct Row {
  const char* label; // text id of the left column (a category, a key)
  const char* text;  // text id of what it does
};

struct Lesson {
  const char* title;
  const char* body;             // text id, or null for a page of rows alone
  SpriteKind picture;           // drawn left of the text on a page without rows
  std::vector<Row> rows;        // a two-column table under the body
};

} // namespace

TutorialManager& BuildTutorialScreen(Engine& e, const TextTable& texts) {
  const std::string language = ServicesOf(e).store().GetString(keys::kLanguage);
  auto text = [&](std::string_view id) -> const std::string& { return texts.Get(id, language, &e.log); };

  e.BeginBatch();
  // --- the card ---
  Canvas& canvas = AddScreenCanvas(e, "TutorialCanvas");
  canvas.sortingOrder = kCanvasOrder;
  Transform& ct = canvas.transform();
  GameObject& root = AddUiObject(e, ct, "TutorialPages");
  StretchRect(root);
  AddCover(e, root.transform(), "TutorialShade", kShade);
  GameObject& card = AddPanel(e, root.transform(), "TutorialCard", {0, 0}, kCardSize, kBackdrop);
  Transform& cardT = card.transform();
  TutorialManager& tutorial = root.AddComponent<TutorialManager>();

  // --- the pages ---
  const std::vector<Lesson> lessons = {
      {"practice.title1", "practice.body1", SpriteKind::SteeringWheel, {}},
      {"practice.title2", "practice.body2", SpriteKind::BrakeButton, {}},
      {"practice.title3", "practice.body3", SpriteKind::BrakeButtonHeld, {}},
      {"practice.title4",
       "practice.body4",
       SpriteKind::ResultStar,
       {{"results.angle", "practice.angle"},
        {"results.line", "practice.line"},
        {"results.speed", "practice.speed"},
        {"results.style", "practice.style"}}},
      {"practice.title5",
       nullptr,
       SpriteKind::SteeringWheel,
       {{"practice.keyMouse", "practice.keyMouseText"},
        {"practice.keyArrows", "practice.keyArrowsText"},
        {"practice.keyBrake", "practice.keyBrakeText"},
        {"practice.keyPause", "practice.keyPauseText"},
        {"practice.keyPress", "practice.keyPressText"}}},
      {"practice.title6", "practice.body6", SpriteKind::Medal, {}},
  };
  const int count = int(lessons.size());
  for (int i = 0; i < count; ++i) {
    const Lesson& l = lessons[size_t(i)];
    const std::string n = std::to_string(i + 1);
    GameObject& page = AddUiObject(e, cardT, "TutorialPage" + n);
    StretchRect(page);
    Transform& pt = page.transform();
    AddCaption(e, pt, "TutorialTitle" + n, text(l.title), {0, 330}, {1400, 100}, {64, kText, true});
    if (l.rows.empty()) {
      // A picture of the control on the left, the lesson beside it.
      AddPicture(e, pt, "TutorialPicture" + n, GetSprite(l.picture, 256), {-500, 20}, {320, 320});
      AddCaption(e, pt, "TutorialBody" + n, text(l.body), {170, 20}, {960, 440},
                 {42, kMutedText, false, TextAnchor::MiddleLeft});
    } else {
      // A table under the title (and the body): the name on a key cap, what it does beside it.
      float top = 190;
      if (l.body) {
        AddCaption(e, pt, "TutorialBody" + n, text(l.body), {0, 225}, {1360, 100}, {36, kMutedText});
        top = 120;
      }
      const float step = l.rows.size() > 4 ? 92.0f : 100.0f;
      for (size_t r = 0; r < l.rows.size(); ++r) {
        const std::string rn = n + "_" + std::to_string(r + 1);
        const float y = top - step * float(r);
        GameObject& key = AddPanel(e, pt, "TutorialKey" + rn, {-460, y}, {440, step - 18}, kKeyCap);
        AddCaption(e, key.transform(), "TutorialKeyText" + rn, text(l.rows[r].label), {0, 0}, {420, step - 22},
                   {32, kReady, true});
        AddCaption(e, pt, "TutorialRowText" + rn, text(l.rows[r].text), {250, y}, {920, step - 10},
                   {34, kText, false, TextAnchor::MiddleLeft});
      }
    }
    AddCaption(e, pt, "TutorialPageNumber" + n, n + " / " + std::to_string(count), {-600, -330}, {200, 60}, kSmall);
    const bool last = i + 1 == count;
    Button& next = AddButton(e, pt, "TutorialPageNextBTN", text(last ? "practice.drive" : "menu.next"), {0, -320},
                             {460, 110}, ButtonRole::Primary, 46);
    Bind(next, tutorial, &TutorialManager::NextTutorialMenu);
    next.isDefault = true; // Space / Enter read on, as they press BEGIN once the lessons are gone
    page.SetActive(i == 0); // the first lesson shows, the others wait
    tutorial.tutorialMenus.push_back(&page);
  }

  // --- the stepper: the card is up when the scene starts and pops away after the last page ---
  UiMotion& motion = AddPopMotion(root, 0.35f, 0.25f);
  tutorial.tutorialMotion = &motion;
  // RESTART reloads this scene for another lap of a player who has just had the lessons: the
  // card stays closed then. Coming from the menu, it opens again.
  if (e.previousScene().name == e.activeScene().name) root.SetActive(false);
  else motion.Open();
  e.EndBatch();
  return tutorial;
}

} // namespace cs
