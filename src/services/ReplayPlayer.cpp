/*
 * Turns a playback time into a car pose, a chase camera and widget values. Controls change the
 * time, the speed or the playing flag and then call Refresh, which reads them back and redraws
 * everything. Update handles keys first, then advances the time, so a skip to the end while
 * playing also stops playback in that frame. The canvases switched off by HideGameScreens are held
 * in a list until Close or destruction restores them.
 */
#include "services/ReplayPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Input.h"

namespace cs {

void ReplayPlayer::SetReplay(ReplayRecorder::Replay replay) {
  replay_ = std::move(replay);
  playTime = 0;
  playing = true;
  Refresh();
}

void ReplayPlayer::TogglePlay() {
  if (playing) {
    playing = false;
  } else {
    // Play at the end watches it again from the start.
    if (playTime >= Duration()) playTime = 0;
    playing = true;
  }
  Refresh();
}

void ReplayPlayer::Faster() {
  if (speedIndex + 1 < kSpeeds.size()) ++speedIndex;
  Refresh();
}

void ReplayPlayer::Slower() {
  if (speedIndex > 0) --speedIndex;
  Refresh();
}

// Zero and negative factors count as 0.001 and so pick the slowest speed. NaN and infinity never
// win the comparison, which leaves the current speed in place.
void ReplayPlayer::SetSpeed(float factor) {
  size_t best = speedIndex;
  float bestGap = INFINITY;
  for (size_t i = 0; i < kSpeeds.size(); ++i) {
    // Compared as ratios: 3x is nearer 4x than 2x.
    const float gap = std::abs(std::log2(std::max(factor, 1e-3f) / kSpeeds[i]));
    if (gap < bestGap) {
      bestGap = gap;
      best = i;
    }
  }
  speedIndex = best;
  Refresh();
}

void ReplayPlayer::Seek(float seconds) {
  playTime = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, Duration()) : 0.0f;
  Refresh();
}

// The share is checked before the multiplication, so a non-finite one goes to the beginning.
void ReplayPlayer::SeekFraction(float share) { Seek((std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 0.0f) * Duration()); }

void ReplayPlayer::Close() {
  if (closed_) return;
  // Set before onClose runs, so a Close called from the callback returns at once.
  closed_ = true;
  playing = false;
  ShowGameScreens();
  if (onClose) onClose();
  engine().Destroy(gameObject());
}

// Covers a player destroyed without Close; after Close the list is already empty and this does
// nothing.
void ReplayPlayer::OnDestroy() { ShowGameScreens(); }

void ReplayPlayer::HideGameScreens() {
  for (Canvas* c : engine().FindObjectsOfType<Canvas>()) {
    if (c->sortingOrder >= kGameScreensBelow) continue;
    bool nested = false; // a nested canvas draws with its root
    for (Transform* p = c->transform().parent(); p && !nested; p = p->parent()) nested = p->gameObject().GetComponent<Canvas>() != nullptr;
    if (nested) continue;
    c->SetEnabled(false);
    hidden_.emplace_back(c);
  }
}

void ReplayPlayer::ShowGameScreens() {
  for (Ref<Canvas>& c : hidden_)
    if (Canvas* canvas = c.get(); canvas && !canvas->gameObject().IsDestroyed()) canvas->SetEnabled(true);
  hidden_.clear();
}

void ReplayPlayer::Update() {
  if (closed_) return;
  const Input& in = engine().input;
  if (in.GetKeyDown(Key::Left)) Seek(playTime - kSkipSeconds);
  if (in.GetKeyDown(Key::Right)) Seek(playTime + kSkipSeconds);
  if (in.GetKeyDown(Key::Up)) Faster();
  if (in.GetKeyDown(Key::Down)) Slower();
  if (playing) {
    playTime += engine().time.unscaledDeltaTime() * speed();
    if (playTime >= Duration()) {
      playTime = Duration();
      playing = false; // stops on the last frame
    }
  }
  Refresh();
}

void ReplayPlayer::Refresh() {
  const ReplayRecorder::Sample s = replay_.At(playTime);
  if (car) car->transform().SetPositionAndRotation(s.position, s.rotation);
  if (view) {
    // Behind the car along its heading, flattened so a spin does not tip the camera over.
    Vec3 forward = s.rotation * vec3::forward;
    forward.y = 0;
    // A car pointing straight up or down has no flat heading, so the world's forward stands in.
    forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : vec3::forward;
    const Vec3 eye = s.position - forward * 8.0f + vec3::up * 3.5f;
    // Works out as 8 units forward and 3 down, so it is never parallel to the up vector.
    const Vec3 look = s.position + vec3::up * 0.5f - eye;
    view->transform().SetPositionAndRotation(eye, glm::quatLookAtLH(glm::normalize(look), vec3::up));
  }
  const float duration = Duration();
  if (clockText) clockText->text = FormatClock(playTime) + " / " + FormatClock(duration);
  if (speedText) speedText->text = FormatSpeed(speed());
  if (playText) playText->text = playing ? pauseCaption : playCaption;
  // An empty or one-sample replay lasts 0 s; the bar then stays at its left edge.
  const float share = duration > 0 ? std::clamp(playTime / duration, 0.0f, 1.0f) : 0.0f;
  if (scrubFill) scrubFill->sizeDelta.x = scrubWidth * share;
  if (scrubKnob) scrubKnob->anchoredPosition.x = scrubWidth * share;
}

std::string ReplayPlayer::FormatClock(float seconds) {
  if (!(seconds > 0)) seconds = 0;
  // Rounded to whole tenths before splitting, so 59.96 s becomes 600 tenths and reads "1:00.0",
  // not "0:60.0".
  const long tenths = std::lround(double(seconds) * 10.0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
  return buf;
}

std::string ReplayPlayer::FormatSpeed(float factor) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%gx", double(factor));
  return buf;
}

} // namespace cs
