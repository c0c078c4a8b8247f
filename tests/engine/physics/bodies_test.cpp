// Rigid bodies: gravity and resting, the drag law, force modes, local axes, the kinematic
// switch, placements and a repeatable step.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsScene.h"

using namespace cs;
using namespace cs::test;

// --- falling and resting ------------------------------------------------------------------

enum class Ground { StaticBox, TriangleMesh };

class FallAndRest : public ::testing::TestWithParam<Ground> {};

TEST_P(FallAndRest, BoxFallsUnderGravityAndRestsOnTheGround) {
  Engine e;
  if (GetParam() == Ground::StaticBox)
    AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {20, 1, 20}});
  else
    AddMeshGround(e, FlatGrid(20, 10));
  GameObject& box = AddBox(e, {.position = {0, 3, 0}, .body = true});
  auto* rb = box.GetComponent<Rigidbody>();

  Steps(e, 10); // 0.2 s of free fall: v = g t, drop = g t^2 / 2 (semi-implicit, one step ahead)
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.2f, 1e-3f);
  EXPECT_NEAR(rb->position().y, 3 - 9.81f * 0.02f * 0.02f * (10 * 11 / 2), 1e-3f);

  Steps(e, 140);
  EXPECT_NEAR(rb->position().y, 0.5f, 0.03f);
  EXPECT_NEAR(glm::length(rb->velocity()), 0, 0.02f);
  EXPECT_NEAR(rb->position().x, 0, 1e-3f);
  // The Transform carries the body's placement after every step.
  ExpectNear(box.transform().position(), rb->position(), 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Ground, FallAndRest, ::testing::Values(Ground::StaticBox, Ground::TriangleMesh));

// --- drag ---------------------------------------------------------------------------------

struct DragCase {
  float drag;
  int steps;
};

class DragLaw : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragLaw, VelocityShrinksByOneOverOnePlusDragDtEachStep) {
  const DragCase c = GetParam();
  Engine e;
  GameObject& o = AddSphereBody(e, "ball", {0, 10, 0}, 0.5f, 1);
  auto* rb = o.GetComponent<Rigidbody>();
  rb->drag = c.drag;
  rb->angularDrag = c.drag;
  const Vec3 v0(3, -1, 2), w0(0, 4, 0);
  rb->SetVelocity(v0);
  rb->SetAngularVelocity(w0);
  Steps(e, c.steps);
  const float k = std::pow(1.0f / (1.0f + c.drag * kStep), float(c.steps));
  ExpectNear(rb->velocity(), v0 * k, 1e-4f * glm::length(v0));
  ExpectNear(rb->angularVelocity(), w0 * k, 1e-4f * glm::length(w0));
}

// A drag far above 1 / dt still only slows the body.
INSTANTIATE_TEST_SUITE_P(Drags, DragLaw,
                         ::testing::Values(DragCase{0, 10}, DragCase{0.25f, 25}, DragCase{3, 25}, DragCase{120, 5}));

// --- force modes --------------------------------------------------------------------------

struct ModeCase {
  const char* name;
  ForceMode mode;
  bool torque;
  float expectedChange; // of the velocity (or angular velocity) along x after one step
};

class ForceModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ForceModes, OneStepChangesVelocityAsTheModeSays) {
  const ModeCase c = GetParam();
  Engine e;
  // Mass 2, radius 0.5: inertia 2/5 m r^2 = 0.2.
  GameObject& o = AddSphereBody(e, "ball", {0, 10, 0}, 0.5f, 2);
  auto* rb = o.GetComponent<Rigidbody>();
  const Vec3 v(4, 0, 0);
  if (c.torque)
    rb->AddTorque(v, c.mode);
  else
    rb->AddForce(v, c.mode);
  Steps(e, 1);
  const Vec3 got = c.torque ? rb->angularVelocity() : rb->velocity();
  EXPECT_NEAR(got.x, c.expectedChange, 1e-3f * std::max(1.0f, c.expectedChange));
  EXPECT_NEAR(got.y, 0, 1e-5f);
  // Nothing carries over: the next step adds nothing more.
  Steps(e, 1);
  const Vec3 after = c.torque ? rb->angularVelocity() : rb->velocity();
  EXPECT_NEAR(after.x, got.x, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModes,
    ::testing::Values(ModeCase{"Force", ForceMode::Force, false, 4.0f / 2 * kStep},
                      ModeCase{"Acceleration", ForceMode::Acceleration, false, 4.0f * kStep},
                      ModeCase{"Impulse", ForceMode::Impulse, false, 4.0f / 2},
                      ModeCase{"VelocityChange", ForceMode::VelocityChange, false, 4.0f},
                      ModeCase{"TorqueForce", ForceMode::Force, true, 4.0f / 0.2f * kStep},
                      ModeCase{"TorqueAcceleration", ForceMode::Acceleration, true, 4.0f * kStep},
                      ModeCase{"TorqueImpulse", ForceMode::Impulse, true, 4.0f / 0.2f},
                      ModeCase{"TorqueVelocityChange", ForceMode::VelocityChange, true, 4.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Forces, ForcesAddUpWithinAStepAndImpulsesActAtOnce) {
  Engine e;
  GameObject& o = AddSphereBody(e, "ball", {0, 10, 0}, 0.5f, 2);
  auto* rb = o.GetComponent<Rigidbody>();
  rb->AddForce({1, 0, 0});
  rb->AddForce({3, 0, 0});
  rb->AddForce({0, 0, 2}, ForceMode::Impulse);
  EXPECT_NEAR(rb->velocity().z, 1, 1e-5f); // read right after: the impulse is there
  EXPECT_NEAR(rb->velocity().x, 0, 1e-6f); // forces wait for the step
  Steps(e, 1);
  EXPECT_NEAR(rb->velocity().x, 4.0f / 2 * kStep, 1e-5f);
}

TEST(Forces, RelativeForceAndTorqueUseTheBodysOwnAxes) {
  Engine e;
  GameObject& o = AddSphereBody(e, "ball", {0, 10, 0}, 0.5f, 1);
  auto* rb = o.GetComponent<Rigidbody>();
  rb->SetRotation(Euler(0, 90, 0)); // nose (+z) now points along world +x, local +x along world -z
  rb->AddRelativeForce({0, 0, 1}, ForceMode::VelocityChange);
  rb->AddRelativeTorque({1, 0, 0}, ForceMode::VelocityChange);
  ExpectNear(rb->velocity(), {1, 0, 0}, 1e-5f);
  ExpectNear(rb->angularVelocity(), {0, 0, -1}, 1e-5f);
  // The accumulated kinds turn the same way.
  rb->SetVelocity(vec3::zero);
  rb->AddRelativeForce({0, 0, 2}, ForceMode::Acceleration);
  Steps(e, 1);
  EXPECT_NEAR(rb->velocity().x, 2 * kStep, 1e-5f);
  EXPECT_NEAR(rb->velocity().z, 0, 1e-5f);
}

TEST(Forces, ForceAtAnOffCentrePointSpinsTheBody) {
  Engine e;
  GameObject& a = AddSphereBody(e, "centre", {0, 10, 0}, 0.5f, 1);
  GameObject& b = AddSphereBody(e, "edge", {5, 10, 0}, 0.5f, 1);
  auto* ra = a.GetComponent<Rigidbody>();
  auto* rb = b.GetComponent<Rigidbody>();
  ra->AddForceAtPosition({10, 0, 0}, ra->position(), ForceMode::Force);
  // Pushing the nose (+z side) towards +x yaws the body positively, about +y.
  rb->AddForceAtPosition({10, 0, 0}, rb->position() + Vec3(0, 0, 1), ForceMode::Force);
  Steps(e, 1);
  EXPECT_NEAR(glm::length(ra->angularVelocity()), 0, 1e-6f);
  EXPECT_GT(rb->angularVelocity().y, 0.5f);
  EXPECT_NEAR(rb->angularVelocity().x, 0, 1e-5f);
  EXPECT_NEAR(rb->angularVelocity().z, 0, 1e-5f);
  // The linear part is the same wherever the force acts.
  EXPECT_NEAR(ra->velocity().x, rb->velocity().x, 1e-6f);
  // In acceleration mode the mass does not matter for the linear part.
  rb->mass = 5;
  rb->SetVelocity(vec3::zero);
  rb->AddForceAtPosition({10, 0, 0}, rb->position() + Vec3(0, 0, 1), ForceMode::Acceleration);
  Steps(e, 1);
  EXPECT_NEAR(rb->velocity().x, 10 * kStep, 1e-5f);
}

TEST(Forces, FrozenRotationIgnoresTorque) {
  Engine e;
  GameObject& o = AddSphereBody(e, "ball", {0, 10, 0}, 0.5f, 1);
  auto* rb = o.GetComponent<Rigidbody>();
  rb->freezeRotation = true;
  rb->AddTorque({0, 5, 0});
  rb->AddForceAtPosition({10, 0, 0}, rb->position() + Vec3(0, 0, 1));
  Steps(e, 1);
  EXPECT_EQ(rb->angularVelocity(), vec3::zero);
  EXPECT_GT(rb->velocity().x, 0);
}

TEST(Forces, WithoutGravityABodyFloats) {
  Engine e;
  GameObject& o = AddBox(e, {.position = {0, 5, 0}, .body = true});
  auto* rb = o.GetComponent<Rigidbody>();
  rb->useGravity = false;
  Steps(e, 20);
  EXPECT_EQ(rb->position().y, 5);
  rb->useGravity = true;
  Steps(e, 1);
  EXPECT_LT(rb->velocity().y, 0);
}

// --- kinematic ----------------------------------------------------------------------------

TEST(Kinematic, HeldInPlaceWithZeroVelocityThenResumesFromRest) {
  Engine e;
  GameObject& o = AddBox(e, {.position = {0, 10, 0}, .body = true});
  auto* rb = o.GetComponent<Rigidbody>();
  Steps(e, 10);
  ASSERT_LT(rb->velocity().y, -1);

  rb->SetKinematic(true);
  EXPECT_EQ(rb->velocity(), vec3::zero);
  const Vec3 held = rb->position();
  for (int i = 0; i < 25; ++i) {
    rb->AddForce({0, 100, 0});
    rb->AddForce({5, 0, 0}, ForceMode::VelocityChange);
    rb->SetVelocity({1, 2, 3});
    Steps(e, 1);
  }
  EXPECT_EQ(rb->position(), held);
  EXPECT_EQ(rb->velocity(), vec3::zero);
  EXPECT_EQ(rb->angularVelocity(), vec3::zero);

  // Game code may still place a kinematic body.
  o.transform().SetPosition({2, 8, 0});
  Steps(e, 1);
  ExpectNear(rb->position(), {2, 8, 0}, 1e-6f);
  EXPECT_EQ(rb->velocity(), vec3::zero);

  rb->SetKinematic(false);
  EXPECT_EQ(rb->velocity(), vec3::zero); // from rest, not with the speed it had before
  Steps(e, 1);
  EXPECT_NEAR(rb->velocity().y, -9.81f * kStep, 1e-4f);
  EXPECT_NEAR(rb->velocity().x, 0, 1e-6f);

  // Also when switched back and forth between two steps.
  rb->SetVelocity({3, 0, 0});
  rb->SetKinematic(true);
  rb->SetKinematic(false);
  EXPECT_EQ(rb->velocity(), vec3::zero);
}

TEST(Kinematic, BodyCreatedKinematicStaysPut) {
  Engine e;
  e.BeginBatch();
  GameObject& o = e.CreateObject("held");
  o.transform().localPosition = {0, 4, 0};
  o.AddComponent<BoxCollider>();
  o.AddComponent<Rigidbody>().SetKinematic(true);
  e.EndBatch();
  Steps(e, 20);
  EXPECT_EQ(o.GetComponent<Rigidbody>()->position(), Vec3(0, 4, 0));
}

// --- placements ---------------------------------------------------------------------------

TEST(Placement, WritesTakeEffectAtOnceAndTeleportsArePickedUp) {
  Engine e;
  GameObject& o = AddBox(e, {.position = {0, 10, 0}, .body = true});
  auto* rb = o.GetComponent<Rigidbody>();
  rb->useGravity = false;
  rb->SetPosition({1, 2, 3});
  ExpectNear(rb->position(), {1, 2, 3}, 0);
  ExpectNear(o.transform().position(), {1, 2, 3}, 0);
  const Quat q = Euler(0, 30, 0);
  rb->SetRotation(q);
  EXPECT_GT(glm::abs(glm::dot(rb->rotation(), q)), 0.99999f);
  EXPECT_GT(glm::abs(glm::dot(o.transform().rotation(), q)), 0.99999f);

  // Setting the orientation keeps the velocity as it was.
  rb->SetVelocity({0, 0, 5});
  rb->SetRotation(Euler(0, 80, 0));
  ExpectNear(rb->velocity(), {0, 0, 5}, 1e-6f);

  // A move through the Transform (game code teleporting the object) reaches the body.
  rb->SetVelocity(vec3::zero);
  o.transform().SetPosition({-4, 6, 0});
  Steps(e, 1);
  ExpectNear(rb->position(), {-4, 6, 0}, 1e-6f);
  // ... and so does a plain write to the local fields.
  o.transform().localPosition = {7, 6, 0};
  Steps(e, 1);
  ExpectNear(rb->position(), {7, 6, 0}, 1e-6f);
}

TEST(Placement, StaticCollidersFollowTheirTransforms) {
  Engine e;
  GameObject& base = e.CreateObject("base");
  e.BeginBatch();
  GameObject& wall = e.CreateObject("wall", &base.transform());
  wall.AddComponent<BoxCollider>();
  e.EndBatch();
  RaycastHit hit;
  auto topAt = [&](Vec3 xz) {
    return e.physics().Raycast(xz + Vec3(0, 50, 0), {0, -1, 0}, 100, kAllLayers, hit) ? hit.point.y : -999.0f;
  };
  ASSERT_NEAR(topAt({0, 0, 0}), 0.5f, 1e-4f);
  wall.transform().SetPosition({4, 1, 0}); // the collider's own transform
  Steps(e, 1);
  EXPECT_EQ(topAt({0, 0, 0}), -999.0f);
  EXPECT_NEAR(topAt({4, 0, 0}), 1.5f, 1e-4f);
  base.transform().SetPosition({0, 0, 6}); // a parent's
  Steps(e, 1);
  EXPECT_NEAR(topAt({4, 0, 6}), 1.5f, 1e-4f);
  base.transform().SetRotation(Euler(90, 0, 0)); // tipped over: the wall's offset turns with it
  e.physics().SyncTransforms();
  EXPECT_NEAR(topAt({4, 0, 6 + 1}), 0.5f, 1e-4f);
}

TEST(Placement, PreviousPlacementTrailsByOneStep) {
  Engine e;
  GameObject& o = AddBox(e, {.position = {0, 10, 0}, .body = true});
  auto* rb = o.GetComponent<Rigidbody>();
  Steps(e, 5);
  const Vec3 before = rb->position();
  const Quat turnedFrom = rb->rotation();
  // Steering between steps, as a driving model does, is motion too: it is not a teleport.
  rb->SetRotation(Euler(0, 10, 0));
  Steps(e, 1);
  ExpectNear(rb->previousPosition(), before, 0);
  EXPECT_GT(glm::abs(glm::dot(rb->previousRotation(), turnedFrom)), 0.99999f);
  EXPECT_LT(rb->position().y, before.y);
  // A teleport through the Transform leaves nothing to draw between.
  o.transform().SetPosition({3, 3, 3});
  Steps(e, 1);
  EXPECT_NEAR(rb->previousPosition().x, 3, 1e-6f);
}

// --- repeatability ------------------------------------------------------------------------

namespace {

// A small pile: boxes dropped onto a mesh floor and onto each other, one pushed sideways.
std::vector<Vec3> RunPile(Engine& e) {
  AddMeshGround(e, FlatGrid(30, 12));
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 5; ++i) {
    GameObject& o = AddBox(e, {.position = {0.3f * float(i), 1 + 1.2f * float(i), 0.1f * float(i)}, .body = true});
    bodies.push_back(o.GetComponent<Rigidbody>());
  }
  bodies[2]->AddForce({0, 0, 300}, ForceMode::Impulse);
  Steps(e, 150);
  std::vector<Vec3> out;
  for (Rigidbody* rb : bodies) out.push_back(rb->position());
  return out;
}

} // namespace

TEST(Repeatable, SameSceneGivesTheSameResultAlsoAfterAReset) {
  Engine a;
  const std::vector<Vec3> first = RunPile(a);
  Engine b;
  EXPECT_EQ(RunPile(b), first);
  // A world that ran before and was reset behaves like a fresh one.
  for (GameObject* o : std::vector<GameObject*>(b.objects())) b.DestroyImmediate(*o);
  b.physics().Reset();
  EXPECT_EQ(RunPile(b), first);
}
