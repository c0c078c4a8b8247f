// Contacts: collision enters with layer and impulse, trigger enters, the layer matrix, and
// callbacks that tear objects down in the middle of the dispatch.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsScene.h"

using namespace cs;
using namespace cs::test;

namespace {

// Builds small scenes in a fresh Engine, steps them and checks which contact callbacks arrived and
// what they carried. Data flows from AddBox or a BeginBatch/EndBatch block into the physics world,
// through Steps, and out through the ContactLog components on the objects, whose collisions and
// triggers lists grow by one per enter and are never cleared here. An entry describes the other
// side of the pair, so the box's log names the ground and the reverse. Drop carries the outcome of
// one fall from DropOnto to the test comparing two heights; the later tests vary layers, triggers,
// destruction inside a callback and scene changes.
struct Drop {
  float impulse = 0; // length of the box's first contact impulse
  bool ok = false;
};

// A unit box of mass 1 on layer 8 dropped from `height` (its underside above the ground)
// onto a static slab on layer 14; both sides keep a log. Which is built first decides which
// side of the pair Bullet and the book-keeping call the first.
Drop DropOnto(float height, bool groundFirst) {
  Engine e;
  const BoxSpec groundSpec{.name = "ground", .position = {0, -0.5f, 0}, .size = {20, 1, 20}, .layer = 14, .log = true};
  const BoxSpec boxSpec{.position = {0, 0.5f + height, 0}, .layer = 8, .body = true, .log = true};
  GameObject* first = &AddBox(e, groundFirst ? groundSpec : boxSpec);
  GameObject* second = &AddBox(e, groundFirst ? boxSpec : groundSpec);
  GameObject& ground = groundFirst ? *first : *second;
  GameObject& box = groundFirst ? *second : *first;
  // With the box built first, creation order alone would make it the first side everywhere.
  // Toggling kinematic makes the physics world's order disagree with the collider order, so a
  // swapped side or a wrong impulse sign shows up in the checks below.
  if (!groundFirst) {
    // Out of the world and back in: Bullet now sees the box as the later object of the
    // pair, while its collider is still the older one.
    box.GetComponent<Rigidbody>()->SetKinematic(true);
    box.GetComponent<Rigidbody>()->SetKinematic(false);
  }
  Steps(e, 150); // lands and rests for well over a second
  auto& mine = box.GetComponent<ContactLog>()->collisions;
  auto& theirs = ground.GetComponent<ContactLog>()->collisions;
  EXPECT_EQ(mine.size(), 1u) << "one enter per touch, however long it rests";
  EXPECT_EQ(theirs.size(), 1u);
  // Indexing an empty log would be undefined, so a wrong count returns a Drop with ok false and
  // impulse 0. gtest's ASSERT macros cannot do this job, as they need a function returning void.
  if (mine.size() != 1 || theirs.size() != 1) return {};
  const Collision& c = mine[0];
  EXPECT_EQ(c.layer, 14);
  EXPECT_EQ(c.collider, ground.GetComponent<BoxCollider>());
  EXPECT_EQ(c.gameObject, &ground);
  EXPECT_GT(c.impulse.y, 0) << "the ground pushes the box up";
  // The slab is 1 thick and centred at -0.5, so its top, where the contact must lie, is at y 0.
  EXPECT_NEAR(c.point.y, 0, 0.05f);
  const Collision& g = theirs[0];
  EXPECT_EQ(g.layer, 8);
  EXPECT_EQ(g.collider, box.GetComponent<BoxCollider>());
  // Both sides hear of the same contact with the impulse seen from their own end: equal in size,
  // opposite in sign.
  EXPECT_NEAR(g.impulse.y, -c.impulse.y, 1e-5f);
  return {glm::length(c.impulse), true};
}

} // namespace

TEST(CollisionEnter, ReportsOtherLayerAndAnImpulseThatGrowsWithSpeed) {
  const Drop low = DropOnto(1, true);
  const Drop high = DropOnto(4, false);
  // A failed drop has impulse 0, which would only add misleading failures to the comparisons
  // below.
  ASSERT_TRUE(low.ok && high.ok);
  // Mass 1 stopped from sqrt(2 g h): the impulse is about the momentum it had.
  EXPECT_NEAR(low.impulse, std::sqrt(2 * 9.81f * 1), 0.3f * std::sqrt(2 * 9.81f * 1));
  // For 4 m the expected value is sqrt(78.48), about 8.86, so 6.2 to 11.5 passes; for 1 m it is
  // 4.43, with 3.1 to 5.8 passing.
  EXPECT_NEAR(high.impulse, std::sqrt(2 * 9.81f * 4), 0.3f * std::sqrt(2 * 9.81f * 4));
  // Four times the height gives twice the speed, so the ideal ratio is 2. The two bands above
  // would let a ratio near 1.1 through, hence this separate bound.
  EXPECT_GT(high.impulse, 1.6f * low.impulse);
}

