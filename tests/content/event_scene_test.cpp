// The Oval's event scenes as the builder makes them from data: the run's wiring, the named
// objects on their layers, the first state of the track screen, the track's geometry, the
// finish gate, the data files' refusals, and the way between the menu and the events.
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/ContentLibrary.h"
#include "content/EventScene.h"
#include "engine/spline/Spline.h"
#include "events/FinishGate.h"
#include "driving/KnockableProp.h"
#include "content/MenuScene.h"
#include "events/EventSelector.h"
#include "content/Scenes.h"
#include "content/TestGround.h"
#include "content/bots/EventRun.h"
#include "driving/CarController.h"
#include "driving/FollowCam.h"
#include "driving/VirtualButton.h"
#include "driving/VirtualWheel.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/UiTheme.h"
#include "events/EndTrigger.h"
#include "events/EventManager.h"
#include "frontend/MenuManager.h"
#include "events/LineManager.h"
#include "frontend/MusicManager.h"
#include "platform/Layers.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "support/TempDir.h"

namespace cs {
namespace {

// Loads event scenes through the game's own registration and checks the objects, numbers and
// geometry built from the data files. Most tests go through Game, which pairs an engine with an
// in-memory store; they find objects by name and compare them with a track layout and event set
// read afresh from the same JSON. Tap presses buttons the way a finger does, over two frames. The
// refusal tests spoil one thing at a time in a good file, and the registration tests point an
// engine at a temporary folder of damaged or renamed files.
const char* const kEvents[] = {"TheOval_Event_1", "TheOval_Event_2", "TheOval_Event_3", "TheOval_Event_4",
                               "TheOval_Event_5"};

// Reads the whole file as text. A file that cannot be opened gives an empty string and no error,
// which then fails where the text is parsed as JSON.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One engine with the game's scenes registered and an in-memory store.
struct Game {
  Engine e{3};
  MemoryStore store;
  // The store is set before the first scene loads, so medals, coins and the other saved values a
  // scene reads or writes stay in memory and start out empty for each Game.
  Game() {
    ServicesOf(e).SetStore(store);
    EXPECT_TRUE(RegisterScenes(e));
  }
  void Load(const std::string& scene) { e.LoadSceneNow(scene); }
  // Looks the manager up on each call, because a scene load replaces it. A reference taken before
  // a load or a restart must not be used after it; call this again instead.
  EventManager& Run() {
    EventManager* em = e.FindObjectOfType<EventManager>();
    EXPECT_NE(em, nullptr);
    return *em;
  }
  // A finger down on an object's middle in one frame and up in the next.
  void Tap(const std::string& name) {
    // A failed assertion here leaves Tap alone; the calling test goes on, with the failure
    // recorded under the button's name.
    GameObject* o = e.Find(name);
    ASSERT_NE(o, nullptr) << name;
    Vec2 c[4];
    o->GetComponent<RectTransform>()->GetScreenCorners(c);
    // The mean of the four corners is the middle of the rectangle, even if it is turned.
    Vec2 mid = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    // Down and up carry the same pointer number, 7, so they count as one finger. The frame between
    // them lets the press be handled before the release arrives.
    e.input.PushPointer({7, PointerPhase::Down, mid});
    e.Frame(1.0f / 60);
    e.input.PushPointer({7, PointerPhase::Up, mid});
    e.Frame(1.0f / 60);
  }
};

// Measures in the ground plane only: the difference in height between the point and the curve is
// dropped.
float DistanceToLine(const Spline& s, Vec3 p) {
  Vec3 q = s.Project(p).point;
  return glm::length(Vec3(p.x - q.x, 0, p.z - q.z));
}

// Reads the layout straight from the file, apart from any engine, so it is an independent measure
// for what a scene built from the same file.
TrackLayout OvalLayout() {
  TrackLayout t;
  std::string error;
  EXPECT_TRUE(LoadTrackLayout(std::string(CS_DATA_DIR) + "/tracks/TheOval.json", t, error)) << error;
  return t;
}

// A refused file is recorded as a failure here, but the set is still returned; tests that index
// into the events check the count or the pointer they found first.
EventSet OvalEvents() {
  EventSet s;
  std::string error;
  EXPECT_TRUE(LoadEventSet(std::string(CS_DATA_DIR) + "/events/TheOval.json", s, error)) << error;
  return s;
}

// --- one scene per event ------------------------------------------------------------------

class EventSceneTest : public ::testing::TestWithParam<const char*> {
protected:
  // The fixture is made anew for each test and each event, so no test sees a scene, store or clock
  // that another one has changed.
  void SetUp() override { game.Load(GetParam()); }
  Game game;
};

INSTANTIATE_TEST_SUITE_P(TheOval, EventSceneTest, ::testing::ValuesIn(kEvents));

TEST_P(EventSceneTest, EveryFieldOfTheRunIsWired) {
  EventManager& em = game.Run();
  // Set at creation from the spawned car.
  EXPECT_NE(em.playerRb, nullptr);
  ASSERT_NE(em.carController, nullptr);
  EXPECT_TRUE(em.carController->enabled());
  ASSERT_NE(em.followCam, nullptr);
  EXPECT_EQ(em.followCam->target, em.carController->transform().GetChild(0)) << "the chase camera follows the car's first child";
  // A second library reads the cars from disk, so the number of templates is compared with the
  // data and not with the run's own source.
  ContentLibrary library(CS_DATA_DIR);
  ASSERT_TRUE(library.LoadCars(game.e.log));
  EXPECT_EQ(em.carModels.size(), library.cars().size()) << "one template per car, in the garage's order";

  // Pairs each reference with its name as plain addresses, so one loop can check pointers of many
  // types and a failure names the field. Shared clips are unwrapped with get() to fit the same
  // table.
  const std::pair<const char*, const void*> refs[] = {
      {"trackCamera", em.trackCamera},     {"gameCamera", em.gameCamera},       {"startPos", em.startPos},
      {"lineManager", em.lineManager},     {"startPanel", em.startPanel},       {"endPanel", em.endPanel},
      {"pausePanel", em.pausePanel},       {"doubleCoinsButton", em.doubleCoinsButton},
      {"replayButton", em.replayButton},   {"readyText", em.readyText},         {"goText", em.goText},
      {"finishText", em.finishText},       {"coinsEarnedText", em.coinsEarnedText},
      {"coinBalanceText", em.coinBalanceText}, {"incompleteText", em.incompleteText},
      {"bronzeText", em.bronzeText},       {"silverText", em.silverText},       {"goldText", em.goldText},
      {"platinumText", em.platinumText},   {"medalImage", em.medalImage},       {"wheelImage", em.wheelImage},
      {"brakeImage", em.brakeImage},       {"pauseImage", em.pauseImage},       {"masterMixer", em.masterMixer},
      {"myAudio", em.myAudio},             {"confirm", em.confirm.get()},       {"menuForward", em.menuForward.get()},
      {"menuBack", em.menuBack.get()},
  };
  for (auto [name, p] : refs) EXPECT_NE(p, nullptr) << name;
  for (const auto* stars : {&em.angleStars, &em.lineStars, &em.speedStars, &em.styleStars})
    for (Image* img : *stars) {
      ASSERT_NE(img, nullptr);
      EXPECT_EQ(img->color, theme::kUnearnedStar) << "unearned stars keep their grey";
    }
  // Every star image is its own picture, so tinting one never tints another.
  std::set<const Image*> distinct;
  for (const auto* stars : {&em.angleStars, &em.lineStars, &em.speedStars, &em.styleStars})
    for (Image* img : *stars) distinct.insert(img);
  // Four ratings with three stars each give 4 x 3 = 12. An image wired into two places would be
  // counted once and bring the number down.
  EXPECT_EQ(distinct.size(), 12u);
  EXPECT_EQ(em.musicManager, nullptr) << "no menu ran before this scene";
  EXPECT_EQ(em.wheelImage->transform().parent()->gameObject().GetComponent<VirtualWheel>()->wheelImg, em.wheelImage)
      << "the turning picture is the wheel's first child";
  EXPECT_FALSE(em.tutorial);
}

TEST_P(EventSceneTest, TheRunCarriesTheEventsNumbers) {
  EventManager& em = game.Run();
  EventSet set = OvalEvents();
  // Points into the set above, which therefore has to stay alive and unchanged until the end of
  // the test.
  const EventData* ev = nullptr;
  for (const EventData& d : set.events)
    if (d.scene == GetParam()) ev = &d;
  ASSERT_NE(ev, nullptr);
  // A sample of the three steps from each rating is compared, not all of them: one and three here,
  // two for line and style.
  EXPECT_EQ(em.angleTarget1, ev->angle.one);
  EXPECT_EQ(em.angleTarget3, ev->angle.three);
  EXPECT_EQ(em.lineTarget2, ev->line.two);
  EXPECT_EQ(em.speedTarget1, ev->speed.one);
  EXPECT_EQ(em.speedTarget3, ev->speed.three);
  EXPECT_EQ(em.styleTarget2, ev->style.two);
  EXPECT_EQ(em.platinum, ev->platinum);
  EXPECT_EQ(em.bronze, ev->bronze);
  EXPECT_EQ(em.goldCoins, ev->goldCoins);
  EXPECT_EQ(em.bronzeCoins, ev->bronzeCoins);
  EXPECT_EQ(em.silverColor, ev->silverColor);
  EXPECT_EQ(game.e.activeScene().buildIndex, EventBuildIndex(GetParam()));
  // Number and build index agree on this track only because it comes first after the menu;
  // Monument_Event_1 is also number 1 but has build index 6.
  EXPECT_EQ(game.e.activeScene().buildIndex, ev->number) << "TheOval's events follow the menu at 1..5";
  std::string title = ev->title;
  // The character is widened as an unsigned char because toupper is undefined for negative values,
  // which a plain char can hold for letters outside ASCII.
  for (char& ch : title) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(game.e.Find("EventTitle")->GetComponent<Text>()->text, title);
}

TEST_P(EventSceneTest, NamedObjectsSitOnTheirLayers) {
  Engine& e = game.e;
  struct Expect {
    const char* name;
    int layer;
    std::function<bool(const GameObject&)> has;
    const char* what;
  };
  // A layer of -1 means that the layer is not checked for that object. The function tests for the
  // components, and the last text only words the failure.
  const Expect cases[] = {
      {"TrackSurface", 12, [](const GameObject& o) { return o.GetComponent<MeshCollider>() && o.GetComponent<MeshRenderer>(); }, "mesh collider and renderer"},
      {"Ground", 13, [](const GameObject& o) { return o.GetComponent<BoxCollider>() != nullptr; }, "box collider"},
      {"Barrier_0", 14, [](const GameObject& o) { return o.GetComponent<BoxCollider>() != nullptr; }, "box collider"},
      {"Wall_N", 14, [](const GameObject& o) { return o.GetComponent<BoxCollider>() != nullptr; }, "box collider"},
      {"Cone_0", 15, [](const GameObject& o) { return o.GetComponent<Rigidbody>() && o.GetComponent<BoxCollider>(); }, "body and collider"},
      {"DrivingLine", -1, [](const GameObject& o) { return o.GetComponent<Spline>() != nullptr; }, "spline"},
      {"LineNode", -1, [](const GameObject& o) { return o.GetComponent<LineManager>() != nullptr; }, "line manager"},
      {"BrakeBTN", -1, [](const GameObject& o) { return o.GetComponent<VirtualButton>() && o.GetComponent<Image>(); }, "virtual button"},
      {"SteeringWheel", -1, [](const GameObject& o) { return o.GetComponent<VirtualWheel>() && o.GetComponent<Image>(); }, "virtual wheel"},
      {"FinishLine", layers::kFinish, [](const GameObject& o) {
         auto* box = o.GetComponent<BoxCollider>();
         return box && box->isTrigger && o.GetComponent<EndTrigger>() && o.GetComponent<FinishGate>();
       }, "trigger, end trigger and gate"},
      {"StartPos", -1, [](const GameObject&) { return true; }, ""},
      {"TrackCamera", -1, [](const GameObject& o) { return o.GetComponent<Camera>() != nullptr; }, "camera"},
      {"Directional Light", -1, [](const GameObject& o) { return o.GetComponent<Light>() != nullptr; }, "light"},
  };
  for (const Expect& c : cases) {
    GameObject* o = e.Find(c.name);
    ASSERT_NE(o, nullptr) << c.name;
    if (c.layer >= 0) {
      EXPECT_EQ(o->layer, c.layer) << c.name;
    }
    EXPECT_TRUE(c.has(*o)) << c.name << " needs its " << c.what;
  }
  // The finish volume must stay out of the suspension rays' layers and the obstacle layers.
  LayerMask rays = LayerBit(12) | LayerBit(13) | LayerBit(14) | LayerBit(15) | LayerBit(8);
  // Each layer is one bit, so a result of zero proves that the finish layer is none of 8 and 12 to
  // 15. A finish volume on one of them could be taken for road or an obstacle.
  EXPECT_EQ(LayerBit(layers::kFinish) & rays, 0u);
  // The car's projector keeps the line node on the racing line.
  e.RunFrames(1);
  EXPECT_EQ(game.Run().lineManager->gameObject().name, "LineNode");
  EXPECT_EQ(game.Run().carController->drivingLine.get(), e.Find("DrivingLine")->GetComponent<Spline>());
}

TEST_P(EventSceneTest, StartsAsTheFirstStateOfTheRunShows) {
  EventManager& em = game.Run();
  EXPECT_TRUE(em.startPanel->activeInHierarchy());
  EXPECT_TRUE(em.trackCamera->isActiveAndEnabled());
  EXPECT_FALSE(em.gameCamera->enabled());
  for (const Component* c : {static_cast<const Component*>(em.readyText), static_cast<const Component*>(em.goText),
                             static_cast<const Component*>(em.finishText), static_cast<const Component*>(em.incompleteText),
                             static_cast<const Component*>(em.bronzeText), static_cast<const Component*>(em.silverText),
                             static_cast<const Component*>(em.goldText), static_cast<const Component*>(em.platinumText)})
    EXPECT_FALSE(c->gameObject().activeSelf()) << c->gameObject().name;
  for (const GameObject* o : {em.pausePanel, em.endPanel, em.doubleCoinsButton, em.replayButton})
    EXPECT_FALSE(o->activeSelf()) << o->name;
  for (const Image* img : {em.wheelImage, em.brakeImage, em.pauseImage}) EXPECT_FALSE(img->enabled()) << img->gameObject().name;
  EXPECT_FALSE(em.eventStarted);
  // The captions and buttons read as the player sees them.
  EXPECT_EQ(em.readyText->text, "READY");
  EXPECT_EQ(em.goText->text, "GO!");
  EXPECT_EQ(em.finishText->text, "FINISH");
  const std::pair<const Text*, const char*> tiers[] = {{em.incompleteText, "INCOMPLETE"}, {em.bronzeText, "BRONZE"},
                                                        {em.silverText, "SILVER"},         {em.goldText, "GOLD"},
                                                        {em.platinumText, "PLATINUM"}};
  for (auto [t, word] : tiers) EXPECT_EQ(t->text, word);
  for (const char* label : {"AngleLabel", "LineLabel", "SpeedLabel", "StyleLabel"})
    ASSERT_NE(em.endPanel->transform().Find(label), nullptr) << label;
  EXPECT_EQ(game.e.Find("BeginBTN_Text")->GetComponent<Text>()->text, "BEGIN");
  // The start panel leaves the wheel and the brake free for the fingers.
  Vec2 panel[4], wheel[4], brake[4];
  em.startPanel->GetComponent<RectTransform>()->GetScreenCorners(panel);
  game.e.Find("SteeringWheel")->GetComponent<RectTransform>()->GetScreenCorners(wheel);
  game.e.Find("BrakeBTN")->GetComponent<RectTransform>()->GetScreenCorners(brake);
  // Corner 0 is used as the lower left and corner 2 as the upper right: the panel's left edge must
  // lie to the right of the wheel's right edge.
  EXPECT_GT(panel[0].x, wheel[2].x);
  // Either is enough to keep the brake free: the panel ends to the left of it, or the panel's
  // bottom edge lies above its top.
  EXPECT_TRUE(panel[2].x < brake[0].x || panel[0].y > brake[2].y);
}

TEST_P(EventSceneTest, TheCarStartsOnTheRoadFacingTheWayTheEventIsDriven) {
  EventManager& em = game.Run();
  game.e.RunSeconds(0.5f);
  Vec3 p = em.playerRb->position();
  RaycastHit hit;
  // The ray starts 2 units above the car and looks down through road and ground alike, so the
  // first surface met decides. A start beside the track would hit layer 13 and fail below.
  ASSERT_TRUE(game.e.physics().Raycast(p + Vec3(0, 2, 0), Vec3(0, -1, 0), 10, LayerBit(12) | LayerBit(13), hit));
  EXPECT_EQ(hit.layer, 12) << "the start lies on the track surface";
  const Spline& centre = *game.e.Find("CentreLine")->GetComponent<Spline>();
  const Spline& racing = *game.e.Find("DrivingLine")->GetComponent<Spline>();
  Vec3 heading = em.startPos->forward();
  FinishGate* gate = game.e.FindObjectOfType<FinishGate>();
  ASSERT_NE(gate, nullptr);
  // The dot product of two unit directions is the cosine of the angle between them: near +1 the
  // car faces along the centre line, near -1 against it. The tolerance of 0.05 allows about 18
  // degrees.
  float along = glm::dot(heading, centre.Project(p).tangent);
  EXPECT_NEAR(along, gate->direction, 0.05f) << "+1 along the centre line's points, -1 against them";
  // The racing line is compared without the gate's sign, since its points must run in the driving
  // direction even for an event driven against the centre line.
  EXPECT_GT(glm::dot(heading, racing.Project(p).tangent), 0.95f) << "the racing line runs the way the event is driven";
  // The car settled on its springs, upright, and is held until BEGIN.
  EXPECT_GT(em.carController->transform().up().y, 0.99f);
  EXPECT_TRUE(em.playerRb->isKinematic());
  EXPECT_FALSE(gate->armed) << "the finish is closed at the start";
  EXPECT_GT(gate->Remaining(), 200.0f);
}

// --- the track ----------------------------------------------------------------------------

TEST(OvalTrack, TheRacingLineRunsWideOnTheStraightsAndClipsTheApexes) {
  Game game;
  game.Load("TheOval_Event_1");
  TrackLayout t = OvalLayout();
  const Spline& centre = *game.e.Find("CentreLine")->GetComponent<Spline>();
  const Spline& racing = *game.e.Find("DrivingLine")->GetComponent<Spline>();
  const float half = t.width * 0.5f;
  EXPECT_GE(t.width, 14.0f);
  EXPECT_LE(t.width, 18.0f);
  // Everywhere on the road, at least a car's width from either edge.
  for (int i = 0; i < 400; ++i) {
    // The positions run from 0 to 0.9975 of the loop; 1 is left out because it would be the
    // starting point again.
    Vec3 p = racing.Evaluate(float(i) / 400);
    // With the width held between 14 and 18 above, the line may stray from the centre by 5 to 7
    // units at most.
    EXPECT_LE(DistanceToLine(centre, p), half - 2.0f) << "racing line point " << i;
  }
  // Signed offset from the centre line, positive towards the loop's outside.
  Vec3 mid = (t.centre[0] + t.centre[t.centre.size() / 2]) * 0.5f;
  // Takes the nearest point of the centre line, the flat direction from the loop's middle to it,
  // and how far p lies along that direction. A point 3 units nearer to the middle than the centre
  // line gives -3. The sign only makes sense on a loop that surrounds its middle, as this one
  // does.
  auto outward = [&](Vec3 p) {
    SplineSample s = centre.Project(p);
    Vec3 away = s.point - mid;
    away.y = 0;
    float side = glm::dot(p - s.point, glm::normalize(away));
    return side;
  };
  // The middle of each straight (x far out, z near 0) and the middle of each bend (z far out).
  float straights = 0, apexes = 0;
  for (int i = 0; i < 400; ++i) {
    Vec3 p = racing.Evaluate(float(i) / 400);
    Vec3 c = centre.Project(p).point;
    // The band is picked by the centre line's point, not the racing line's, so how wide the car
    // runs does not change which samples count as a straight.
    if (std::abs(c.z - mid.z) < 10) {
      straights = std::max(straights, outward(p));
      EXPECT_GT(outward(p), 1.0f) << "wide along the straights, at " << i;
    }
    // Three units either side of the middle in x picks out the tops of the two bends, where the
    // line should be at its innermost.
    if (std::abs(c.x - mid.x) < 3) {
      apexes = std::min(apexes, outward(p));
      EXPECT_LT(outward(p), -3.0f) << "inside at the apex, at " << i;
    }
  }
  // Both extremes start at 0, so these two checks also fail when no sample fell into a band and
  // the loops above tested nothing.
  EXPECT_GT(straights, 1.0f);
  EXPECT_LT(apexes, -3.0f);
}

// Every event's start view (the track camera behind the start panel) shows the car: in front
// of the camera, inside its field of view, and in the lower part of the picture, clear of the
// panel in the middle. A track whose middle lies far ahead of the start once put the camera
// past the car.
TEST(StartView, EveryEventShowsTheCarBelowTheStartPanel) {
  Game game;
  // One engine loads the events in turn, so the view is also checked after other tracks have been
  // loaded before it.
  for (std::string_view name : keys::kEventKeys) {
    game.Load(std::string(name));
    GameObject* cam = game.e.Find("TrackCamera");
    GameObject* start = game.e.Find("StartPos");
    ASSERT_TRUE(cam && start) << name;
    const float fov = cam->GetComponent<Camera>()->fieldOfView;
    // Turning the offset back by the camera's rotation gives camera space: z ahead, x to the
    // right, y up.
    Vec3 d = glm::inverse(cam->transform().rotation()) * (start->transform().position() - cam->transform().position());
    ASSERT_GT(d.z, 1.0f) << name << ": the car is behind the start view";
    const float halfTan = std::tan(fov * 0.5f * kDeg2Rad);
    // The aspect ratio is left out, so on a screen wider than it is tall this asks for more than
    // being just inside the side edge.
    EXPECT_LT(std::abs(d.x / d.z), halfTan) << name << ": the car is off the side of the start view";
    // Dividing by the distance and the half angle's tangent gives a share of half the picture.
    // With a 60 degree view the tangent is about 0.58, so a car 2 units below the axis and 10
    // ahead lands at 0.2 / 0.58, about 0.35, which passes.
    const float below = -d.y / d.z / halfTan; // 0 at the middle, 1 at the bottom edge
    EXPECT_GT(below, 0.2f) << name << ": the car hides behind the start panel";
    EXPECT_LT(below, 0.95f) << name << ": the car is off the bottom of the start view";
  }
}

TEST(OvalTrack, BarriersAndConesStayOutsideTheRoad) {
  Game game;
  game.Load("TheOval_Event_3");
  TrackLayout t = OvalLayout();
  const Spline& centre = *game.e.Find("CentreLine")->GetComponent<Spline>();
  const float half = t.width * 0.5f;
  int barriers = 0, cones = 0;
  for (GameObject* o : game.e.objects()) {
    // The underscore matters: the drawn mesh is an object named plain Barrier, while the numbered
    // ones carry the boxes.
    if (o->name.rfind("Barrier_", 0) == 0) {
      ++barriers;
      auto* box = o->GetComponent<BoxCollider>();
      ASSERT_NE(box, nullptr);
      // Both ends of the box lie beyond the edge, inside the boundary walls.
      for (float end : {-0.5f, 0.5f}) {
        // The box's length runs along its own z axis, so half the size each way gives its two
        // ends, and the object's transform takes them to the world.
        Vec3 p = o->transform().TransformPoint(Vec3(0, 0, box->size.z * end));
        float d = DistanceToLine(centre, p);
        // Lower and upper bound make a belt: at least half the run-off away from the road's edge,
        // and no more than 3 units past the whole run-off.
        EXPECT_GT(d, half + t.runOff * 0.5f) << o->name;
        EXPECT_LT(d, half + t.runOff + 3) << o->name;
      }
    }
    if (o->name.rfind("Cone_", 0) == 0) {
      ++cones;
      EXPECT_GT(DistanceToLine(centre, o->transform().position()), half + 0.5f) << o->name;
    }
  }
  // The loop over the objects proves nothing if no name matches, so the counts make sure that
  // barriers and cones were really there.
  EXPECT_GT(barriers, 8);
  EXPECT_GT(cones, 4);
  // The barrier is a closed chain: walking round the outside finds no gap wider than a car.
  for (int i = 0; i < 300; ++i) {
    float u = float(i) / 300;
    Vec3 p = centre.Evaluate(u);
    Vec3 tan = centre.Tangent(u);
    // Turns the tangent a quarter to the right in the ground plane: a heading of (0, 0, 1) gives
    // (1, 0, 0).
    Vec3 right = glm::normalize(Vec3(tan.z, 0, -tan.x));
    // Outside is to the right on this loop (it turns left all the way round).
    RaycastHit hit;
    // The ray runs half a unit above the ground and ends 3 units past the run-off, the same limit
    // the barrier ends were held to. Only layer 14 can stop it, so a cone in the way cannot hide a
    // gap.
    bool blocked = game.e.physics().Raycast(p + Vec3(0, 0.5f, 0), right, half + t.runOff + 3, LayerBit(14), hit, false);
    EXPECT_TRUE(blocked) << "no barrier beyond the outer edge at " << u << " of the lap";
  }
}

TEST(OvalTrack, ConesStandFrozenUntilThePlayersCarComesNear) {
  Game game;
  game.Load("TheOval_Event_2");
  Engine& e = game.e;
  std::vector<std::pair<KnockableProp*, Vec3>> cones;
  // Cones are numbered from 0 without gaps, and the first missing number ends the loop. The count
  // checked below catches a numbering that breaks off early.
  for (int k = 0;; ++k) {
    GameObject* cone = e.Find("Cone_" + std::to_string(k));
    if (!cone) break;
    auto* prop = cone->GetComponent<KnockableProp>();
    ASSERT_NE(prop, nullptr) << cone->name;
    GameObject* zone = e.Find("ConeZone_" + std::to_string(k));
    ASSERT_NE(zone, nullptr) << cone->name;
    auto* waker = zone->GetComponent<PropWaker>();
    ASSERT_NE(waker, nullptr) << zone->name;
    // Cone and zone belong together by number; a zone tied to another cone would wake the wrong
    // one.
    EXPECT_EQ(waker->prop.get(), prop) << zone->name;
    EXPECT_TRUE(zone->GetComponent<BoxCollider>()->isTrigger) << zone->name;
    cones.push_back({prop, cone->transform().position()});
  }
  ASSERT_GT(cones.size(), 4u);
  // The car waits at the start: no cone wakes or moves.
  e.RunSeconds(1);
  for (auto [prop, at] : cones) {
    EXPECT_FALSE(prop->awake) << prop->gameObject().name;
    // Compared exactly and not within a tolerance: a frozen body must not creep at all, while one
    // that is simulated would settle a little.
    EXPECT_EQ(prop->transform().position(), at) << prop->gameObject().name;
  }
  // The car put down beside the first cone wakes that one alone.
  EventManager& em = game.Run();
  // The car is set 1.2 units to the side and half a unit up, so it enters the zone without being
  // placed on the cone itself.
  em.playerRb->transform().SetPosition(cones[0].second + Vec3(1.2f, 0.5f, 0));
  e.RunFrames(3);
  EXPECT_EQ(cones[0].first->wakes, 1);
  for (size_t i = 1; i < cones.size(); ++i) {
    // Cones closer than 8 units are passed over, since the car may reach their zones too. The
    // others must not have been woken even once.
    if (glm::length(cones[i].second - cones[0].second) > 8) {
      EXPECT_EQ(cones[i].first->wakes, 0) << i;
    }
  }
}

TEST(OvalTrack, TheDataFilesAreAccepted) {
  TrackLayout t = OvalLayout();
  EventSet s = OvalEvents();
  EXPECT_EQ(s.track, t.name);
  ASSERT_EQ(s.events.size(), 5u);
  for (size_t i = 0; i < s.events.size(); ++i) {
    EXPECT_EQ(s.events[i].scene, kEvents[i]);
    // Numbers start at 1 while positions start at 0, so the event at position 2 must be number 3.
    EXPECT_EQ(s.events[i].number, int(i) + 1);
  }
}

// The share of a lap driven from the start to the crossing that ends the run.
TEST(EventDataTest, RunLapsCountFromTheStartToTheFinishingCrossing) {
  struct Case {
    float start, finish;
    TravelDirection dir;
    int laps;
    float want;
  } cases[] = {
      {0.03f, 0.0f, TravelDirection::Forward, 1, 0.97f}, // just past the line: a whole lap
      {0.53f, 0.0f, TravelDirection::Forward, 1, 0.47f}, // half a lap, over the seam
      {0.03f, 0.0f, TravelDirection::Forward, 2, 1.97f},
      {0.97f, 0.0f, TravelDirection::Reverse, 1, 0.97f}, // the other way round
      {0.2f, 0.5f, TravelDirection::Reverse, 1, 0.7f},
      {0.2f, 0.5f, TravelDirection::Forward, 3, 2.3f},
  };
  // The result is the way from the start to the first crossing, measured in the driving direction
  // and wrapped over the seam, plus one for each further lap. From 0.2 to 0.5 forward is 0.3, and
  // with 3 laps 2.3. In reverse it is 0.2 down to the seam and 0.5 more to the finish: 0.7.
  for (const Case& c : cases) {
    EventData ev;
    ev.startAt = c.start, ev.finishAt = c.finish, ev.direction = c.dir, ev.laps = c.laps;
    EXPECT_NEAR(ev.RunLaps(), c.want, 1e-5f) << c.start << " -> " << c.finish << " laps " << c.laps;
  }
}

// --- refused data -------------------------------------------------------------------------

std::string Mutated(const std::string& text, const std::function<void(nlohmann::json&)>& edit) {
  // Parses the text, lets the edit change the tree and writes it back, so the result is always
  // well-formed JSON and only its content is wrong. Key order and spacing may differ from the
  // file; text that is not JSON throws.
  nlohmann::json j = nlohmann::json::parse(text);
  edit(j);
  return j.dump();
}

TEST(EventDataTest, AMalformedEventFileIsRefusedNamingTheFileAndTheField) {
  const std::string file = std::string(CS_DATA_DIR) + "/events/TheOval.json";
  const std::string text = ReadFile(file);
  using J = nlohmann::json;
  struct Case {
    // An edit spoils one thing in a good file, so the first complaint has to be about that. Angle
    // targets must rise, which 15, 13, 9 does not, while line targets must fall, which 3, 4, 7
    // does not.
    std::function<void(J&)> edit;
    std::string field;
    std::string what;
  } cases[] = {
      {[](J& j) { j["events"][0].erase("title"); }, "events[0].title", "is missing"},
      {[](J& j) { j["events"][1]["finish"]["laps"] = "two"; }, "events[1].finish.laps", "whole number"},
      {[](J& j) { j["events"][1]["finish"]["laps"] = 0; }, "events[1].finish.laps", "from 1"},
      {[](J& j) { j["events"][2]["start"]["direction"] = "sideways"; }, "events[2].start.direction", "forward"},
      {[](J& j) { j["events"][0]["start"]["at"] = 1.2; }, "events[0].start.at", "below 1"},
      {[](J& j) { j["events"][0]["finish"]["at"] = 0.035; }, "events[0].finish.at", "away from the start"},
      {[](J& j) { j["events"][3]["targets"]["angle"] = J::array({15, 13, 9}); }, "events[3].targets.angle", "rise"},
      {[](J& j) { j["events"][3]["targets"]["line"] = J::array({3, 4, 7}); }, "events[3].targets.line", "fall"},
      {[](J& j) { j["events"][3]["targets"]["speed"] = J::array({20, 23}); }, "events[3].targets.speed", "3"},
      {[](J& j) { j["events"][4]["targets"]["style"][1] = "many"; }, "events[4].targets.style[1]", "number"},
      {[](J& j) { j["events"][4]["targets"]["style"][0] = -1; }, "events[4].targets.style[0]", "negative"},
      {[](J& j) { j["events"][0]["medals"]["gold"] = 5; }, "events[0].medals", "rise"},
      {[](J& j) { j["events"][0]["medals"]["platinum"] = 13; }, "events[0].medals.platinum", "from 0 to 12"},
      {[](J& j) { j["events"][0]["coins"]["silver"] = -10; }, "events[0].coins.silver", "from 0"},
      {[](J& j) { j["events"][0]["tints"]["gold"] = J::array({1, 0.8, 0.1}); }, "events[0].tints.gold", "must be a text"},
      {[](J& j) { j["events"][0]["tints"]["gold"] = "FFD11"; }, "events[0].tints.gold", "RRGGBBAA"},
      {[](J& j) { j["events"][0]["finish"]["lap"] = 2; }, "events[0].finish.lap", "unknown"},
      {[](J& j) { j["events"][1]["scene"] = "TheOval_Event_1"; }, "events[1].scene", "repeat"},
      {[](J& j) { j["events"][1]["scene"] = "Monument_Event_2"; }, "events[1].scene", "TheOval_Event_"},
      {[](J& j) { j["events"][1]["scene"] = "TheOval_Event_6"; }, "events[1].scene", "1 to 5"},
      {[](J& j) { j["events"] = J::array(); }, "events", "at least 1"},
      {[](J& j) { j["events"][0]["targets"] = 3; }, "events[0].targets", "object"},
      {[](J& j) { j.erase("track"); }, "track", "is missing"},
  };
  for (const Case& c : cases) {
    EventSet out;
    std::string error;
    // The path is passed only to be named in the error; the text parsed is the edited one in
    // memory, and nothing is written to the data folder.
    EXPECT_FALSE(ParseEventSet(Mutated(text, c.edit), file, out, error)) << c.field;
    // The message must begin with the path and the full field path, indexes counted from 0, so
    // that whoever edits the data can go straight to the place.
    EXPECT_EQ(error.rfind(file + ": field \"" + c.field + "\"", 0), 0u) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
  EventSet out;
  std::string error;
  // Text that breaks off has no field to name, so the message stops at the file. A file that
  // cannot be read gets a message of its own below.
  EXPECT_FALSE(ParseEventSet("{ \"track\": ", file, out, error));
  EXPECT_EQ(error, file + ": is not valid JSON");
  EXPECT_FALSE(LoadEventSet("/nonexistent/events.json", out, error));
  EXPECT_EQ(error, "/nonexistent/events.json: cannot be read");
}

TEST(EventDataTest, AMalformedTrackFileIsRefusedNamingTheFileAndTheField) {
  const std::string file = std::string(CS_DATA_DIR) + "/tracks/TheOval.json";
  const std::string text = ReadFile(file);
  using J = nlohmann::json;
  struct Case {
    // The cases cover missing, misspelt and mistyped fields, values out of range, and rules
    // between fields, such as fog that must end beyond its start and a wall margin that must reach
    // outside the barrier.
    std::function<void(J&)> edit;
    std::string field;
    std::string what;
  } cases[] = {
      {[](J& j) { j["width"] = -4; }, "width", "above 0"},
      {[](J& j) { j["centre"] = J::array({J::array({0, 0, 0}), J::array({0, 0, 10}), J::array({10, 0, 10})}); }, "centre", "at least 4"},
      {[](J& j) { j["centre"][3] = j["centre"][2]; }, "centre[3]", "0.5 units"},
      {[](J& j) { j["drivingLine"][5] = J::array({1, 2}); }, "drivingLine[5]", "3 numbers"},
      {[](J& j) { j["colors"]["kerb"] = "red"; }, "colors.kerb", "RRGGBB"},
      {[](J& j) { j.erase("chaseCamera"); }, "chaseCamera", "is missing"},
      {[](J& j) { j["chaseCamera"]["speed"] = 0; }, "chaseCamera.speed", "above 0"},
      {[](J& j) { j["fog"]["end"] = 10; }, "fog.end", "beyond"},
      {[](J& j) { j["trees"][2]["height"] = "tall"; }, "trees[2].height", "number"},
      {[](J& j) { j["stands"][0]["size"] = J::array({10, 0, 5}); }, "stands[0].size", "above 0"},
      {[](J& j) { j["wallMargin"] = 5; }, "wallMargin", "outside the barrier"},
      // Numbers far beyond any track, also those that are finite only as doubles.
      {[](J& j) { j["centre"][2] = J::array({2147483648.0, 0, 0}); }, "centre[2][0]", "from -5000 to 5000"},
      {[](J& j) { j["drivingLine"][1][2] = 1e39; }, "drivingLine[1][2]", "from -5000 to 5000"},
      {[](J& j) { j["width"] = 1e39; }, "width", "at most 200"},
      {[](J& j) { j["coneSpacng"] = 5; }, "coneSpacng", "unknown"},
      {[](J& j) { j["coneSpacing"] = 1e39; }, "coneSpacing", "from 0 to 1000"},
      {[](J& j) { j["trees"][0]["height"] = 1e308; }, "trees[0].height", "at most 200"},
      {[](J& j) { j["stands"] = J::array({{{"at", J::array({0, 0, 0})}, {"size", J::array({1e39, 1, 1})}, {"yaw", 0}}}); }, "stands[0].size[0]", "from 0 to 2000"},
  };
  for (const Case& c : cases) {
    // A fresh layout and error text for each case, so nothing left by the case before can pass for
    // this one's result.
    TrackLayout out;
    std::string error;
    EXPECT_FALSE(ParseTrackLayout(Mutated(text, c.edit), file, out, error)) << c.field;
    EXPECT_EQ(error.rfind(file + ": field \"" + c.field + "\"", 0), 0u) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
}

TEST(EventDataTest, ARefusedEventFileRegistersNoEventAndTheMenuStillLoads) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.path() / "tracks");
  fs::create_directories(dir.path() / "events");
  fs::copy_file(std::string(CS_DATA_DIR) + "/tracks/TheOval.json", dir.path() / "tracks/TheOval.json");
  // One missing coin value in the third event is enough to refuse the whole file; the four good
  // events must not be registered either, or the track would show a gap.
  std::string broken = Mutated(ReadFile(std::string(CS_DATA_DIR) + "/events/TheOval.json"),
                               [](nlohmann::json& j) { j["events"][2]["coins"].erase("gold"); });
  std::ofstream(dir.File("events/TheOval.json")) << broken;

  Engine e;
  MemoryStore store;
  ServicesOf(e).SetStore(store);
  auto content = std::make_shared<ContentLibrary>(dir.path().string());
  std::vector<EventData> events;
  EXPECT_FALSE(RegisterEventScenes(e, content, "TheOval", &events));
  EXPECT_TRUE(events.empty());
  for (const char* name : kEvents) EXPECT_FALSE(e.HasScene(name));
  EXPECT_TRUE(e.log.ContainsSubstring(dir.File("events/TheOval.json") + ": field \"events[2].coins.gold\" is missing"));
  // The menu still opens; its picker shows the events but cannot begin one without a scene.
  RegisterMainMenu(e, content);
  e.LoadSceneNow(scenes::kMainMenu);
  e.Frame(1.0f / 60);
  EventSelector* picker = e.FindObjectOfType<EventSelector>();
  ASSERT_NE(picker, nullptr);
  // The selector is called directly, with no panels or taps in between. The frame after Begin
  // gives a requested scene change time to happen, so still being in the menu means that none took
  // place.
  picker->EnableCycle();
  picker->Begin();
  e.Frame(1.0f / 60);
  EXPECT_EQ(e.activeScene().name, scenes::kMainMenu);
  EXPECT_TRUE(e.log.ContainsSubstring("TheOval_Event_1 has no scene"));
}

// A run of an event whose file was refused says so once: it once registered every scene
// again to look for it, and every other event file's events were reported "registered
// already", pointing at the wrong files.
TEST(EventDataTest, ARunOfARefusedEventNamesOnlyTheRefusedFile) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::copy(CS_DATA_DIR, dir.path(), fs::copy_options::recursive);
  // Opening with trunc empties the copied file first, so the lone brace is all that remains and
  // the parser meets an unclosed object.
  std::ofstream(dir.File("events/TheOval.json"), std::ios::trunc) << "{";
  Engine e;
  e.dataDir = dir.path().string();
  MemoryStore store;
  ServicesOf(e).SetStore(store);
  // One refused event file does not fail the registration as a whole: the other tracks' events and
  // the menu are still registered.
  ASSERT_TRUE(RegisterScenes(e));
  const std::vector<EventRunResult> runs = RunBotEvent(e, "TheOval_Event_1", 1, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].ok);
  EXPECT_NE(runs[0].error.find("no scene named \"TheOval_Event_1\""), std::string::npos) << runs[0].error;
  EXPECT_FALSE(e.log.ContainsSubstring("registered already"));
  size_t refusals = 0;
  // The comparison adds 1 for each line that holds the message. Registration logs the refusal
  // once, and the run that follows must not add a second.
  for (const auto& line : e.log.Lines()) refusals += line.text.find("events/TheOval.json: is not valid JSON") != std::string::npos;
  EXPECT_EQ(refusals, 1u);
}

