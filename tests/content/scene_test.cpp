// The car template's object structure and the test ground's named objects.
#include <algorithm>

#include <gtest/gtest.h>

#include "content/CarTemplate.h"
#include "content/ContentLibrary.h"
#include "content/Scenes.h"
#include "content/TestGround.h"
#include "driving/CameraShake.h"
#include "driving/CarController.h"
#include "driving/FollowCam.h"
#include "driving/VirtualButton.h"
#include "driving/VirtualWheel.h"
#include "engine/audio/EngineSound.h"
#include "engine/core/Effects.h"
#include "engine/physics/Physics.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplineProjector.h"
#include "events/EventManager.h"
#include "garage/CarParts.h"
#include "platform/SceneNames.h"

namespace cs {
namespace {

// Gives each test a new engine and the cars read from the data folder. Most tests loop over the
// cars, so an empty list would let them pass without checking anything; the fatal check in SetUp
// keeps the test body from running in that case.
class CarTemplateTest : public ::testing::Test {
protected:
  void SetUp() override {
    content.LoadCars(engine.log);
    ASSERT_FALSE(content.cars().empty());
  }
  Engine engine{7};
  ContentLibrary content{CS_DATA_DIR};
};

// Compares each built car with its own data file, so a new car is covered as soon as its file is
// loaded. The fatal checks guard pointers that the following lines dereference.
TEST_F(CarTemplateTest, EveryCarHasTheStructureTheDrivingModelExpects) {
  for (size_t i = 0; i < content.cars().size(); ++i) {
    const CarData& data = content.cars()[i];
    SCOPED_TRACE(data.file);
    GameObject& car = engine.Instantiate(content.CarTemplate(int(i), engine.log), {0, 5, 0}, Identity());
    EXPECT_EQ(car.name, "Car_" + std::to_string(i));
    EXPECT_EQ(car.layer, 8);
    EXPECT_EQ(car.tag, "Player");
    // The first child is what the chase camera follows.
    ASSERT_GE(car.transform().childCount(), 1);
    EXPECT_EQ(car.transform().GetChild(0)->gameObject().name, "CamTarget");

    auto* rb = car.GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FLOAT_EQ(rb->mass, data.body.mass);
    EXPECT_FLOAT_EQ(rb->drag, data.body.drag);
    // One box per collider in the data; the count alone is compared, not the sizes or places.
    EXPECT_EQ(car.GetComponents<BoxCollider>().size(), data.body.colliders.size());
    EXPECT_NE(car.GetComponent<EngineSound>(), nullptr);
    EXPECT_NE(car.GetComponent<SplineProjector>(), nullptr);

    auto* cc = car.GetComponent<CarController>();
    ASSERT_NE(cc, nullptr);
    // The test ground's car is expected to have this component enabled, so the switch happens
    // between building the template and the start of the scene.
    EXPECT_FALSE(cc->enabled()) << "a template's driving model waits for its track scene";
    EXPECT_FLOAT_EQ(cc->maxSpeed, data.tuning.maxSpeed);
    EXPECT_FLOAT_EQ(cc->rideHeight, data.tuning.rideHeight);
    EXPECT_FLOAT_EQ(cc->driftThreshold, data.tuning.driftThreshold);
    // Layers 12 and 13 are the track surface and the ground in the test ground. Walls (14), cones
    // (15) and the car's own layer (8) stay out of the mask.
    EXPECT_EQ(cc->myLayerMask, LayerBit(12) | LayerBit(13));

    // Four containers by name and index, each holding the wheel mesh at child 0 of child 0.
    for (int w = 0; w < 4; ++w) {
      Transform* c = cc->wheelContainers[size_t(w)];
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->gameObject().name, kWheelBaseNames[w]);
      // The containers hang directly on the car's root and not on the body, which is also what the
      // lookups by name after this loop rely on.
      EXPECT_EQ(c->parent(), &car.transform());
      ASSERT_NE(c->GetChild(0), nullptr);
      ASSERT_NE(c->GetChild(0)->GetChild(0), nullptr);
      // The path is container, then mount, then wheel model. The middle level is the mount that
      // CarParts lists in wheelVisuals, so removing it would break both users.
      auto* mr = c->GetChild(0)->GetChild(0)->gameObject().GetComponent<MeshRenderer>();
      ASSERT_NE(mr, nullptr);
      EXPECT_FALSE(mr->material.HasColor("_PriColor")) << "wheels are not painted";
      // Half the mesh's height is the wheel radius the suspension lifts the wheel by.
      EXPECT_NEAR(mr->mesh->bounds.size().y * 0.5f, data.wheels.radius, 1e-4f);
      EXPECT_EQ(c->localPosition, data.wheels.positions[size_t(w)]);
    }
    // The name lookup and the array must lead to the same objects: index 0 is FL and index 3 is
    // RR. Reordering the array alone would fail here.
    EXPECT_EQ(car.transform().Find("WheelBase_FL"), cc->wheelContainers[0]);
    EXPECT_EQ(car.transform().Find("WheelBase_RR"), cc->wheelContainers[3]);

    ASSERT_NE(cc->bodyAnchor, nullptr);
    EXPECT_EQ(cc->bodyAnchor->gameObject().name, "bodyAnchor");
    auto* body = cc->bodyAnchor->gameObject().GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->material.GetColor("_PriColor"), data.look.paint);

