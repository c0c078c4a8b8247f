#pragma once
// The full-screen replay player: the replayed car drives its recorded line, seen by a camera
// of its own, with play/pause, speeds from 0.25x to 4x and a scrub bar. It runs in real time,
// so it plays the same whether the game clock runs or not; at the end it stops on the last
// frame, and play starts it again from the beginning. The replay screen builds the widgets
// and wires the fields below. Its keys: Left/Right 5 s back/forward, Up/Down faster/slower;
// Space (play/pause) and Escape (close) are the screen's default and cancel buttons.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/ui/UI.h"
#include "services/ReplayRecorder.h"

namespace cs {

class ReplayPlayer : public Component {
public:
  static constexpr std::array<float, 5> kSpeeds = {0.25f, 0.5f, 1, 2, 4};
  static constexpr float kSkipSeconds = 5;
  // The game's own screens sort below this; the service overlays (a notice, an advert) above.
  static constexpr int kGameScreensBelow = 31000;

  GameObject* car = nullptr;          // the replayed car: a body, no collider
  GameObject* view = nullptr;         // its camera, behind and above the car
  Text* clockText = nullptr;          // "0:12.3 / 0:45.0"
  Text* speedText = nullptr;          // "1x"
  Text* playText = nullptr;           // the play/pause button's caption
  RectTransform* scrubFill = nullptr; // the bar's played part, growing from its left edge
  RectTransform* scrubKnob = nullptr; // the handle at the time played
  float scrubWidth = 1000;            // canvas units, the bar's length
  std::string playCaption = "PLAY";   // the button's caption while paused
  std::string pauseCaption = "PAUSE"; // and while playing
  std::function<void()> onClose;      // called once, as the player goes

  float playTime = 0;    // seconds into the replay
  bool playing = true;   // false: paused (or stopped at the end)
  size_t speedIndex = 2; // into kSpeeds; 1x

  void SetReplay(ReplayRecorder::Replay replay);
  const ReplayRecorder::Replay& replay() const { return replay_; }
  float Duration() const { return replay_.Duration(); }
  float speed() const { return kSpeeds[speedIndex]; }

  // --- controls (buttons, the scrub bar and the keys) -------------------------------------
  void TogglePlay();
  void Faster();
  void Slower();
  void SetSpeed(float factor); // the nearest of kSpeeds
  void Seek(float seconds);    // held within the replay
  void SeekFraction(float share); // 0 the beginning .. 1 the end
  void Close();

  // Hides the game's screens (root canvases sorted below kGameScreensBelow) while the player
  // shows, so nothing of the game lies over the replay; Close shows them again.
  void HideGameScreens();

  void Update() override;
  void OnDestroy() override;
  // Places the car and the camera at playTime and brings the widgets up to date.
  void Refresh();

  // "m:ss.t", e.g. 72.34 s reads "1:12.3".
  static std::string FormatClock(float seconds);
  static std::string FormatSpeed(float factor); // "0.25x", "1x", "4x"

private:
  void ShowGameScreens();
  ReplayRecorder::Replay replay_;
  bool closed_ = false;
  std::vector<Ref<Canvas>> hidden_; // the screens HideGameScreens switched off
};

} // namespace cs