// Every event file in data/events/ registers its scenes from the track file it names, in
// build order whatever the files' names; a file naming a path instead of a track is refused.
TEST(EventDataTest, EveryEventFileInTheDataFolderRegistersItsScenes) {
  TempDir dir;
  namespace fs = std::filesystem;
  for (const char* sub : {"cars", "sounds"}) fs::copy(fs::path(CS_DATA_DIR) / sub, dir.path() / sub, fs::copy_options::recursive);
  fs::create_directories(dir.path() / "tracks");
  fs::create_directories(dir.path() / "events");
  fs::copy_file(std::string(CS_DATA_DIR) + "/tracks/TheOval.json", dir.path() / "tracks/TheOval.json");
  // The copies are named so that the alphabet puts Monument's file before the Oval's, opposite to
  // the build order. An order taken from the file names would fail below.
  fs::copy_file(std::string(CS_DATA_DIR) + "/events/TheOval.json", dir.path() / "events/b_oval.json");
  // A second track: the oval under another name, with its events renamed to match.
  std::ofstream(dir.File("tracks/Monument.json"))
      << Mutated(ReadFile(std::string(CS_DATA_DIR) + "/tracks/TheOval.json"), [](nlohmann::json& j) { j["name"] = "Monument"; });
  std::ofstream(dir.File("events/a_monument.json")) << Mutated(ReadFile(std::string(CS_DATA_DIR) + "/events/TheOval.json"), [](nlohmann::json& j) {
    j["track"] = "Monument";
    // The scene names must begin with the track's name, so they are renamed along with it;
    // otherwise the file would be refused for its scenes.
    for (size_t i = 0; i < j["events"].size(); ++i) j["events"][i]["scene"] = "Monument_Event_" + std::to_string(i + 1);
  });
  std::ofstream(dir.File("events/c_path.json")) << Mutated(ReadFile(std::string(CS_DATA_DIR) + "/events/TheOval.json"),
                                                           [](nlohmann::json& j) { j["track"] = "../cars/car_0"; });

  Engine e;
  MemoryStore store;
  ServicesOf(e).SetStore(store);
  e.dataDir = dir.path().string();
  auto content = std::make_shared<ContentLibrary>(e.dataDir);
  ASSERT_TRUE(content->LoadCars(e.log));
  std::vector<EventData> events = RegisterAllEventScenes(e, content);
  // Two good files with five events each; the file that names a path adds none and does not stop
  // the others.
  ASSERT_EQ(events.size(), 10u);
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(EventBuildIndex(events[i].scene), int(i) + 1) << "in build order: " << events[i].scene;
    EXPECT_TRUE(e.HasScene(events[i].scene));
  }
  // Position 5 is the sixth event, the first one after the Oval's five.
  EXPECT_EQ(events[5].scene, "Monument_Event_1");
  EXPECT_TRUE(e.log.ContainsSubstring(dir.File("events/c_path.json") + ": field \"track\" must be a track name, not a path"));
  // This track's event file is called a_monument.json, so loading it shows that the track is found
  // by the name inside the file, not by the file's own name.
  e.LoadSceneNow("Monument_Event_3");
  EXPECT_NE(e.FindObjectOfType<EventManager>(), nullptr);
  EXPECT_NE(e.Find("FinishLine"), nullptr);
}