    // Effects and sounds wired to the driving model.
    EXPECT_GE(cc->smokeParticles.size(), 2u);
    EXPECT_GE(cc->tireParticles.size(), 2u);
    EXPECT_GE(cc->dirtParticles.size(), 2u);
    // One flame per exhaust listed in the data, so a car with no exhausts has an empty list.
    EXPECT_EQ(cc->flameParticles.size(), data.look.exhausts.size());
    ASSERT_TRUE(bool(cc->tireTrail));
    ASSERT_NE(cc->tireSource, nullptr);
    EXPECT_TRUE(cc->tireSource->loop);
    EXPECT_TRUE(cc->tireSource->isPlaying()) << "the squeal loop runs from creation";
    // Volume 0 is what keeps the running loop unheard on a car that has only just been created.
    EXPECT_FLOAT_EQ(cc->tireSource->volume(), 0);
    EXPECT_NE(cc->impactSource, nullptr);
    EXPECT_NE(cc->backfireSource, nullptr);
    EXPECT_NE(cc->bovSource, nullptr);
    EXPECT_EQ(cc->impacts.size(), data.sounds.impacts.size());
    EXPECT_EQ(cc->backfires.size(), data.sounds.backfires.size());
    // Each car is created at the same spot, so it is removed before the next one is built there.
    engine.DestroyImmediate(car);
  }
}

