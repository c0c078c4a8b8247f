#include "services/RatePrompt.h"

#include <chrono>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiBuild.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/TextTable.h"

namespace cs {

int32_t RatePrompt::SystemDays() {
  using namespace std::chrono;
  return int32_t(duration_cast<days>(system_clock::now().time_since_epoch()).count());
}

RatePrompt::RatePrompt(Engine& engine, IStore& store, Settings settings, DayClock today)
    : engine_(engine), store_(store), settings_(std::move(settings)), today_(std::move(today)) {}

RatePrompt::~RatePrompt() {
  if (GameObject* o = overlay_.get()) engine_.DestroyImmediate(*o);
}

bool RatePrompt::IsDue() const {
  if (store_.GetInt(kAnswerKey) != int32_t(Answer::None)) return false;
  if (store_.GetInt(kLaunchesKey) < settings_.minLaunches) return false;
  if (!store_.HasKey(kFirstDayKey)) return false;
  // In 64 bits: an edited first day far in the past must not wrap round into the future.
  return int64_t(today_()) - int64_t(store_.GetInt(kFirstDayKey)) >= int64_t(settings_.minDays);
}

void RatePrompt::ShowIfDue() {
  if (!launchCounted_) {
    launchCounted_ = true;
    if (!store_.HasKey(kFirstDayKey)) store_.SetInt(kFirstDayKey, today_());
    int32_t launches = store_.GetInt(kLaunchesKey);
    // A count that is negative (an edited save) starts again; one at the top stays there.
    if (launches < 0) launches = 0;
    if (launches < INT32_MAX) ++launches;
    store_.SetInt(kLaunchesKey, launches);
  }
  if (shownThisLaunch_ || overlay_.get() || !IsDue()) return;
  shownThisLaunch_ = true;
  OpenOverlay();
}

void RatePrompt::OpenOverlay() {
  GameObject& root = engine_.CreateObject("RatePromptOverlay");
  root.DontDestroyOnLoad();
  root.AddComponent<Canvas>().sortingOrder = settings_.sortingOrder;
  overlay_ = &root;
  Transform& rt = root.transform();
  // The backdrop is a raycast target: the menu below takes no input while the prompt is up.
  GameObject& backdrop = engine_.CreateObject("Backdrop", &rt);
  StretchRect(backdrop);
  backdrop.AddComponent<Image>().color = {0, 0, 0, 0.6f};
  GameObject& card = engine_.CreateObject("Card", &rt);
  PlaceRect(card, {0.5f, 0.5f}, {0, 0}, {1240, 620});
  card.AddComponent<Image>().color = {0.12f, 0.14f, 0.19f, 1};
  Transform& ct = card.transform();
  const Services& services = ServicesOf(engine_);
  auto caption = [&](const std::string& id) { return services.texts().Get(id, &store_, &engine_.log); };
  // Room for two lines of title and of message: in several languages neither fits on one.
  AddLabel(engine_, ct, "Title", caption(settings_.title), {0, 185}, {1160, 160}, 54, {.bold = true});
  AddLabel(engine_, ct, "Message", caption(settings_.message), {0, 35}, {1160, 120}, 36);
  ButtonStyle style;
  style.fontSize = 38;
  style.color = {0.2f, 0.45f, 0.3f, 1};
  AddButton(engine_, ct, "RateBTN", caption(settings_.rate), {-390, -195}, {360, 110}, style).AddListener([this] { Rate(); });
  style.color = {0.25f, 0.27f, 0.32f, 1};
  AddButton(engine_, ct, "LaterBTN", caption(settings_.later), {0, -195}, {360, 110}, style).AddListener([this] { Later(); });
  AddButton(engine_, ct, "NeverBTN", caption(settings_.never), {390, -195}, {360, 110}, style).AddListener([this] { Never(); });
}

void RatePrompt::CloseOverlay() {
  if (GameObject* o = overlay_.get()) engine_.Destroy(*o);
  overlay_ = nullptr;
}

// There is no store page on the desktop: the answer is what counts.
void RatePrompt::Rate() {
  store_.SetInt(kAnswerKey, int32_t(Answer::Rated));
  engine_.log.Info("[rate] the player chose to rate the game");
  CloseOverlay();
}

void RatePrompt::Later() {
  store_.SetInt(kLaunchesKey, 0);
  store_.SetInt(kFirstDayKey, today_());
  CloseOverlay();
}

void RatePrompt::Never() {
  store_.SetInt(kAnswerKey, int32_t(Answer::Never));
  CloseOverlay();
}

} // namespace cs
