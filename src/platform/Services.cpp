/*
 * Supplies an engine's service bundle, with a null implementation in each slot from the start. The
 * slots are plain pointers into one NullServices object, so a setter only redirects a slot, and
 * the null object behind it lives as long as the bundle.
 */
#include "platform/Services.h"

#include <cassert>

#include "engine/core/Engine.h"
#include "platform/MemoryStore.h"
#include "platform/NullServices.h"
#include "platform/TextTable.h"

namespace cs {

struct NullServices {
  explicit NullServices(Engine& e) : store(&e.log), adverts(e) {}
  MemoryStore store;
  NullHaptics haptics;
  NullRecorder recorder;
  NullAdverts adverts;
  NullGameServices gameServices;
  NullNetwork network;
  NullPlatformQuery platform;
  NullRatePrompt ratePrompt;
  NullUiMotion uiMotion;
};

// nulls_ is declared first in the class and so built first; the slot initialisers read through it.
Services::Services(Engine& engine)
    : nulls_(std::make_unique<NullServices>(engine)), store_(&nulls_->store), haptics_(&nulls_->haptics),
      recorder_(&nulls_->recorder), adverts_(&nulls_->adverts), gameServices_(&nulls_->gameServices),
      network_(&nulls_->network), platform_(&nulls_->platform), ratePrompt_(&nulls_->ratePrompt),
      uiMotion_(&nulls_->uiMotion), texts_(std::make_shared<const TextTable>()) {}

// Defaulted here, where NullServices is a complete type the unique_ptr can delete.
Services::~Services() = default;

void Services::SetTexts(std::shared_ptr<const TextTable> texts) {
  // Kept non-null, since texts() and Caption dereference it directly.
  texts_ = texts ? std::move(texts) : std::make_shared<const TextTable>();
}

std::string Services::Caption(std::string_view id, Log* log) const { return texts_->Get(id, store_, log); }

Services& ServicesOf(Engine& engine) {
  if (!engine.context()) engine.SetContext(std::make_unique<Services>(engine));
  // Only this layer puts a context in the engine, and it is always the bundle.
  auto* s = dynamic_cast<Services*>(engine.context());
  assert(s && "the engine's context is not the service bundle");
  return *s;
}

} // namespace cs