TEST_F(CarTemplateTest, EveryNamedClipIsSynthesised) {
  // A separate log, so the error check at the end sees only what making the clips reported and not
  // the messages from loading the cars.
  Log log;
  auto carClips = content.CarClips(log);
  auto all = content.Clips(log);
  for (const CarData& c : content.cars()) {
    // Gathers each clip name the car uses into one list: impacts, backfires, tyre squeal and
    // blow-off. A new kind of sound must be added here to be covered.
    std::vector<std::string> names = c.sounds.impacts;
    names.insert(names.end(), c.sounds.backfires.begin(), c.sounds.backfires.end());
    names.push_back(c.sounds.tireSqueal);
    names.push_back(c.sounds.blowOff);
    for (const std::string& n : names) {
      EXPECT_EQ(all->count(n), 1u) << c.file << " names clip " << n;
      // Fatal, because the lookup with at() on the next line needs the name to be present.
      ASSERT_EQ(carClips->count(n), 1u) << c.file << " names clip " << n;
      const auto& samples = carClips->at(n)->samples;
      // A single non-zero sample is enough to pass. A clip with no samples fails too, since any_of
      // is false for an empty range.
      EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float v) { return v != 0; }))
          << n << " is not the silent fallback";
    }
  }
  // Only errors fail the test; lines of other levels are let through.
  for (const LogLine& l : log.Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(CarTemplateTest, TheTrailTemplateBuildsATrail) {
  const CarData& data = content.cars()[0];
  GameObject& t = engine.Instantiate(MakeTrailTemplate(data.effects.trail));
  auto* trail = t.GetComponent<Trail>();
  ASSERT_NE(trail, nullptr);
  EXPECT_FLOAT_EQ(trail->width, data.effects.trail.width);
  EXPECT_FLOAT_EQ(trail->lifeAfterDetach, data.effects.trail.lifeAfterDetach);
}

TEST_F(CarTemplateTest, TwoCopiesPaintIndependently) {
  // Both copies come from one template object, so a material shared through the template would
  // show up as paint on the second car.
  Template tpl = content.CarTemplate(0, engine.log);
  GameObject& a = engine.Instantiate(tpl);
  GameObject& b = engine.Instantiate(tpl);
  auto* ra = a.GetComponent<CarController>()->bodyAnchor->gameObject().GetComponentInChildren<MeshRenderer>();
  auto* rb = b.GetComponent<CarController>()->bodyAnchor->gameObject().GetComponentInChildren<MeshRenderer>();
  // Paints the first copy before reading the second: the order is what reveals a shared material.
  ra->material.SetColor("_PriColor", Color{0, 1, 0, 1});
  EXPECT_EQ(rb->material.GetColor("_PriColor"), content.cars()[0].look.paint);
  EXPECT_EQ(ra->mesh, rb->mesh) << "copies share the mesh";
}


// The appearance's side of every car: renderers that take the paint, mounts that are empty
// as authored, and part models of every style in the same order on every car.
TEST_F(CarTemplateTest, EveryCarOffersItsPartsOnEmptyMounts) {
  // The clips are made once and handed to each car's template, as they do not depend on the car
  // being built.
  auto clips = content.CarClips(engine.log);
  for (const CarData& data : content.cars()) {
    SCOPED_TRACE(data.file);
    // None leaves the mounts bare, so the authored structure can be checked. The templates from
    // content.CarTemplate already carry one part per mount, as the next test expects.
    GameObject& car = engine.Instantiate(MakeCarTemplate(data, clips, CarLookFitting::None));
    auto* parts = car.GetComponent<CarParts>();
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->carIndex, data.index);
    EXPECT_EQ(parts->defaultColor, data.look.paint);
    auto* cc = car.GetComponent<CarController>();
    ASSERT_NE(parts->bodyRenderer, nullptr);
    // CarParts and the driving model must point at the same body renderer, or paint would go to a
    // different object from the one that rolls.
    EXPECT_EQ(parts->bodyRenderer, cc->bodyAnchor->gameObject().GetComponentInChildren<MeshRenderer>());
    EXPECT_EQ(parts->bodyRenderer->material.GetColor("_PriColor"), data.look.paint);

    ASSERT_EQ(parts->wheelVisuals.size(), 4u);
    for (int w = 0; w < 4; ++w) {
      Transform* mount = parts->wheelVisuals[size_t(w)];
      ASSERT_NE(mount, nullptr);
      EXPECT_EQ(mount, cc->wheelContainers[size_t(w)]->GetChild(0)) << "the wheel mount is child 0 of its container";
      EXPECT_EQ(mount->childCount(), 0) << "empty as authored";
    }
    ASSERT_NE(parts->hoodVisual, nullptr);
    ASSERT_NE(parts->spoilerVisual, nullptr);
    EXPECT_EQ(parts->hoodVisual->childCount(), 0);
    EXPECT_EQ(parts->spoilerVisual->childCount(), 0);
    EXPECT_EQ(parts->hoodVisual->parent(), &parts->bodyRenderer->transform()) << "the hood rolls with the body";
    EXPECT_EQ(parts->spoilerVisual->parent(), &parts->bodyRenderer->transform());

    // Lower bounds, so styles can be added without touching this test.
    EXPECT_GE(parts->wheelModels.size(), 5u);
    EXPECT_GE(parts->hoodModels.size(), 4u);
    EXPECT_GE(parts->spoilerModels.size(), 5u);
    // Names and models are parallel lists read with the same index, so their lengths must match.
    EXPECT_EQ(parts->wheelNames.size(), parts->wheelModels.size());
    EXPECT_EQ(parts->hoodNames.size(), parts->hoodModels.size());
    EXPECT_EQ(parts->spoilerNames.size(), parts->spoilerModels.size());
    // The default is an index into the car's own list, while the data's style indexes the shared
    // name table. Comparing names ties them together: if the data says style 2, the entry at
    // wheelStyleDef must be called kWheelStyleNames[2].
    EXPECT_EQ(parts->wheelNames[size_t(parts->wheelStyleDef)], kWheelStyleNames[data.styles.wheel]);
    EXPECT_EQ(parts->hoodNames[size_t(parts->hoodStyleDef)], kHoodStyleNames[data.styles.hood]);
    EXPECT_EQ(parts->spoilerNames[size_t(parts->spoilerStyleDef)], kSpoilerStyleNames[data.styles.spoiler]);
    engine.DestroyImmediate(car);
  }
}