// A headless run of one event registers that event's file only and reads no other track: a
// broken track elsewhere is not even opened (the full registration reports it).
TEST(EventDataTest, ARunOfOneEventRegistersOnlyItsFileAndReadsNoOtherTrack) {
  TempDir dir;
  std::filesystem::copy(CS_DATA_DIR, dir.path(), std::filesystem::copy_options::recursive);
  std::ofstream(dir.File("tracks/TheOval.json")) << "{ not json";
  // The same folder serves both passes: the first names a single event, the second registers
  // everything, and each gets its own engine so no scene or log line carries over.
  for (bool one : {true, false}) {
    Engine e;
    MemoryStore store;
    ServicesOf(e).SetStore(store);
    e.dataDir = dir.path().string();
    ASSERT_TRUE(RegisterScenes(e, {}, nullptr, one ? "TheKey_Event_3" : ""));
    // Naming one event registers the five scenes of its file, since a file is read and registered
    // as a whole.
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(e.HasScene("TheKey_Event_" + std::to_string(i))) << i;
    EXPECT_TRUE(e.HasScene(scenes::kMainMenu));
    EXPECT_TRUE(e.HasScene(scenes::kTestGround));
    // Monument's files are intact, so its scenes are missing only when the registration was
    // narrowed to another event.
    EXPECT_EQ(e.HasScene("Monument_Event_1"), !one);
    // Absent in both passes for different reasons: not asked for in the first, refused with its
    // broken track in the second.
    EXPECT_FALSE(e.HasScene("TheOval_Event_1"));
    EXPECT_EQ(e.log.ContainsSubstring(dir.File("tracks/TheOval.json")), !one) << (one ? "one event" : "all");
    if (one) {
      e.LoadSceneNow("TheKey_Event_3");
      EXPECT_NE(e.FindObjectOfType<EventManager>(), nullptr);
    }
  }
}

