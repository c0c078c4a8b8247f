// Cones stand frozen until a car comes near, get knocked away, and freeze again at rest.
#include <gtest/gtest.h>

#include "driving/KnockableProp.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

namespace cs {
namespace {

struct PropScene {
  Engine engine{5};
  KnockableProp* prop = nullptr;
  GameObject* cone = nullptr;

  PropScene() {
    GameObject& ground = engine.CreateObject("Ground");
    ground.layer = 13;
    auto& gc = ground.AddComponent<BoxCollider>();
    gc.size = {200, 2, 200};
    gc.center = {0, -1, 0};

    cone = &engine.CreateObject("Cone");
    cone->layer = 15;
    cone->transform().localPosition = {0, 0, 0};
    auto& body = cone->AddComponent<Rigidbody>();
    body.mass = 3;
    auto& bc = cone->AddComponent<BoxCollider>();
    bc.size = {0.45f, 0.75f, 0.45f};
    bc.center = {0, 0.375f, 0};
    prop = &cone->AddComponent<KnockableProp>();

    GameObject& zone = engine.CreateObject("Zone");
    zone.layer = 15;
    auto& tc = zone.AddComponent<BoxCollider>();
    tc.isTrigger = true;
    tc.size = {3.5f, 2, 3.5f};
    tc.center = {0, 1, 0};
    zone.AddComponent<PropWaker>().prop = prop;
  }

  // A heavy box sliding along +z at the cone's height, on the given layer.
  Rigidbody& Slider(int layer, float x) {
    GameObject& car = engine.CreateObject("Slider");
    car.layer = layer;
    car.transform().localPosition = {x, 0.6f, -12};
    auto& rb = car.AddComponent<Rigidbody>();
    rb.mass = 1000;
    rb.useGravity = false;
    rb.freezeRotation = true;
    car.AddComponent<BoxCollider>().size = {1.8f, 1, 4};
    engine.RunFrames(1);
    rb.SetVelocity({0, 0, 20});
    return rb;
  }
};

TEST(KnockableProp, StandsFrozenUntilACarComesNear) {
  PropScene s;
  s.cone->transform().localPosition = {0, 0.3f, 0}; // a little above the ground: a live body would drop
  s.engine.RunSeconds(1);
  EXPECT_FALSE(s.prop->awake);
  EXPECT_NEAR(s.cone->transform().position().y, 0.3f, 1e-5f) << "frozen: its collider is a static one";
}

TEST(KnockableProp, ACarKnocksItAwayAndItFreezesAgainAtRest) {
  PropScene s;
  Rigidbody& car = s.Slider(8, 0);
  s.engine.RunSeconds(1.0f);
  s.engine.Destroy(car.gameObject()); // gone, so it does not push the cone on forever
  EXPECT_EQ(s.prop->wakes, 1);
  Vec3 p = s.cone->transform().position();
  EXPECT_GT(glm::length(Vec3(p.x, 0, p.z)), 1.0f) << "knocked away";
  s.engine.RunSeconds(8);
  EXPECT_FALSE(s.prop->awake) << "still again, so frozen again";
  Vec3 rest = s.cone->transform().position();
  s.engine.RunSeconds(1);
  EXPECT_EQ(s.cone->transform().position(), rest);
}

TEST(KnockableProp, OnlyThePlayersLayerWakesIt) {
  PropScene s;
  s.Slider(14, 6); // passes beside it, through the zone, on another layer
  s.engine.RunSeconds(1.5f);
  EXPECT_EQ(s.prop->wakes, 0);
  EXPECT_FALSE(s.prop->awake);
}

} // namespace
} // namespace cs