TEST(CollisionEnter, ImpulseScalesWithMass) {
  Engine e;
  AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {40, 1, 40}, .layer = 14});
  // Both boxes start with their undersides 2 m up and stand 10 m apart, so they land at the same
  // speed without touching each other, and only mass can tell the impulses apart.
  GameObject& light = AddBox(e, {.name = "light", .position = {-5, 2.5f, 0}, .body = true, .mass = 1, .log = true});
  GameObject& heavy = AddBox(e, {.name = "heavy", .position = {5, 2.5f, 0}, .body = true, .mass = 1200, .log = true});
  Steps(e, 60);
  auto& a = light.GetComponent<ContactLog>()->collisions;
  auto& b = heavy.GetComponent<ContactLog>()->collisions;
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // Dividing the impulses cancels the landing speed, leaving the mass ratio: 1140 to 1260 is
  // accepted.
  EXPECT_NEAR(glm::length(b[0].impulse) / glm::length(a[0].impulse), 1200, 1200 * 0.05f);
}

TEST(CollisionEnter, SeparatingAndTouchingAgainIsANewEnter) {
  Engine e;
  AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {20, 1, 20}});
  GameObject& box = AddBox(e, {.position = {0, 1.5f, 0}, .body = true, .log = true});
  auto* rb = box.GetComponent<Rigidbody>();
  // A reference into the component, so the enters added by later steps are seen without fetching
  // the log again.
  auto& log = box.GetComponent<ContactLog>()->collisions;
  Steps(e, 75);
  ASSERT_EQ(log.size(), 1u);
  // Lifts the resting box clear of the ground, which ends the touch. The log keeps its first
  // entry, so the second landing must bring the total to 2.
  rb->SetPosition(rb->position() + Vec3(0, 2, 0));
  Steps(e, 75);
  EXPECT_EQ(log.size(), 2u);
}

TEST(CollisionEnter, ChildCollidersReportToTheirBodysObject) {
  Engine e;
  GameObject& ground = AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {20, 1, 20}, .layer = 14});
  // Inside a batch components join the world together at EndBatch, so the shell's parent, offset
  // and size are all set before its collider is registered.
  e.BeginBatch();
  GameObject& car = e.CreateObject("car");
  car.layer = 8;
  car.transform().localPosition = {0, 2, 0};
  // The car has a body but no collider of its own; the only shape that can touch the ground is the
  // child's.
  car.AddComponent<Rigidbody>();
  auto& carLog = car.AddComponent<ContactLog>();
  GameObject& shell = e.CreateObject("shell", &car.transform());
  shell.layer = 8;
  shell.transform().localPosition = {0, -0.5f, 0};
  auto& shellBox = shell.AddComponent<BoxCollider>();
  shellBox.size = {2, 0.5f, 4};
  auto& shellLog = shell.AddComponent<ContactLog>();
  e.EndBatch();
  Steps(e, 60);
  ASSERT_EQ(carLog.collisions.size(), 1u);
  // The object holding the touching collider hears of it as well as the one holding the body, once
  // each.
  ASSERT_EQ(shellLog.collisions.size(), 1u);
  EXPECT_EQ(carLog.collisions[0].collider, ground.GetComponent<BoxCollider>());
  // The shell's underside (0.25 below its centre) rests on the ground.
  EXPECT_NEAR(car.transform().position().y, 0.75f, 0.03f);
  EXPECT_EQ(shellBox.attachedRigidbody(), car.GetComponent<Rigidbody>());
}

TEST(CollisionEnter, CompoundReportsWhichOfItsCollidersTouched) {
  Engine e;
  GameObject& wall = AddBox(e, {.name = "wall", .position = {0, 0, 5}, .size = {10, 10, 1}, .layer = 15, .log = true});
  e.BeginBatch();
  GameObject& car = e.CreateObject("car");
  car.transform().localPosition = {0, 0, 0};
  auto& rb = car.AddComponent<Rigidbody>();
  rb.useGravity = false;
  auto& rear = car.AddComponent<BoxCollider>();
  rear.center = {0, 0, -1};
  auto& nose = car.AddComponent<BoxCollider>();
  // The nose's front face is at z 1 + 0.25 = 1.25 and the rear box's at -1 + 0.5 = -0.5, so the
  // nose has to reach the wall first.
  nose.center = {0, 0, 1};
  nose.size = {0.5f, 0.5f, 0.5f};
  e.EndBatch();
  rb.SetVelocity({0, 0, 3});
  Steps(e, 60);
  auto& log = wall.GetComponent<ContactLog>()->collisions;
  // Later contacts after the first hit are allowed; only the first entry is checked.
  ASSERT_GE(log.size(), 1u);
  EXPECT_EQ(log[0].collider, &nose);
  // The wall is 1 thick and centred at z 5, so its near face is at 4.5.
  EXPECT_NEAR(log[0].point.z, 4.5f, 0.05f);
}

