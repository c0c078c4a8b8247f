#pragma once
// Taps named buttons one after another, as a player's finger would: a picture of a screen
// that only a few taps reach (`countersteer --screenshot F.png --press CustomizeBTN,...`).
// Each tap waits `interval` seconds of real time first, so a panel change (0.35 s) and its
// motions are over before the next button is looked for; a button that is not shown within
// `patience` seconds stops the script with one warning naming it.
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace cs {

class TapScript : public Component {
public:
  std::vector<std::string> buttons; // object names, tapped in order
  float interval = 0.6f;            // real seconds before each tap
  float patience = 3.0f;            // real seconds a button may take to be shown
  int tapPointer = 104;             // a finger of its own, apart from the bots'

  bool done() const { return next_ >= buttons.size(); }
  void Update() override;

private:
  size_t next_ = 0;
  float waited_ = 0;
  bool releasePending_ = false;
  Vec2 tapAt_{0, 0};
};

// Puts a TapScript that survives scene loads into the engine.
TapScript& AddTapScript(Engine& engine, std::vector<std::string> buttons);
// Frames a script of `taps` taps takes at `frameSeconds` a frame, when every button is there.
int TapScriptFrames(size_t taps, float frameSeconds, float interval = 0.6f);

} // namespace cs
