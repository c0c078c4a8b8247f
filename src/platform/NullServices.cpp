/*
 * Answers adverts with failure and finds or adds an element's motion. Show only queues the
 * callback and ensures a host object; Tick later delivers what is due.
 */
#include "platform/NullServices.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiBuild.h"

namespace cs {

NullAdverts::~NullAdverts() { ReleaseServiceHost<NullAdverts>(engine_, host_); }

void NullAdverts::Show(std::string_view, std::function<void(AdResult)> onResult) {
  EnsureServiceHost(engine_, host_, "NullAdverts", this);
  pending_.push_back({std::move(onResult), engine_.time.frameCount()});
}

void NullAdverts::Tick() {
  const long frame = engine_.time.frameCount();
  // Take the due answers out first: a callback may show again at once.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // An advert shown in frame 10 is answered in frame 11 at the earliest.
    if (frame > it->notBeforeFrame) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (Pending& p : due)
    if (p.onResult) p.onResult(AdResult::Failed);
}

IUiMotion& NullUiMotion::MotionOf(GameObject& element) {
  if (auto* own = element.GetComponent<IUiMotion>()) return *own;
  // The added component is itself an IUiMotion, so later calls find it above.
  return element.AddComponent<SnapUiMotion>();
}

} // namespace cs
