#include "content/bots/TapScript.h"

#include <cmath>

#include "content/bots/BotPilot.h"
#include "engine/core/Engine.h"

namespace cs {

TapScript& AddTapScript(Engine& engine, std::vector<std::string> buttons) {
  GameObject& o = engine.CreateObject("TapScript");
  o.DontDestroyOnLoad(); // a tap may load another scene; the rest of the script goes on there
  TapScript& script = o.AddComponent<TapScript>();
  script.buttons = std::move(buttons);
  return script;
}

int TapScriptFrames(size_t taps, float frameSeconds, float interval) {
  if (!(frameSeconds > 0)) return 0;
  // The wait, the finger down and, a frame later, up.
  return int(taps) * (int(std::ceil(interval / frameSeconds)) + 2);
}

void TapScript::Update() {
  if (releasePending_) {
    engine().input.PushPointer({tapPointer, PointerPhase::Up, tapAt_});
    releasePending_ = false;
    return;
  }
  if (done()) return;
  waited_ += engine().time.unscaledDeltaTime();
  if (waited_ < interval) return;
  const std::string& name = buttons[next_];
  GameObject* button = engine().Find(name); // shown buttons only, as a finger finds them
  if (!button || !ScreenCentreOf(*button, tapAt_)) {
    if (waited_ < interval + patience) return;
    engine().log.Warning("[taps] no shown button \"" + name + "\" after " + std::to_string(int(patience)) +
                         " s; the remaining taps are dropped");
    next_ = buttons.size();
    return;
  }
  engine().input.PushPointer({tapPointer, PointerPhase::Down, tapAt_});
  engine().log.Info("[taps] " + name);
  releasePending_ = true;
  waited_ = 0;
  ++next_;
}

} // namespace cs
