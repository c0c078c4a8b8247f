/*
 * Each frame the store's state is turned into at most one text id, and Show or Hide brings the
 * screen in line with it. The overlay is built when a caption is first needed and destroyed when
 * none is. All times are unscaled, so slowing or pausing game time does not stretch a notice.
 */
#include "services/SaveNotice.h"

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTheme.h"
#include "platform/TextTable.h"
#include "services/SqliteStore.h"

namespace cs {

SaveNotice::SaveNotice(Engine& engine, const SqliteStore& store, std::shared_ptr<const TextTable> texts,
                       Settings settings)
    : engine_(engine), store_(store), texts_(std::move(texts)), settings_(settings) {
  startedAt_ = engine_.time.unscaledTime();
  // The count so far is the baseline, so recoveries from before construction are not announced.
  recoveriesSeen_ = store_.saveRecoveries();
  // Its own host from the start: the store's state is looked at every frame.
  EnsureServiceHost(engine_, host_, "SaveNotice", this);
}

SaveNotice::~SaveNotice() { ReleaseServiceHost<SaveNotice>(engine_, host_); }

void SaveNotice::Tick() {
  const double now = engine_.time.unscaledTime();
  if (store_.saveRecoveries() != recoveriesSeen_) {
    recoveriesSeen_ = store_.saveRecoveries();
    // A recovery seen at 100 s with againSeconds 4 shows until 104 s; a further one moves the end.
    againUntil_ = now + double(settings_.againSeconds);
  }
  std::string want;
  switch (store_.saveState()) {
  case SqliteStore::SaveState::Failing: want = "save.failing"; break;
  case SqliteStore::SaveState::NotKept:
    // Past this time the id stays empty and the caption goes, though the state is still NotKept.
    if (now - startedAt_ < double(settings_.startSeconds))
      want = store_.openResult() == StoreOpenResult::ReadOnly ? "save.readOnly"
             : store_.openResult() == StoreOpenResult::InUse  ? "save.inUse"
                                                              : "save.notKept";
    break;
  case SqliteStore::SaveState::Saving:
    if (now < againUntil_) want = "save.savedAgain";
    break;
  }
  if (want.empty()) Hide();
  else Show(want);
}

void SaveNotice::Show(const std::string& id) {
  if (!overlay_.get()) {
    GameObject* host = host_.get();
    if (!host) return;
    GameObject& root = engine_.CreateObject("SaveNoticeOverlay", &host->transform());
    root.layer = theme::kUiLayer;
    StretchRect(root);
    auto& canvas = root.AddComponent<Canvas>();
    canvas.referenceResolution = theme::kReferenceResolution;
    canvas.sortingOrder = settings_.sortingOrder;
    // A thin strip along the bottom edge, below every screen's buttons and clear of the
    // titles and coins at the top; presses pass through it to the game.
    GameObject& strip = theme::AddPanel(engine_, root.transform(), "SaveNoticePanel", {0, 0}, kStripSize);
    PlaceRect(strip, {0.5f, 0}, {0, 30}, kStripSize);
    if (auto* image = strip.GetComponent<Image>()) image->raycastTarget = false;
    caption_ = &theme::AddCaption(engine_, strip.transform(), "SaveNoticeText", "", {0, 0}, kTextSize, theme::kSmall);
    overlay_ = &root;
  }
  // Tick comes here every frame while a notice lasts; the text is looked up only when the id
  // changes.
  if (id == shownId_) return;
  shownId_ = id;
  if (Text* t = caption_.get())
    t->text = texts_ ? texts_->Get(id, &store_, &engine_.log) : id;
}

void SaveNotice::Hide() {
  if (GameObject* o = overlay_.get()) engine_.Destroy(*o);
  overlay_ = nullptr;
  caption_ = nullptr;
  // The next Show builds an empty caption, so the id must be forgotten or a repeated one would
  // leave it blank.
  shownId_.clear();
}

} // namespace cs
