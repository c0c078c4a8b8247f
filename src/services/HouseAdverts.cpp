/*
 * Runs a timed, skippable full-screen advert and reports its outcome through a callback. Show
 * either opens the overlay or queues a failure, while Tick counts down, closes the overlay and
 * delivers results. Both outcomes pass through pending_, so callbacks run only from Tick, on a
 * later frame than the Show call. Closing restarts the load wait that IsReady and Show test.
 */
#include "services/HouseAdverts.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTheme.h"
#include "platform/Services.h"
#include "platform/TextTable.h"

namespace cs {

namespace {

// "Reward in 5", in the stored language.
std::string RewardIn(Engine& e, float remaining) {
  // Rounds up: 4.2 seconds left reads as 5, and the last second reads as 1 rather than 0.
  return FillText(ServicesOf(e).Caption("advert.rewardIn", &e.log), {{"seconds", std::to_string(int(std::ceil(remaining)))}});
}

} // namespace

HouseAdverts::HouseAdverts(Engine& engine, Settings settings) : engine_(engine), settings_(settings) {
  readyAt_ = engine_.time.unscaledTime() + double(settings_.loadSeconds);
}

HouseAdverts::~HouseAdverts() {
  ReleaseServiceHost<HouseAdverts>(engine_, host_);
}

bool HouseAdverts::IsReady(std::string_view placement) const {
  return placement == kRewardedPlacement && !showing_ && engine_.time.unscaledTime() >= readyAt_;
}

GameObject& HouseAdverts::Host() { return EnsureServiceHost(engine_, host_, "HouseAdverts", this); }

// Stamps the result with the current frame, so the caller's callback never runs inside its own
// Show call.
void HouseAdverts::Queue(std::function<void(AdResult)> fn, AdResult result, const char* why) {
  if (result == AdResult::Failed) engine_.log.Warning(std::string("[adverts] advert not shown: ") + why);
  Host();
  pending_.push_back({std::move(fn), result, engine_.time.frameCount()});
}

void HouseAdverts::Show(std::string_view placement, std::function<void(AdResult)> onResult) {
  if (placement != kRewardedPlacement) return Queue(std::move(onResult), AdResult::Failed, "unknown placement");
  if (showing_) return Queue(std::move(onResult), AdResult::Failed, "an advert is already showing");
  if (engine_.time.unscaledTime() < readyAt_) return Queue(std::move(onResult), AdResult::Failed, "not loaded yet");
  showing_ = true;
  skipRequested_ = false;
  remaining_ = settings_.advertSeconds;
  // Tick takes no time off during this frame, and Close reuses the number to hold back the result
  // if the advert is skipped at once.
  shownFrame_ = engine_.time.frameCount();
  current_ = std::move(onResult);
  OpenOverlay();
}

void HouseAdverts::Skip() {
  // Only records the request. Tick does the closing, so the button is not destroyed from within
  // its own listener.
  if (showing_) skipRequested_ = true;
}

void HouseAdverts::OpenOverlay() {
  GameObject& root = engine_.CreateObject("AdvertOverlay", &Host().transform());
  auto& canvas = root.AddComponent<Canvas>();
  canvas.sortingOrder = settings_.sortingOrder;
  overlay_ = &root;

  // The backdrop covers the screen and is a raycast target, so nothing below takes input.
  GameObject& backdrop = engine_.CreateObject("Backdrop", &root.transform());
  StretchRect(backdrop);
  backdrop.AddComponent<Image>().color = theme::kBackdrop;

  Transform& rt = root.transform();
  AddLabel(engine_, rt, "Title", "COUNTERSTEER", {0, 220}, {1400, 96 * 1.6f}, 96, {.bold = true});
  const Services& services = ServicesOf(engine_);
  AddLabel(engine_, rt, "Tagline", services.Caption("advert.tagline", &engine_.log), {0, 90}, {1400, 48 * 1.6f}, 48);
  countdown_ = &AddLabel(engine_, rt, "Countdown", "", {0, -60}, {1400, 40 * 1.6f}, 40);
  AddButton(engine_, rt, "SkipButton", services.Caption("advert.skip", &engine_.log), {-200, -90}, {340, 90},
            theme::ButtonLook(theme::ButtonRole::Plain, 40, {1, 1}, "Label"))
      .AddListener([this] { Skip(); });
  // Fills the label now, as it was created empty and Tick has yet to update it.
  if (Text* t = countdown_.get()) t->text = RewardIn(engine_, remaining_);
}

void HouseAdverts::Close(AdResult result) {
  if (GameObject* o = overlay_.get()) engine_.Destroy(*o);
  overlay_ = nullptr;
  countdown_ = nullptr;
  showing_ = false;
  skipRequested_ = false;
  // With loadSeconds at 3, an advert closed at time 20 allows the next from 23.
  readyAt_ = engine_.time.unscaledTime() + double(settings_.loadSeconds);
  pending_.push_back({std::move(current_), result, shownFrame_});
  // A moved-from std::function has an unspecified state, so it is cleared explicitly.
  current_ = nullptr;
}

void HouseAdverts::Tick() {
  const long frame = engine_.time.frameCount();
  if (showing_) {
    // Real time: the game may be paused under the advert.
    if (frame > shownFrame_) remaining_ -= engine_.time.unscaledDeltaTime();
    // Skip is tested first, so a request in the frame where time runs out still gives Skipped.
    if (skipRequested_) Close(AdResult::Skipped);
    else if (remaining_ <= 0) Close(AdResult::Finished);
    else if (Text* t = countdown_.get()) t->text = RewardIn(engine_, remaining_);
  }
  // Take the due results out first: a callback may show the next advert at once.
  std::vector<Pending> due;
  // A result stamped with frame 10 is due from frame 11. Those not yet due keep their order, and
  // erase supplies the next valid iterator.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (frame > it->notBeforeFrame) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  // An empty callback is allowed; calling one would throw.
  for (Pending& p : due)
    if (p.onResult) p.onResult(p.result);
}

} // namespace cs
