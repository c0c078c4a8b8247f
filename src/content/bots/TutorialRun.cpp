#include "content/bots/TutorialRun.h"

#include "content/bots/BotPilot.h"
#include "frontend/TutorialManager.h"
#include "platform/SceneNames.h"

namespace cs {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kTapPointer = 104; // a finger of its own, apart from the event bot's and the career's
constexpr float kSettle = 0.5f;  // longer than any panel change or card motion
constexpr int kMaxTaps = 20;     // far more pages than any overlay has

bool Shown(const GameObject* o) { return o && o->activeInHierarchy(); }

TutorialRunResult Fail(TutorialRunResult r, std::string why) {
  r.ok = false;
  r.error = std::move(why);
  return r;
}

bool TapNamed(Engine& e, const std::string& name, std::string& error) {
  GameObject* o = e.Find(name);
  if (!o || !TapOnScreen(e, *o, kTapPointer, kFrame)) {
    error = "the screen shows no " + name;
    return false;
  }
  return true;
}

} // namespace

bool LessonsUp(Engine& e) {
  TutorialManager* t = e.FindObjectOfType<TutorialManager>();
  return t && Shown(&t->gameObject());
}

GameObject* ShownLessonButton(Engine& e) {
  TutorialManager* t = e.FindObjectOfType<TutorialManager>();
  if (!t) return nullptr;
  const int32_t i = t->tutorialIndex;
  if (i < 0 || i >= int32_t(t->tutorialMenus.size()) || !Shown(t->tutorialMenus[size_t(i)])) return nullptr;
  for (Transform* c : t->tutorialMenus[size_t(i)]->transform().children())
    if (c->gameObject().name == "TutorialPageNextBTN") return &c->gameObject();
  return nullptr;
}

bool PageThroughLessons(Engine& e, float& seconds, std::string& error) {
  for (int taps = 0; LessonsUp(e); ++taps) {
    GameObject* next = ShownLessonButton(e);
    if (!next) {
      // Past the last page the card is closing: a frame at a time until it has gone.
      if (taps > kMaxTaps + int(kSettle / kFrame)) break;
      e.Frame(kFrame);
      seconds += kFrame;
      continue;
    }
    if (taps > kMaxTaps) break;
    if (!TapOnScreen(e, *next, kTapPointer, kFrame)) {
      error = "the lesson's next button has no place on the screen";
      return false;
    }
    seconds += 2 * kFrame;
  }
  if (LessonsUp(e)) {
    error = "the tutorial's lessons stay up after their last page";
    return false;
  }
  return true;
}

TutorialRunResult RunTutorialFromMenu(Engine& e, TutorialEntry entry) {
  TutorialRunResult r;
  std::string error;
  if (e.activeScene().name != scenes::kMainMenu) return Fail(r, "the menu is not loaded");
  if (entry == TutorialEntry::MainPanel) {
    if (!TapNamed(e, "TutorialBTN", error)) return Fail(r, error);
  } else {
    if (!TapNamed(e, "EventsBTN", error)) return Fail(r, error);
    e.RunSeconds(kSettle, kFrame);
    // The overlay's pages up to the one that offers the tutorial.
    for (int i = 0; i < kMaxTaps && !Shown(e.Find("TutorialPlayBTN")); ++i) {
      if (!Shown(e.Find("TutorialOverlay"))) return Fail(r, "the event panel's tutorial overlay closed without offering the tutorial");
      if (!TapNamed(e, "TutorialNextBTN", error)) return Fail(r, error);
      e.RunSeconds(kSettle, kFrame);
    }
    if (!TapNamed(e, "TutorialPlayBTN", error)) return Fail(r, error);
  }
  // The scene is replaced at the end of the frame of the press.
  for (int i = 0; i < 3 && !scenes::IsTutorial(e.activeScene().name); ++i) e.Frame(kFrame);
  r.scene = e.activeScene().name;
  if (!scenes::IsTutorial(r.scene)) return Fail(r, "the tutorial's scene did not load (now in " + r.scene + ")");
  if (TutorialManager* t = e.FindObjectOfType<TutorialManager>()) r.lessons = int(t->tutorialMenus.size());
  if (!LessonsUp(e)) return Fail(r, "the tutorial starts without its lessons on the screen");

  r.run = PlayLoadedEvent(e, r.scene); // pages through the lessons, BEGIN, the lap, the results
  if (!r.run.ok) return Fail(r, r.run.error);
  if (!TapNamed(e, "MenuBTN", error)) return Fail(r, error);
  if (e.activeScene().name != scenes::kMainMenu) return Fail(r, "MENU on the tutorial's results did not return to the menu");
  e.RunSeconds(kSettle, kFrame);
  r.ok = true;
  return r;
}

} // namespace cs