TEST_F(CarTemplateTest, TheBuiltInLookFitsOnePaintedPartPerMount) {
  for (size_t i = 0; i < content.cars().size(); ++i) {
    const CarData& data = content.cars()[i];
    SCOPED_TRACE(data.file);
    GameObject& car = engine.Instantiate(content.CarTemplate(int(i), engine.log));
    auto* parts = car.GetComponent<CarParts>();
    ASSERT_NE(parts, nullptr);
    for (Transform* mount : parts->wheelVisuals) {
      // No child would mean the part was never fitted, and two would mean it was fitted on top of
      // another.
      ASSERT_EQ(mount->childCount(), 1);
      auto* r = mount->GetChild(0)->gameObject().GetComponent<MeshRenderer>();
      ASSERT_NE(r, nullptr);
      EXPECT_FALSE(r->material.HasColor("_PriColor")) << "wheels are not painted";
      // The fitted part must take the car's layer, 8, and not keep one of its own.
      EXPECT_EQ(mount->GetChild(0)->gameObject().layer, 8);
    }
    // Unlike the wheels, the hood and the spoiler take the body's paint, so both are checked for
    // the colour from the data.
    for (Transform* mount : {parts->hoodVisual, parts->spoilerVisual}) {
      ASSERT_EQ(mount->childCount(), 1);
      auto* r = mount->GetChild(0)->gameObject().GetComponent<MeshRenderer>();
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->material.GetColor("_PriColor"), data.look.paint);
      // Each part has its own material: painting it leaves the body as it is.
      r->material.SetColor("_PriColor", Color{0, 1, 0, 1});
      EXPECT_EQ(parts->bodyRenderer->material.GetColor("_PriColor"), data.look.paint);
    }
    engine.DestroyImmediate(car);
  }
}

TEST_F(CarTemplateTest, AStyleOutsideItsListFitsTheFirstAndSaysSo) {
  // Built without fitting, so the indices can be spoiled first and the look fitted afterwards by
  // the explicit call.
  GameObject& car = engine.Instantiate(MakeCarTemplate(content.cars()[0], content.CarClips(engine.log), CarLookFitting::None));
  auto* parts = car.GetComponent<CarParts>();
  ASSERT_NE(parts, nullptr);
  // One index past the end and one below zero, so both sides of the range check are exercised.
  parts->hoodStyleDef = 99;
  parts->wheelStyleDef = -1;
  FitBuiltInLook(engine, *parts);
  EXPECT_EQ(parts->hoodVisual->childCount(), 1);
  EXPECT_EQ(parts->wheelVisuals[0]->childCount(), 1);
  // The message must quote the number that was asked for, 99 or -1, and not the index fitted in
  // its place.
  EXPECT_TRUE(engine.log.ContainsSubstring("no hood style 99"));
  EXPECT_TRUE(engine.log.ContainsSubstring("no wheel style -1"));
}

class TestGroundTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterScenes(engine));
    engine.LoadSceneNow(scenes::kTestGround);
  }
  // The object of that name; fails the test when the scene lacks it.
  GameObject& Named(const char* name) {
    GameObject* o = engine.Find(name);
    if (!o) {
      ADD_FAILURE() << "no object named " << name;
      o = &engine.CreateObject(std::string("missing ") + name);
    }
    return *o;
  }
  Engine engine{11};
};