TEST(EventDataTest, SceneBuildIndicesFollowTheMenu) {
  Game game;
  struct Case {
    const char* scene;
    int index;
  } cases[] = {{"MainMenu", 0},         {"TheOval_Event_1", 1}, {"TheOval_Event_5", 5},
               {"TestGround", kTestGroundBuildIndex}};
  for (const Case& c : cases) {
    // Noted outside the loop so that a scene that is not registered at all fails by name; without
    // it the inner comparison would just never run.
    bool found = false;
    for (const SceneInfo& s : game.e.scenes())
      if (s.name == c.scene) {
        found = true;
        EXPECT_EQ(s.buildIndex, c.index) << c.scene;
      }
    EXPECT_TRUE(found) << c.scene;
  }
  // Tracks take five indexes each after the menu's 0. Monument is the second track, so its first
  // event is 5 + 1 = 6, and Capital's fifth is 25 + 5 = 30.
  EXPECT_EQ(EventBuildIndex("Monument_Event_1"), 6);
  EXPECT_EQ(EventBuildIndex("Capital_Event_5"), 30);
  // Events count from 1 and a tutorial is not an event, so both names give -1 instead of an index
  // that could collide with the menu's 0.
  EXPECT_EQ(EventBuildIndex("TheOval_Event_0"), -1);
  EXPECT_EQ(EventBuildIndex("TheOval_Tutorial"), -1);
}

