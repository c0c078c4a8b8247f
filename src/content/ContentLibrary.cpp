/*
 * Reads cars, clips and texts from one data folder and keeps each result in a member, so later
 * calls return the stored copy. Each loader first tries the prefetch, which must be for the same
 * folder and still hold the part, then falls back to reading here. LoadCars has to run before
 * CarClips, which builds its table once from the cars loaded by then.
 */
#include "content/ContentLibrary.h"

#include "content/CarTemplate.h"
#include "content/ContentPrefetch.h"

namespace cs {

bool ContentLibrary::LoadCars(Log& log) {
  const bool ahead = prefetch_ && prefetch_->dataDir() == dataDir_ && prefetch_->HasCars();
  cars_ = ahead ? prefetch_->TakeCars(log) : LoadCarList(dataDir_, log);
  // Templates are rebuilt only when their count differs from the cars', so a reload giving the
  // same count would otherwise keep the old ones.
  templates_.clear();
  if (cars_.empty()) {
    log.Error("[content] " + dataDir_ + "/cars: no car could be read");
    return false;
  }
  return true;
}

const CarData* ContentLibrary::Car(int index) const {
  // The pointer leads into cars_, so it is good only until the next LoadCars.
  if (index < 0 || size_t(index) >= cars_.size()) return nullptr;
  return &cars_[size_t(index)];
}

std::shared_ptr<const ClipLibrary> ContentLibrary::Clips(Log& log) {
  if (clips_) return clips_;
  if (prefetch_ && prefetch_->dataDir() == dataDir_ && prefetch_->HasClips() &&
      prefetch_->clipOptions().deferred == clipOptions.deferred && prefetch_->clipOptions().cacheDir == clipOptions.cacheDir)
    clips_ = prefetch_->TakeClips(log);
  else
    clips_ = std::make_shared<const ClipLibrary>(LoadClipLibrary(dataDir_, log, clipOptions));
  return clips_;
}

std::shared_ptr<const ClipLibrary> ContentLibrary::CarClips(Log& log) {
  if (carClips_) return carClips_;
  auto lib = std::make_shared<ClipLibrary>();
  auto add = [&](const std::string& name) {
    if (lib->count(name)) return;
    // Reuses a clip if Clips has already run, but never triggers that full load itself.
    if (clips_) {
      auto it = clips_->find(name);
      if (it != clips_->end()) {
        (*lib)[name] = it->second;
        return;
      }
    }
    // Names are checked by the car loader (letters, digits, '_' and '-'), so this stays
    // inside the sounds folder.
    (*lib)[name] = LoadClip(dataDir_ + "/sounds/" + name + ".json", log, clipOptions);
  };
  for (const CarData& c : cars_) {
    for (const std::string& n : c.sounds.impacts) add(n);
    for (const std::string& n : c.sounds.backfires) add(n);
    add(c.sounds.tireSqueal);
    add(c.sounds.blowOff);
  }
  carClips_ = lib;
  return carClips_;
}

std::shared_ptr<const TextTable> ContentLibrary::Texts(Log& log) {
  if (texts_) return texts_;
  if (prefetch_ && prefetch_->dataDir() == dataDir_ && prefetch_->HasTexts()) {
    texts_ = prefetch_->TakeTexts(log);
    return texts_;
  }
  auto table = std::make_shared<TextTable>();
  std::string error;
  if (!table->LoadFolder(dataDir_ + "/texts", error))
    log.Error("[content] " + error + " (every caption shows its text id)");
  // Kept even after a failed read, so the error is logged once and not on every call.
  texts_ = table;
  return texts_;
}

std::vector<Template> ContentLibrary::CarTemplates(Log& log) {
  if (templates_.size() != cars_.size()) {
    templates_.clear();
    auto clips = CarClips(log);
    for (const CarData& c : cars_) templates_.push_back(MakeCarTemplate(c, clips, CarLookFitting::Saved)); // every car wears its saved look
  }
  return templates_;
}

Template ContentLibrary::CarTemplate(int index, Log& log) {
  // Checking the index first keeps the subscript in range, as CarTemplates yields one entry per
  // car.
  if (!Car(index)) return {};
  return CarTemplates(log)[size_t(index)];
}

} // namespace cs
