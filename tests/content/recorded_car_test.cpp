// The replay player's car is the recorded one: its body, paint and parts, as meshes only; a
// look value that does not read keeps the car's own, and a replay naming no known car gets
// none (the player's plain body).
#include <gtest/gtest.h>

#include "content/CarTemplate.h"
#include "content/ContentLibrary.h"
#include "content/RecordedCar.h"
#include "engine/core/Engine.h"
#include "engine/core/Render.h"
#include "engine/physics/Physics.h"

using namespace cs;

namespace {

// Builds cars from replay metadata with BuildRecordedCar and compares them with the meshes and
// look that the car data gives. The fixture loads the cars and creates the parent object; a test
// then wraps its metadata in a replay, finds parts in the built tree by object name and compares
// vertex counts to tell which mesh was used. The engine's log is checked too: it stays empty for a
// good look and names the values that do not read.
struct RecordedCarFixture : ::testing::Test {
  Engine e;
  ContentLibrary content{CS_DATA_DIR};
  GameObject* parent = nullptr;
  RecordedCarFixture() {
    // A fatal assert returns from its function and cannot be used in a constructor, so a failed
    // load is only recorded here and the tests check their car before using it.
    EXPECT_TRUE(content.LoadCars(e.log));
    parent = &e.CreateObject("ReplayPlayer");
  }
  static ReplayRecorder::Replay With(std::vector<std::pair<std::string, std::string>> metadata) {
    ReplayRecorder::Replay r;
    r.file = "replay-test.json";
    r.metadata = std::move(metadata);
    return r;
  }
  // Gives 0 when there is no renderer or no mesh, so a missing mesh shows up as a wrong count and
  // not as a null access.
  static size_t Vertices(const GameObject& o) {
    const MeshRenderer* mr = o.GetComponent<MeshRenderer>();
    return mr && mr->mesh ? mr->mesh->vertices.size() : 0;
  }
  // Adds an object before its children, so the root comes first and parents precede their parts.
  static void Collect(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (Transform* t : o.transform().children()) Collect(t->gameObject(), out);
  }
  static std::vector<GameObject*> Tree(GameObject& root) {
    std::vector<GameObject*> out;
    Collect(root, out);
    return out;
  }
  // Returns the first match from the root down, the root included, or null. Parts that share a
  // name, such as the wheels, have to be counted over the whole tree.
  GameObject* Child(GameObject& root, const std::string& name) {
    for (GameObject* o : Tree(root))
      if (o->name == name) return o;
    return nullptr;
  }
};

TEST_F(RecordedCarFixture, IsTheRecordedCarInItsRecordedLook) {
  const CarData* five = content.Car(5);
  ASSERT_NE(five, nullptr);
  const CarMeshes meshes = MakeCarMeshes(*five);
  // The look below picks wheels 2 and spoiler 3, counted from zero, so the lists need at least
  // three and four entries before they are indexed.
  ASSERT_GT(meshes.wheels.size(), 2u);
  ASSERT_GT(meshes.spoilers.size(), 3u);
  GameObject* car = BuildRecordedCar(e, content, parent->transform(),
                                     With({{"Car", "5"}, {"Paint", "FF0000"}, {"Wheels", "2"}, {"Hood", "1"}, {"Spoiler", "3"}}));
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->transform().parent(), &parent->transform());
  GameObject* body = Child(*car, "Body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(Vertices(*body), meshes.body->vertices.size());
  const Color paint = body->GetComponent<MeshRenderer>()->material.GetColor("_PriColor");
  EXPECT_FLOAT_EQ(paint.r, 1);
  EXPECT_FLOAT_EQ(paint.g, 0);
  GameObject* spoiler = Child(*car, "Spoiler");
  ASSERT_NE(spoiler, nullptr);
  EXPECT_EQ(Vertices(*spoiler), meshes.spoilers[3]->vertices.size());
  int wheels = 0;
  for (GameObject* o : Tree(*car))
    if (o->name == "Wheel") {
      ++wheels;
      EXPECT_EQ(Vertices(*o), meshes.wheels[2]->vertices.size());
    }
  EXPECT_EQ(wheels, 4);
  // Meshes only: nothing in the scene can touch it.
  EXPECT_TRUE(car->GetComponentsInChildren<Rigidbody>().empty());
  EXPECT_TRUE(car->GetComponentsInChildren<BoxCollider>().empty());
  // The log has been kept since the fixture loaded the cars, so neither the loading nor the look
  // may have left a line.
  EXPECT_TRUE(e.log.Lines().empty());
}

TEST_F(RecordedCarFixture, BadLookValuesKeepTheCarsOwnAndAnUnknownCarGetsNone) {
  const CarData* two = content.Car(2);
  ASSERT_NE(two, nullptr);
  GameObject* car = BuildRecordedCar(e, content, parent->transform(),
                                     With({{"Car", "2"}, {"Paint", "zz0000"}, {"Wheels", "-1"}, {"Spoiler", "999"}}));
  ASSERT_NE(car, nullptr);
  const Color paint = Child(*car, "Body")->GetComponent<MeshRenderer>()->material.GetColor("_PriColor");
  EXPECT_FLOAT_EQ(paint.r, two->look.paint.r);
  EXPECT_FLOAT_EQ(paint.b, two->look.paint.b);
  const CarMeshes meshes = MakeCarMeshes(*two);
  // 999 reads as a number but is beyond the list, so the spoiler falls back to the car's own
  // style.
  EXPECT_EQ(Vertices(*Child(*car, "Spoiler")), meshes.spoilers[size_t(two->styles.spoiler)]->vertices.size());
  EXPECT_TRUE(e.log.ContainsSubstring("\"Paint\" is not a colour"));
  // The -1 is turned down as text that is not a number, so it never becomes an index.
  EXPECT_TRUE(e.log.ContainsSubstring("\"Wheels\" is not a number"));

  // Three ways to name no known car: no entry at all, a number that reads but has no car, and text
  // that is not a number.
  for (auto metadata : {std::vector<std::pair<std::string, std::string>>{},
                        std::vector<std::pair<std::string, std::string>>{{"Car", "99"}},
                        std::vector<std::pair<std::string, std::string>>{{"Car", "two"}}}) {
    EXPECT_EQ(BuildRecordedCar(e, content, parent->transform(), With(metadata)), nullptr);
  }
  EXPECT_TRUE(e.log.ContainsSubstring("car 99, which this game does not have"));
}

} // namespace