// --- triggers -----------------------------------------------------------------------------

enum class Entry { DynamicMoving, KinematicPlaced, ChildColliderOfBody };

// The parameter picks how a collider gets into the volume: carried by a moving body, placed there
// while kinematic, or sitting on a child of the body.
class TriggerEnter : public ::testing::TestWithParam<Entry> {};

TEST_P(TriggerEnter, BothSidesHearOfItOnceAndNothingCollides) {
  Engine e;
  GameObject& finish = AddBox(e, {.name = "finish", .position = {5, 0, 0}, .size = {1, 4, 4}, .trigger = true, .log = true});
  e.BeginBatch();
  GameObject& car = e.CreateObject("car");
  car.layer = 8;
  auto& rb = car.AddComponent<Rigidbody>();
  rb.useGravity = false;
  // In the child case only the collider moves to the shell. The log stays on the car, so that case
  // also shows that the body's object hears of its child's trigger contact.
  GameObject* colliderObject = &car;
  if (GetParam() == Entry::ChildColliderOfBody) {
    colliderObject = &e.CreateObject("shell", &car.transform());
    colliderObject->layer = 8;
  }
  auto& box = colliderObject->AddComponent<BoxCollider>();
  auto& carLog = car.AddComponent<ContactLog>();
  e.EndBatch();
  if (GetParam() == Entry::KinematicPlaced) rb.SetKinematic(true);

  if (GetParam() == Entry::KinematicPlaced) {
    // Steps outside the volume first, so that the placement is a real entry and not a start inside
    // it.
    Steps(e, 5);
    car.transform().SetPosition({5, 0, 0}); // moved into the volume by game code
    Steps(e, 30);
  } else {
    rb.SetVelocity({10, 0, 0});
    // The volume spans x 4.5 to 5.5, so the unit box overlaps it from x 4 to 6 over several steps
    // and then leaves; still one enter is expected.
    Steps(e, 100);
    EXPECT_GT(rb.position().x, 9) << "a trigger does not stop the body";
  }
  auto& f = *finish.GetComponent<ContactLog>();
  ASSERT_EQ(f.triggers.size(), 1u);
  // The trigger is told of the collider that came in, not of the body, so in the child case this
  // is the shell's box.
  EXPECT_EQ(f.triggers[0], &box);
  EXPECT_EQ(f.triggers[0]->gameObject().layer, 8);
  ASSERT_EQ(carLog.triggers.size(), 1u);
  EXPECT_EQ(carLog.triggers[0], finish.GetComponent<BoxCollider>());
  EXPECT_TRUE(f.collisions.empty());
  EXPECT_TRUE(carLog.collisions.empty());
}

// gtest registers these runs under the name Entries/TriggerEnter, which lets the plain tests below
// share the suite name without a clash.
INSTANTIATE_TEST_SUITE_P(Entries, TriggerEnter,
                         ::testing::Values(Entry::DynamicMoving, Entry::KinematicPlaced, Entry::ChildColliderOfBody));

TEST(TriggerEnter, TriggerRidingABodyMeetsStaticColliders) {
  Engine e;
  GameObject& cone = AddBox(e, {.name = "cone", .position = {5, 0, 1.5f}, .size = {0.5f, 0.5f, 0.5f}, .layer = 15});
  e.BeginBatch();
  GameObject& car = e.CreateObject("car");
  auto& rb = car.AddComponent<Rigidbody>();
  rb.useGravity = false;
  car.AddComponent<BoxCollider>();
  GameObject& sensor = e.CreateObject("sensor", &car.transform());
  auto& zone = sensor.AddComponent<SphereCollider>();
  // The cone's near face is at z 1.25. The sphere reaches out to 2 and sweeps over it, while the
  // car's own box ends at z 0.5 and passes clear.
  zone.radius = 2;
  zone.isTrigger = true;
  auto& log = car.AddComponent<ContactLog>();
  e.EndBatch();
  rb.SetVelocity({10, 0, 0});
  Steps(e, 100);
  ASSERT_EQ(log.triggers.size(), 1u);
  EXPECT_EQ(log.triggers[0], cone.GetComponent<BoxCollider>());
  EXPECT_TRUE(log.collisions.empty()) << "the body itself passes 1.5 m from the cone";
  // A trigger contact must give no push, so the speed is unchanged.
  EXPECT_NEAR(rb.velocity().x, 10, 1e-4f);
}

