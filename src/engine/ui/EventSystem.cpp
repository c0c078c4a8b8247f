// Placeholder until the UI event system lands.
#include "engine/ui/EventSystem.h"
namespace cs {
EventSystem::EventSystem(Engine& e) : engine_(e) {}
void EventSystem::Process(std::vector<PointerEvent>) {}
void EventSystem::Reset() { pointers_.clear(); selected_ = nullptr; }
} // namespace cs
