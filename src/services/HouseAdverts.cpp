#include "services/HouseAdverts.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

namespace cs {

// Lives on the service's persistent object and gives it a frame to work in.
class HouseAdvertsPump : public Component {
public:
  HouseAdverts* owner = nullptr;
  void Update() override {
    if (owner) owner->Tick();
  }
};

namespace {

RectTransform& Place(GameObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size) {
  auto& rt = o.AddComponent<RectTransform>();
  rt.anchorMin = anchorMin;
  rt.anchorMax = anchorMax;
  rt.anchoredPosition = position;
  rt.sizeDelta = size;
  return rt;
}

Text& Label(Engine& e, Transform& parent, const std::string& name, const std::string& text, Vec2 position,
            float fontSize) {
  GameObject& o = e.CreateObject(name, &parent);
  Place(o, {0.5f, 0.5f}, {0.5f, 0.5f}, position, {1400, fontSize * 1.6f});
  auto& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = {1, 1, 1, 1};
  return t;
}

} // namespace

HouseAdverts::HouseAdverts(Engine& engine, Settings settings) : engine_(engine), settings_(settings) {
  readyAt_ = engine_.time.unscaledTime() + double(settings_.loadSeconds);
}

HouseAdverts::~HouseAdverts() {
  // The engine may already be gone at shutdown; the handle then reads null.
  if (GameObject* h = host_.get()) {
    if (auto* pump = h->GetComponent<HouseAdvertsPump>()) pump->owner = nullptr;
    engine_.DestroyImmediate(*h);
  }
}

bool HouseAdverts::IsReady(std::string_view placement) const {
  return placement == kRewardedPlacement && !showing_ && engine_.time.unscaledTime() >= readyAt_;
}

GameObject& HouseAdverts::Host() {
  if (GameObject* h = host_.get(); h && !h->IsDestroyed()) return *h;
  GameObject& h = engine_.CreateObject("HouseAdverts");
  h.DontDestroyOnLoad();
  h.AddComponent<HouseAdvertsPump>().owner = this;
  host_ = &h;
  return h;
}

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
  shownFrame_ = engine_.time.frameCount();
  current_ = std::move(onResult);
  OpenOverlay();
}

void HouseAdverts::Skip() {
  if (showing_) skipRequested_ = true;
}

void HouseAdverts::OpenOverlay() {
  GameObject& root = engine_.CreateObject("AdvertOverlay", &Host().transform());
  auto& canvas = root.AddComponent<Canvas>();
  canvas.sortingOrder = settings_.sortingOrder;
  overlay_ = &root;

  // The backdrop covers the screen and is a raycast target, so nothing below takes input.
  GameObject& backdrop = engine_.CreateObject("Backdrop", &root.transform());
  Place(backdrop, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  backdrop.AddComponent<Image>().color = {0.06f, 0.07f, 0.1f, 1};

  Label(engine_, root.transform(), "Title", "COUNTERSTEER", {0, 220}, 96).bold = true;
  Label(engine_, root.transform(), "Tagline", "Six tracks. Thirty events. Keep it sideways.", {0, 90}, 48);
  countdown_ = &Label(engine_, root.transform(), "Countdown", "", {0, -60}, 40);

  GameObject& skip = engine_.CreateObject("SkipButton", &root.transform());
  Place(skip, {1, 1}, {1, 1}, {-160, -90}, {220, 90});
  skip.AddComponent<Image>().color = {0.25f, 0.27f, 0.32f, 1};
  skip.AddComponent<Button>().AddListener([this] { Skip(); });
  Label(engine_, skip.transform(), "Label", "Skip", {0, 0}, 40).rectTransform()->sizeDelta = {220, 90};
  if (Text* t = countdown_.get()) t->text = "Reward in " + std::to_string(int(std::ceil(remaining_)));
}

void HouseAdverts::Close(AdResult result) {
  if (GameObject* o = overlay_.get()) engine_.Destroy(*o);
  overlay_ = nullptr;
  countdown_ = nullptr;
  showing_ = false;
  skipRequested_ = false;
  readyAt_ = engine_.time.unscaledTime() + double(settings_.loadSeconds);
  pending_.push_back({std::move(current_), result, shownFrame_});
  current_ = nullptr;
}

void HouseAdverts::Tick() {
  const long frame = engine_.time.frameCount();
  if (showing_) {
    // Real time: the game may be paused under the advert.
    if (frame > shownFrame_) remaining_ -= engine_.time.unscaledDeltaTime();
    if (skipRequested_) Close(AdResult::Skipped);
    else if (remaining_ <= 0) Close(AdResult::Finished);
    else if (Text* t = countdown_.get()) t->text = "Reward in " + std::to_string(int(std::ceil(remaining_)));
  }
  // Take the due results out first: a callback may show the next advert at once.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (frame > it->notBeforeFrame) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (Pending& p : due)
    if (p.onResult) p.onResult(p.result);
}

} // namespace cs