TEST_F(TestGroundTest, HoldsTheNamedObjectsOnTheirLayers) {
  EXPECT_EQ(engine.activeScene().name, "TestGround");
  for (const LogLine& l : engine.log.Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;

  // The numbers pair with the car's ray mask: 12 and 13 can be driven on, while walls and cones
  // lie on layers the mask leaves out.
  struct Case {
    const char* name;
    int layer;
  } cases[] = {{"TrackSurface", 12}, {"Ground", 13}, {"Wall_N", 14}, {"Wall_S", 14}, {"Wall_E", 14}, {"Wall_W", 14},
               {"Cone_0", 15}};
  for (const Case& c : cases) EXPECT_EQ(Named(c.name).layer, c.layer) << c.name;
  EXPECT_NE(Named("TrackSurface").GetComponent<MeshCollider>(), nullptr);
  EXPECT_NE(Named("Ground").GetComponent<BoxCollider>(), nullptr);
  EXPECT_NE(Named("Cone_0").GetComponent<Rigidbody>(), nullptr);

  auto* line = Named("DrivingLine").GetComponent<Spline>();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->closed);
  EXPECT_GT(line->Length(), 500.0f);
  // The result is not used: the call itself fails the test when the object is absent.
  Named("LineNode");
  EXPECT_NE(Named("BrakeBTN").GetComponent<VirtualButton>(), nullptr);
  EXPECT_NE(engine.FindObjectOfType<Light>(), nullptr);
  EXPECT_NE(engine.FindObjectOfType<EventManager>(), nullptr);

  // The wheel: background with VirtualWheel, the turning picture as its first child.
  auto* wheel = engine.FindObjectOfType<VirtualWheel>();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->bgImg, wheel->GetComponent<Image>());
  ASSERT_NE(wheel->wheelImg, nullptr);
  EXPECT_EQ(&wheel->wheelImg->transform(), wheel->transform().GetChild(0));
  auto* canvas = engine.FindObjectOfType<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->referenceResolution, Vec2(1920, 1080));

  // Wheel at the bottom left, brake at the bottom right of the screen.
  Vec2 w[4], b[4];
  // Corner 0 is the bottom left and corner 2 the top right, with y growing upwards. On a screen of
  // 1920 by 1080 the wheel's right edge must be left of 960, the brake's left edge right of 960,
  // and both tops below 648.
  wheel->GetComponent<RectTransform>()->GetScreenCorners(w);
  Named("BrakeBTN").GetComponent<RectTransform>()->GetScreenCorners(b);
  float sw = float(engine.screen.width), sh = float(engine.screen.height);
  EXPECT_LT(w[2].x, sw * 0.5f);
  EXPECT_LT(w[2].y, sh * 0.6f);
  EXPECT_GT(b[0].x, sw * 0.5f);
  EXPECT_LT(b[2].y, sh * 0.6f);
}

TEST_F(TestGroundTest, TheCarStandsAtTheStartReadyToDrive) {
  GameObject* player = engine.FindWithTag("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->layer, 8);
  auto* cc = player->GetComponent<CarController>();
  ASSERT_NE(cc, nullptr);
  // The template has this switched off, so this shows that loading the track scene turned it on.
  EXPECT_TRUE(cc->enabled());

  auto* follow = engine.FindObjectOfType<FollowCam>();
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->target, player->transform().GetChild(0));
  // The camera looks towards +z, pitched down, with no roll or yaw.
  Vec3 fwd = follow->transform().forward();
  // A pitch of 45 degrees gives a forward of about (0, -0.71, 0.71), well inside both limits; a
  // level or a straight-down view fails one of them.
  EXPECT_GT(fwd.z, 0.3f);
  EXPECT_LT(fwd.y, -0.3f);
  EXPECT_NEAR(fwd.x, 0, 1e-5f);
  auto* shake = engine.FindObjectOfType<CameraShake>();
  ASSERT_NE(shake, nullptr);
  // As a child of the rig, the camera can be shaken locally without changing the position that the
  // following works from.
  EXPECT_EQ(shake->transform().parent(), &follow->transform()) << "the shake sits under the rig";
  EXPECT_NE(shake->GetComponent<Camera>(), nullptr);

  // The wheel names the start heading, so the car does not turn on the spot.
  Transform& start = Named("StartPoint").transform();
  float startYaw = EulerAngles(start.rotation()).y;
  auto* wheel = engine.FindObjectOfType<VirtualWheel>();
  // The wheel turns the opposite way to the heading, so a start yaw of 90 needs a wheel rotation
  // of -90. DeltaAngle compares around the circle, so 270 would match as well.
  EXPECT_NEAR(DeltaAngle(wheel->Rotation(), -startYaw), 0, 1e-3f);
  EXPECT_NEAR(glm::length(player->transform().position() - start.position()), 0, 1e-4f);

  // After the countdown the run is live and the car drives off along the start heading.
  engine.RunSeconds(5.5f);
  auto* run = engine.FindObjectOfType<EventManager>();
  EXPECT_TRUE(run->eventStarted);
  auto* rb = player->GetComponent<Rigidbody>();
  // A kinematic body would not be moved by forces, so it must be released by the time the run is
  // live.
  EXPECT_FALSE(rb->isKinematic());
  // The dot product keeps only the speed along the start heading: sliding sideways adds nothing
  // and rolling backwards counts as negative.
  EXPECT_GT(glm::dot(rb->velocity(), start.forward()), 10.0f);
  EXPECT_TRUE(cc->onTrack);
  // An up vector with y of 0.98 leans about 11.5 degrees, so the car may tilt less than that.
  EXPECT_GT(player->transform().up().y, 0.98f) << "level on its four rays";
}

} // namespace
} // namespace cs
