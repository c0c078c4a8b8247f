// The gallery's studio scenes: a car stands on its wheels, part sheets fit every style, and
// the track list names the first event of every registered track.
#include <set>

#include <gtest/gtest.h>

#include "content/CarGallery.h"
#include "content/CarTemplate.h"
#include "content/Scenes.h"
#include "engine/physics/Physics.h"
#include "garage/CarParts.h"

namespace cs {
namespace {

// Builds the gallery's scenes on a fresh engine and checks what the builders left in the object
// tree. The first two tests load the car data, register a studio or part-sheet builder under a
// made-up name and load it; the builder holds the library by reference, so the library has to
// outlive the load. The last test registers the game's own scenes and only reads the names derived
// from them.
TEST(CarGallery, TheStudioCarStandsStillOnItsWheels) {
  Engine e(3);
  ContentLibrary content(CS_DATA_DIR);
  ASSERT_TRUE(content.LoadCars(e.log));
  e.RegisterScene("Studio", 900, [&content](Engine& en) { BuildCarStudio(en, content, 5, StudioView::FrontQuarter); });
  e.LoadSceneNow("Studio");
  GameObject* car = e.Find("Car_5");
  ASSERT_NE(car, nullptr);
  Vec3 before = car->transform().position();
  e.RunFrames(30);
  EXPECT_LT(glm::length(car->transform().position() - before), 1e-4f) << "held still";
  const CarData& data = content.cars()[5];
  Transform* wheel = car->transform().Find("WheelBase_FL");
  ASSERT_NE(wheel, nullptr);
  // A wheel centre as high as the wheel's radius puts the lowest point of the tyre at y = 0.
  EXPECT_NEAR(wheel->position().y, data.wheels.radius, 1e-3f) << "the tyre touches the floor";
  EXPECT_NE(e.FindObjectOfType<Camera>(), nullptr);
}

TEST(CarGallery, PartSheetsFitEveryStyleAndRefitRefusesUnknownOnes) {
  Engine e(3);
  ContentLibrary content(CS_DATA_DIR);
  ASSERT_TRUE(content.LoadCars(e.log));
  e.RegisterScene("Sheet", 900, [&content](Engine& en) { BuildPartSheet(en, content, 0, PartKind::Spoiler); });
  e.LoadSceneNow("Sheet");
  e.RunFrames(1); // the parts taken off are destroyed at the end of the frame
  std::vector<CarParts*> cars = e.FindObjectsOfType<CarParts>();
  ASSERT_EQ(cars.size(), std::size(kSpoilerStyleNames));
  // Two cars sharing one mesh would collapse into one entry, leaving the set smaller than the list
  // of cars.
  std::set<const Mesh*> meshes;
  for (CarParts* p : cars) {
    ASSERT_EQ(p->spoilerVisual->childCount(), 1);
    meshes.insert(p->spoilerVisual->GetChild(0)->gameObject().GetComponent<MeshRenderer>()->mesh.get());
  }
  EXPECT_EQ(meshes.size(), cars.size()) << "one car in each style";
  // No frame runs between this call and the count below, so a second hood added by the call would
  // show as two children.
  EXPECT_FALSE(RefitStyle(e, *cars[0], PartKind::Hood, 99));
  EXPECT_EQ(cars[0]->hoodVisual->childCount(), 1) << "a refused style leaves the fitted part";
}

TEST(CarGallery, TrackStartScenesAreTheFirstEventOfEachTrack) {
  Engine e(3);
  ASSERT_TRUE(RegisterScenes(e));
  std::vector<std::string> scenes = TrackStartScenes(e);
  ASSERT_FALSE(scenes.empty());
  EXPECT_EQ(scenes[0], "TheOval_Event_1");
  for (const std::string& s : scenes) EXPECT_NE(s.find("_Event_1"), std::string::npos) << s;
}

} // namespace
} // namespace cs