TEST(TriggerEnter, StaticTriggerOverlappingStaticGroundReportsNothing) {
  Engine e;
  GameObject& ground = AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {20, 1, 20}, .log = true});
  // The zone spans y -2 to 2 and so cuts through the ground, but neither object has a body.
  GameObject& zone = AddBox(e, {.name = "zone", .position = {0, 0, 0}, .size = {4, 4, 4}, .trigger = true, .log = true});
  Steps(e, 20);
  EXPECT_TRUE(ground.GetComponent<ContactLog>()->triggers.empty());
  EXPECT_TRUE(zone.GetComponent<ContactLog>()->triggers.empty());
}

// --- layer matrix -------------------------------------------------------------------------

class LayerMatrix : public ::testing::TestWithParam<bool> {};

TEST_P(LayerMatrix, IgnoredLayersPassThroughEachOther) {
  const bool ignore = GetParam();
  Engine e;
  e.physics().IgnoreLayerCollision(8, 12, ignore);
  // Read with the layers swapped: the setting belongs to the pair, whatever the order of the
  // arguments.
  EXPECT_EQ(e.physics().GetIgnoreLayerCollision(12, 8), ignore);
  AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {20, 1, 20}, .layer = 12});
  GameObject& box = AddBox(e, {.position = {0, 1.5f, 0}, .layer = 8, .body = true, .log = true});
  Steps(e, 75);
  const float y = box.GetComponent<Rigidbody>()->position().y;
  if (ignore) {
    // The slab's underside is at -1, so a unit box is wholly through once its centre is below
    // -1.5.
    EXPECT_LT(y, -2);
    EXPECT_TRUE(box.GetComponent<ContactLog>()->collisions.empty());
  } else {
    EXPECT_NEAR(y, 0.5f, 0.03f);
    EXPECT_EQ(box.GetComponent<ContactLog>()->collisions.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Ignore, LayerMatrix, ::testing::Bool());

TEST(LayerMatrix, ChangingItLaterAffectsBodiesAlreadyInTheWorld) {
  Engine e;
  AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {20, 1, 20}, .layer = 12});
  GameObject& box = AddBox(e, {.position = {0, 0.5f, 0}, .layer = 8, .body = true});
  // The box starts resting on the ground, so the touch already exists when the matrix changes.
  Steps(e, 25);
  ASSERT_NEAR(box.transform().position().y, 0.5f, 0.03f);
  // Without the third argument the call turns collisions off for the pair.
  e.physics().IgnoreLayerCollision(12, 8);
  Steps(e, 50);
  EXPECT_LT(box.transform().position().y, -1);
  // Changing one pair leaves layer 8 colliding with itself.
  EXPECT_FALSE(e.physics().GetIgnoreLayerCollision(8, 8));
}

TEST(LayerMatrix, LayersOutsideTheRangeAreRefused) {
  Engine e;
  // One index just past the top of the range and one just below it; each call also names the valid
  // layer 3, whose own setting must stay as it was.
  e.physics().IgnoreLayerCollision(3, 32);
  e.physics().IgnoreLayerCollision(-1, 3);
  EXPECT_TRUE(e.log.ContainsSubstring("layers run from 0 to 31"));
  EXPECT_FALSE(e.physics().GetIgnoreLayerCollision(3, 3));
  // Asking about a layer out of range answers false.
  EXPECT_FALSE(e.physics().GetIgnoreLayerCollision(3, 32));
}

// --- callbacks that tear things down ------------------------------------------------------

enum class Wreck { DestroySelfNow, DestroySelfLater, DestroyOtherNow, DeactivateOther };

struct Wrecker : Component {
  Wreck action = Wreck::DestroySelfNow;
  int calls = 0;
  void OnCollisionEnter(const Collision& c) override {
    // Counted before the switch because DestroySelfNow tears down this very component; nothing of
    // its own is touched after the action.
    ++calls;
    switch (action) {
    case Wreck::DestroySelfNow: engine().DestroyImmediate(gameObject()); break;
    // Destroy waits until the end of the frame, so unlike DestroyImmediate it leaves the object in
    // place for the rest of the dispatch.
    case Wreck::DestroySelfLater: engine().Destroy(gameObject()); break;
    case Wreck::DestroyOtherNow: engine().DestroyImmediate(*c.gameObject); break;
    case Wreck::DeactivateOther: c.gameObject->SetActive(false); break;
    }
  }
};

