#include "content/bots/BotPilot.h"

#include <cmath>

#include "content/bots/BotDriver.h"
#include "content/bots/TutorialRun.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "events/EventManager.h"

namespace cs {

bool ScreenCentreOf(const GameObject& o, Vec2& out) {
  const RectTransform* rt = o.GetComponent<RectTransform>();
  if (!rt) return false;
  Vec2 c[4];
  rt->GetScreenCorners(c);
  out = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
  return std::isfinite(out.x) && std::isfinite(out.y);
}

bool TapOnScreen(Engine& e, const GameObject& o, int pointer, float frame) {
  Vec2 c;
  if (!ScreenCentreOf(o, c)) return false;
  e.input.PushPointer({pointer, PointerPhase::Down, c});
  e.Frame(frame);
  e.input.PushPointer({pointer, PointerPhase::Up, c});
  e.Frame(frame);
  return true;
}

void AddBotPilot(Engine& engine) { engine.CreateObject("BotPilot").AddComponent<BotPilot>(); }

void BotPilot::Start() {
  // A free-drive scene has no start panel: drive at once.
  if (!engine().Find("BeginBTN")) {
    gameObject().AddComponent<BotDriver>();
    begun_ = true;
  }
}

void BotPilot::Tap(const GameObject& button) {
  if (!ScreenCentreOf(button, tapAt_)) return;
  engine().input.PushPointer({tapPointer, PointerPhase::Down, tapAt_});
  releasePending_ = true; // the finger lifts in the next frame: a click
}

void BotPilot::Update() {
  if (releasePending_) {
    engine().input.PushPointer({tapPointer, PointerPhase::Up, tapAt_});
    releasePending_ = false;
    return;
  }
  waited_ += engine().time.unscaledDeltaTime();
  if (!begun_) {
    // A tutorial's lessons lie over the start panel: read them first, a page a beat.
    if (LessonsUp(engine())) {
      GameObject* next = ShownLessonButton(engine());
      if (next && waited_ >= beginDelay) {
        Tap(*next);
        waited_ = 0;
      }
      return;
    }
    GameObject* begin = engine().Find("BeginBTN");
    if (begin && waited_ >= beginDelay) {
      Tap(*begin);
      gameObject().AddComponent<BotDriver>();
      begun_ = true;
      waited_ = 0;
    }
    return;
  }
  // After the results: restart once the replay is offered (or the end panel has shown a
  // while without a recorder), as a player pressing RESTART would.
  auto* em = engine().FindObjectOfType<EventManager>();
  bool resultsDone = em && em->endPanel && em->endPanel->activeInHierarchy();
  if (!resultsDone) {
    waited_ = 0;
    return;
  }
  if (waited_ < restartDelay) return;
  if (GameObject* restart = engine().Find("RestartBTN")) {
    Tap(*restart);
    waited_ = -1e9f; // one tap; the reload replaces this pilot
  }
}

} // namespace cs