// --- the track screen and the menu ----------------------------------------------------------

TEST(TrackScreenTest, ButtonsDriveTheRunAsThePlayerPressesThem) {
  Game game;
  game.Load("TheOval_Event_2");
  EventManager& em = game.Run();
  game.e.RunSeconds(0.3f);
  // One tap has to do the whole changeover: panel away, chase camera on in place of the track
  // camera, READY shown, and the three controls visible.
  game.Tap("BeginBTN");
  EXPECT_FALSE(em.startPanel->activeSelf());
  EXPECT_TRUE(em.gameCamera->enabled());
  EXPECT_FALSE(em.trackCamera->enabled());
  EXPECT_TRUE(em.readyText->gameObject().activeSelf());
  EXPECT_TRUE(em.wheelImage->enabled() && em.brakeImage->enabled() && em.pauseImage->enabled());
  EXPECT_EQ(em.myAudio->lastOneShot, em.confirm);

  game.Tap("PauseBTN");
  EXPECT_TRUE(em.isPaused);
  EXPECT_TRUE(em.pausePanel->activeSelf());
  // The pause stops the game clock through the time scale, yet the resume button must still
  // answer, so the interface cannot depend on scaled time.
  EXPECT_EQ(game.e.time.timeScale, 0.0f);
  EXPECT_EQ(em.myAudio->lastOneShot, em.menuForward);
  game.Tap("ResumeBTN");
  EXPECT_FALSE(em.isPaused);
  EXPECT_FALSE(em.pausePanel->activeSelf());
  EXPECT_EQ(game.e.time.timeScale, 1.0f);

  // The way to the start runs on the game clock, which stood still during the pause, so the time
  // is counted from the resume on.
  game.e.RunSeconds(3.2f);
  EXPECT_TRUE(em.eventStarted);
  game.Tap("PauseBTN");
  // A Ref turns false once its object is destroyed, which makes it possible to ask about the old
  // manager. The plain reference em must not be touched after the restart below.
  Ref<EventManager> before(&em);
  game.Tap("PauseRestartBTN");
  EXPECT_FALSE(before) << "restart reloads the scene";
  EXPECT_EQ(game.e.activeScene().name, "TheOval_Event_2");
  EXPECT_TRUE(game.Run().startPanel->activeSelf());
  // The restart was pressed while the clock was stopped. If the scale stayed at 0, the reloaded
  // event would stand still.
  EXPECT_EQ(game.e.time.timeScale, 1.0f);
}