class TearDownInCallback : public ::testing::TestWithParam<Wreck> {};

TEST_P(TearDownInCallback, DispatchCarriesOnSafely) {
  const Wreck action = GetParam();
  Engine e;
  // Both sides carry a wrecker and a log after it, so the dispatch still has work to do on
  // the torn-down side when the first callback returns.
  GameObject& ground = AddBox(e, {.name = "ground", .position = {0, -0.5f, 0}, .size = {20, 1, 20}});
  GameObject& box = AddBox(e, {.position = {0, 1, 0}, .body = true});
  // These references test false once their object is destroyed, so they can be asked afterwards
  // where the plain references could not.
  Ref<GameObject> groundRef = &ground, boxRef = &box;
  for (GameObject* o : {&box, &ground}) {
    o->AddComponent<Wrecker>().action = action;
    o->AddComponent<ContactLog>();
  }
  Steps(e, 60);
  switch (action) {
  case Wreck::DestroySelfNow:
  case Wreck::DestroySelfLater:
    // Whoever went first is gone, and with it the pair.
    EXPECT_TRUE(!boxRef || !groundRef);
    break;
  case Wreck::DestroyOtherNow:
    EXPECT_TRUE(!boxRef || !groundRef);
    // Destroying both would mean the callback also ran on the side already torn down, so exactly
    // one must be left.
    EXPECT_TRUE(boxRef || groundRef) << "the second side never heard of the contact";
    break;
  case Wreck::DeactivateOther:
    // Deactivated objects still exist, so the plain references may be used here.
    EXPECT_FALSE(ground.activeSelf() && box.activeSelf());
    break;
  }
  Steps(e, 30); // and the world steps on
  // The reference is tested first, since the box may be destroyed. A box still active has lost its
  // ground, and its centre, which would rest at 0.5, must have dropped below 0.
  if (boxRef && boxRef->activeInHierarchy()) {
    EXPECT_LT(boxRef->transform().position().y, 0) << "the ground has gone";
  }
}

INSTANTIATE_TEST_SUITE_P(Actions, TearDownInCallback,
                         ::testing::Values(Wreck::DestroySelfNow, Wreck::DestroySelfLater, Wreck::DestroyOtherNow,
                                           Wreck::DeactivateOther));

// --- scene loads -----------------------------------------------------------------------------

TEST(SceneLoads, ASurvivorKeepsItsCollidersAndItsMotionInTheNewScene) {
  Engine e;
  e.RegisterScene("Old", 0, [](Engine& en) {
    // Lies at z 28 to 32, well away from the crate, so nothing interrupts the fall before the
    // scene changes.
    AddBox(en, {.name = "oldGround", .position = {0, -0.5f, 30}, .size = {4, 1, 4}, .layer = 14});
  });
  e.RegisterScene("New", 1, [](Engine& en) {
    AddBox(en, {.name = "newGround", .position = {0, -10.5f, 0}, .size = {20, 1, 20}, .layer = 12});
  });
  e.LoadSceneNow("Old");
  GameObject& crate = AddBox(e, {.name = "crate", .position = {0, 5, 0}, .layer = 8, .body = true, .log = true});
  crate.DontDestroyOnLoad();
  auto& rb = *crate.GetComponent<Rigidbody>();
  Steps(e, 10); // falling
  // A copy taken before the load, to compare with the velocity the body has afterwards.
  const Vec3 falling = rb.velocity();
  ASSERT_LT(falling.y, -1.0f);

  e.LoadSceneNow("New");
  // The old ground must have left the world, or there would be three.
  EXPECT_EQ(e.physics().colliderCount(), 2) << "the crate's and the new ground's";
  EXPECT_EQ(e.physics().bodyCount(), 1);
  ExpectNear(rb.velocity(), falling, 1e-5f);
  RaycastHit hit;
  // The mask holds only the crate's layer, so the new ground cannot answer for it.
  EXPECT_TRUE(e.physics().Raycast({0, 20, 0}, {0, -1, 0}, 40, LayerBit(8), hit)) << "rays see the survivor";

  Steps(e, 150); // lands on the new ground and rests
  auto& log = crate.GetComponent<ContactLog>()->collisions;
  // One entry in all, from the new ground: the load itself adds no enter.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].layer, 12);
  // The new ground's top is at -10.5 + 0.5 = -10, and the crate's centre rests half a metre above
  // it.
  EXPECT_NEAR(rb.position().y, -9.5f, 0.05f);
}
