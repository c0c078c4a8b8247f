#pragma once
// What the scene builders share: the car list and the synthesised sound clips, read once
// from the data folder and kept by the registered scene builders (not by a global).
#include <memory>
#include <string>
#include <vector>

#include "content/CarData.h"
#include "engine/core/Engine.h"
#include "platform/TextTable.h"
#include "services/ClipSynth.h"

namespace cs {

class ContentPrefetch;

class ContentLibrary {
public:
  explicit ContentLibrary(std::string dataDir) : dataDir_(std::move(dataDir)) {}

  const std::string& dataDir() const { return dataDir_; }
  // How clips are made (deferred samples, disk cache); set before the first scene builds.
  ClipLoadOptions clipOptions;

  // The car files; refused ones are logged and skipped. False when no car could be read.
  bool LoadCars(Log& log);
  const std::vector<CarData>& cars() const { return cars_; }
  // The car of a list index (the saved car index), or null.
  const CarData* Car(int index) const;

  // The whole clip library (music included), synthesised on first use.
  std::shared_ptr<const ClipLibrary> Clips(Log& log);
  // Only the clips the cars name, each synthesised from its own recipe on first use: a
  // scene that needs no music does not pay for it.
  std::shared_ptr<const ClipLibrary> CarClips(Log& log);

  // The text table (every file of data/texts/), read on first use; a refused file is logged
  // and its captions show their ids.
  std::shared_ptr<const TextTable> Texts(Log& log);
  // A table already read from this library's data folder, used instead of reading it again.
  void UseTexts(std::shared_ptr<const TextTable> texts) { texts_ = std::move(texts); }
  // Parts being read ahead from the same folder: the texts, the cars and the clips are taken
  // from it where they would be read (a part already taken, or another folder or other clip
  // options, is read here as without it).
  void UsePrefetch(std::shared_ptr<ContentPrefetch> prefetch) { prefetch_ = std::move(prefetch); }

  // One template per car, in list order (the event run's car list, the garage's cars); each
  // car carries its Customize and is built in its saved look.
  std::vector<Template> CarTemplates(Log& log);
  Template CarTemplate(int index, Log& log);

private:
  std::string dataDir_;
  std::vector<CarData> cars_;
  std::shared_ptr<const ClipLibrary> clips_;
  std::shared_ptr<const ClipLibrary> carClips_;
  std::vector<Template> templates_;
  std::shared_ptr<const TextTable> texts_;
  std::shared_ptr<ContentPrefetch> prefetch_;
};

} // namespace cs