TEST(TrackScreenTest, TheMenuIsReachableFromTheTrackAndBeginsTheFirstEventAgain) {
  Game game;
  game.Load("TheOval_Event_1");
  // The music player is made by the menu, so an event loaded directly has none; that is the
  // starting point for the checks further down.
  EXPECT_EQ(game.Run().musicManager, nullptr);
  game.e.RunSeconds(0.3f);
  game.Tap("StartMenuBTN");
  ASSERT_EQ(game.e.activeScene().name, scenes::kMainMenu);
  EXPECT_EQ(game.e.activeScene().buildIndex, 0);
  // After its first frame the menu's picker lists the events, the menu made the music player
  // and the picker the best-medal keys.
  game.e.Frame(1.0f / 60);
  for (const char* name : kEvents) {
    bool listed = false;
    for (const GameObject* o : game.e.objects()) listed = listed || o->name == name;
    EXPECT_TRUE(listed) << name;
    EXPECT_EQ(game.store.GetString(name), "incomplete") << name;
  }
  ASSERT_EQ(game.e.FindObjectsOfType<MusicManager>().size(), 1u);
  // Kept as a plain address to compare with after the scene change: finding the same address in
  // the event means that the player was carried over and not made again.
  MusicManager* music = game.e.FindObjectOfType<MusicManager>();
  EXPECT_FALSE(music->loops.empty());

  // A first-time player: the welcome pages, from the garage to the main panel, the events
  // with their tutorial, and BEGIN on the first event.
  game.e.RunSeconds(0.5f);
  // A tap fails if its button cannot be found, so the path only works in the order a new player
  // meets the pages. The half seconds between taps give the panels time to change.
  game.Tap("WelcomeNextBTN");
  game.Tap("WelcomeNextBTN");
  game.e.RunSeconds(0.5f);
  // The way back to the main panel shows once a first car is bought.
  game.Tap("BuyBTN");
  game.e.RunSeconds(0.5f);
  game.Tap("ConfirmBTN");
  game.e.RunSeconds(0.5f);
  game.Tap("GarageMainMenuBTN");
  game.e.RunSeconds(0.5f);
  game.Tap("EventsBTN");
  game.e.RunSeconds(0.5f);
  // Four lessons and the page offering the tutorial's practice run.
  for (size_t i = 0; i < game.e.FindObjectOfType<MenuManager>()->tutorialMenus.size(); ++i) game.Tap("TutorialNextBTN");
  // The number of taps above comes from the menu's own list of pages, so adding a lesson does not
  // break the way to the begin button.
  game.e.RunSeconds(0.5f);
  game.Tap("EventBeginBTN");
  ASSERT_EQ(game.e.activeScene().name, "TheOval_Event_1");
  EXPECT_EQ(game.Run().musicManager, music) << "the music player survived the scene change";

  // Pause, back to the menu, and in again: still one music player.
  game.e.RunSeconds(0.3f);
  game.Tap("BeginBTN");
  game.Tap("PauseBTN");
  game.Tap("PauseMenuBTN");
  ASSERT_EQ(game.e.activeScene().name, scenes::kMainMenu);
  // The menu was opened from a paused run, so both the clock and the master volume have to be back
  // to normal by the time it shows.
  EXPECT_EQ(game.e.time.timeScale, 1.0f);
  // Starts at a value the check rejects, so a mixer that does not know the parameter cannot pass
  // as 0.
  float master = -1;
  game.e.audio().mixer.GetFloat("MasterVol", master);
  EXPECT_EQ(master, 0.0f);
  EXPECT_EQ(game.e.FindObjectsOfType<MusicManager>().size(), 1u);
}

