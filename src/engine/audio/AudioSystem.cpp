// Placeholder until the mixer lands.
#include "engine/audio/AudioSystem.h"
namespace cs {
struct AudioSystem::Impl { std::mutex m; };
AudioSystem::AudioSystem(Engine& e) : engine_(e), impl_(std::make_unique<Impl>()) {}
AudioSystem::~AudioSystem() = default;
void AudioSystem::Update(float) {}
std::mutex& AudioSystem::lock() { return impl_->m; }
} // namespace cs
