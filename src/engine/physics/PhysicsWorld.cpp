// Placeholder until the Bullet world lands: an empty world.
#include "engine/physics/PhysicsWorld.h"
namespace cs {
struct PhysicsWorld::Impl {};
PhysicsWorld::PhysicsWorld(Engine& e) : engine_(e), impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float) {}
void PhysicsWorld::DispatchContacts() {}
void PhysicsWorld::Reset() {}
} // namespace cs