TEST(TrackScreenTest, TheMenuShowsTheBestMedalsAndTheBalance) {
  Game game;
  // The store is filled before the menu loads, since the menu reads the medals, the balance and
  // the first-time marks as it starts.
  game.store.SetString("TheOval_Event_2", "gold");
  game.store.SetInt("coinBalance", 1234);
  game.store.SetInt("firstCar", 1);
  game.store.SetInt("completedTutorial", 1);
  // The picker opens at this position, counted from 0: 1 is TheOval_Event_2, the event given gold
  // above. One step to the right is the third event, which has no medal yet.
  game.store.SetInt("prevEvent", 1);
  game.Load(scenes::kMainMenu);
  game.e.RunSeconds(0.5f);
  EXPECT_EQ(game.store.GetString("TheOval_Event_2"), "gold") << "an earned medal is never overwritten";
  EXPECT_EQ(game.e.Find("CoinBalanceText")->GetComponent<Text>()->text, "COINS 1234");
  game.Tap("EventsBTN");
  game.e.RunSeconds(0.5f);
  // Finds which tier is showing by the enabled state of its caption and returns that caption's
  // text. No enabled caption gives an empty string, which matches none of the expected words.
  auto shownCaption = [&]() -> std::string {
    for (const char* tier : {"Incomplete", "Bronze", "Silver", "Gold", "Platinum"})
      if (GameObject* o = game.e.Find(tier))
        if (Text* t = o->GetComponent<Text>(); t && t->enabled()) return t->text;
    return "";
  };
  EXPECT_EQ(shownCaption(), "GOLD");
  game.Tap("EventRightBTN");
  EXPECT_EQ(shownCaption(), "INCOMPLETE");
}

} // namespace
} // namespace cs

