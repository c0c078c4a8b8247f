#include "content/ContentLibrary.h"

#include "content/CarTemplate.h"

namespace cs {

bool ContentLibrary::LoadCars(Log& log) {
  cars_ = LoadCarList(dataDir_, log);
  templates_.clear();
  if (cars_.empty()) {
    log.Error("[content] " + dataDir_ + "/cars: no car could be read");
    return false;
  }
  return true;
}

const CarData* ContentLibrary::Car(int index) const {
  if (index < 0 || size_t(index) >= cars_.size()) return nullptr;
  return &cars_[size_t(index)];
}

std::shared_ptr<const ClipLibrary> ContentLibrary::Clips(Log& log) {
  if (!clips_) clips_ = std::make_shared<const ClipLibrary>(LoadClipLibrary(dataDir_, log));
  return clips_;
}

std::vector<Template> ContentLibrary::CarTemplates(Log& log) {
  if (templates_.size() != cars_.size()) {
    templates_.clear();
    auto clips = Clips(log);
    for (const CarData& c : cars_) templates_.push_back(MakeCarTemplate(c, clips));
  }
  return templates_;
}

Template ContentLibrary::CarTemplate(int index, Log& log) {
  if (!Car(index)) return {};
  return CarTemplates(log)[size_t(index)];
}

} // namespace cs