namespace cs {
namespace {

// A track's meshes are made at its first load and reused by the later loads of its events,
// which build the same scene from them; the racing line's paint is kept per direction.
TEST(EventDataTest, ReloadsOfATrackReuseItsMeshesAndBuildTheSameScene) {
  struct Seen {
    // Shared pointers keep the meshes alive after their scene is gone. Otherwise a new mesh could
    // be given a freed address and look like the old one.
    std::vector<std::shared_ptr<const Mesh>> meshes;
    size_t objects = 0;
  };
  auto look = [](Engine& e, const std::string& scene) {
    e.LoadSceneNow(scene);
    Seen s;
    for (const char* name : {"TrackSurface", "Kerbs", "LinePaint", "Ground", "Barrier"}) {
      GameObject* o = e.Find(name);
      EXPECT_TRUE(o && o->GetComponent<MeshRenderer>()) << scene << " " << name;
      // A missing object still adds a null entry, so the positions keep matching the list of names
      // and the check below can report it.
      s.meshes.push_back(o && o->GetComponent<MeshRenderer>() ? o->GetComponent<MeshRenderer>()->mesh : nullptr);
    }
    s.objects = e.objectCount();
    return s;
  };
  auto same = [](const Mesh& a, const Mesh& b) {
    // The vertex counts are compared first because the byte comparison reads as many bytes from b
    // as a holds. Comparing bytes demands identical values, not nearly equal ones.
    return a.indices == b.indices && a.vertices.size() == b.vertices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)) == 0;
  };
  Engine e(3);
  e.dataDir = CS_DATA_DIR;
  ASSERT_TRUE(RegisterScenes(e));
  // The order matters: the forward event is loaded between the two reverse ones, so the last load
  // has to find its line paint still kept after the other direction was painted.
  const Seen reverse = look(e, "TheKey_Event_3"); // driven the other way round
  const Seen forward = look(e, "TheKey_Event_1");
  const Seen again = look(e, "TheKey_Event_3");
  // The position of LinePaint in the list of names above; reordering that list means changing this
  // number.
  constexpr size_t kPaint = 2;
  for (size_t i = 0; i < reverse.meshes.size(); ++i) {
    ASSERT_TRUE(reverse.meshes[i]);
    EXPECT_EQ(again.meshes[i], reverse.meshes[i]) << i << ": reloaded from the cache";
    if (i != kPaint) {
      // Surface, kerbs, ground and barrier do not depend on the direction, so both events must
      // share the very same mesh objects and not just equal ones.
      EXPECT_EQ(forward.meshes[i], reverse.meshes[i]) << i << ": the same road both ways";
    }
  }
  EXPECT_FALSE(same(*forward.meshes[kPaint], *reverse.meshes[kPaint])) << "each direction paints its own line";
  // Reuse must not skip objects or leave extra ones behind: the second load has to end with as
  // many as the first.
  EXPECT_EQ(again.objects, reverse.objects);

  // What the cache holds is what a build of its own makes.
  Engine fresh(3);
  fresh.dataDir = CS_DATA_DIR;
  ASSERT_TRUE(RegisterScenes(fresh));
  // This engine has loaded nothing before, so its meshes are built from the data. They are the
  // yardstick for what the first engine reused.
  const Seen alone = look(fresh, "TheKey_Event_3");
  EXPECT_EQ(alone.objects, reverse.objects);
  for (size_t i = 0; i < alone.meshes.size(); ++i) {
    // Different addresses with equal content: the cache belongs to one registration, and the build
    // gives the same bytes each time it is run from the same data.
    EXPECT_NE(alone.meshes[i], reverse.meshes[i]) << "another registration, another cache";
    EXPECT_TRUE(same(*alone.meshes[i], *reverse.meshes[i])) << i;
  }
}

} // namespace
} // namespace cs
