// Car data files: every shipped car loads, and a broken file is refused with one message
// naming the file and the field.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/CarData.h"
#include "engine/core/DataReader.h"

namespace cs {
namespace {

using nlohmann::json;

// The number in the file name is the car's index, so CarPath(0) ends in /cars/car_0.json.
std::string CarPath(int i) { return std::string(CS_DATA_DIR) + "/cars/car_" + std::to_string(i) + ".json"; }

// Gives the shipped car 0 as a JSON tree, the valid base that the other tests edit. Each call
// reads and parses the file again, so one test's edits never reach another. A failed read is only
// recorded by the EXPECT; json::parse then throws on empty text, which also fails the calling
// test.
json ReadCar0() {
  std::string text;
  EXPECT_TRUE(ReadTextFile(CarPath(0), text));
  return json::parse(text);
}

TEST(CarData, EveryShippedCarLoadsWithSaneValues) {
  Log log;
  std::vector<CarData> cars = LoadCarList(CS_DATA_DIR, log);
  // An ASSERT, because the comparisons after the loop index cars[0] to cars[2].
  ASSERT_GE(cars.size(), 3u) << "three cars ship with the game";
  // The streamed message is evaluated only when the expectation fails, which means there is at
  // least one line, so front() is not called on an empty log.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
  for (size_t i = 0; i < cars.size(); ++i) {
    const CarData& c = cars[i];
    SCOPED_TRACE(c.file);
    // A refused file leaves a hole in the numbering: with car_1 skipped, cars[1] would carry index
    // 2. Equality at every position therefore shows that no car was dropped.
    EXPECT_EQ(c.index, int(i));
    EXPECT_FALSE(c.name.empty());
    // Compared for equality, so an extra layer fails just as a missing one does.
    EXPECT_EQ(c.tuning.layerMask(), LayerBit(12) | LayerBit(13)) << "the rays see the track and the ground only";
    EXPECT_GT(c.tuning.maxSpeed, 25.0f) << "top gear needs more than 25 units/s";
    EXPECT_GE(c.body.colliders.size(), 1u);
    // Six characters is bare RRGGBB, with neither a leading # nor alpha digits.
    EXPECT_EQ(c.look.paintText.size(), 6u);
    // Front wheels ahead of the rear ones, left ones on the left.
    EXPECT_GT(c.wheels.positions[0].z, c.wheels.positions[2].z);
    // The positions run FL, FR, RL, RR, so indexes 0 and 2 are the left wheels with negative x,
    // and 1 and 3 the right ones with positive x.
    EXPECT_LT(c.wheels.positions[0].x, 0);
    EXPECT_GT(c.wheels.positions[1].x, 0);
    EXPECT_LT(c.wheels.positions[2].x, 0);
    EXPECT_GT(c.wheels.positions[3].x, 0);
  }
  // The cars differ in look and tuning, not just in name.
  EXPECT_NE(cars[0].look.paintText, cars[1].look.paintText);
  EXPECT_NE(cars[1].look.paintText, cars[2].look.paintText);
  EXPECT_NE(cars[0].look.shape.style, cars[1].look.shape.style);
  EXPECT_NE(cars[0].tuning.maxSpeed, cars[2].tuning.maxSpeed);
}

// The garage's sixteen cars: indexes 0 to 15, each its own body and paint, with a tuning
// spread a player feels.
TEST(CarData, SixteenCarsEachWithItsOwnBodyAndFeel) {
  Log log;
  std::vector<CarData> cars = LoadCarList(CS_DATA_DIR, log);
  ASSERT_EQ(cars.size(), 16u);
  std::set<std::string> names, paints;
  std::set<int> styles;
  // Returns the largest value divided by the smallest over all cars: a range of 40 to 50 gives
  // 1.25. The starting bounds of 1e9 and -1e9 are replaced by the first car. The ratio only makes
  // sense for positive values, and the getter must return float, or std::min and std::max cannot
  // deduce one type.
  auto spread = [&](auto get) {
    float lo = 1e9f, hi = -1e9f;
    for (const CarData& c : cars) lo = std::min(lo, get(c)), hi = std::max(hi, get(c));
    return hi / lo;
  };
  // Sets drop duplicates, so a size of 16 below means that no two cars share a name or a paint.
  // Styles may repeat and only need to cover the nine body styles that the parser accepts.
  for (const CarData& c : cars) {
    names.insert(c.name);
    paints.insert(c.look.paintText);
    styles.insert(int(c.look.shape.style));
  }
  EXPECT_EQ(names.size(), 16u);
  EXPECT_EQ(paints.size(), 16u);
  EXPECT_GE(styles.size(), 9u) << "every body style is driven by some car";
  EXPECT_GE(spread([](const CarData& c) { return c.tuning.maxSpeed; }), 1.25f);
  EXPECT_GE(spread([](const CarData& c) { return c.tuning.acceleration; }), 1.15f);
  EXPECT_GE(spread([](const CarData& c) { return c.tuning.turnSpeed; }), 1.25f);
  EXPECT_GE(spread([](const CarData& c) { return c.tuning.driftThreshold; }), 1.2f);
  // Body roll has the widest demand: the car that rolls most must have at least three times the
  // value of the one that rolls least, while the other fields need only 1.15 to 1.25 times.
  EXPECT_GE(spread([](const CarData& c) { return c.tuning.bodyRoll; }), 3.0f);
  EXPECT_GE(spread([](const CarData& c) { return c.tuning.driftAssist; }), 1.2f);
}

// The expected values are taken from the same JSON that is parsed, not written here as constants,
// so retuning car 0 does not break the test. What it checks is that each value lands in the right
// member.
TEST(CarData, ReadsTheAuthoredValues) {
  json j = ReadCar0();
  CarData c;
  std::string err;
  ASSERT_TRUE(ParseCarData(j.dump(), "car_0.json", c, err)) << err;
  EXPECT_FLOAT_EQ(c.tuning.maxSpeed, j["tuning"]["maxSpeed"].get<float>());
  EXPECT_FLOAT_EQ(c.tuning.springForce, j["tuning"]["springForce"].get<float>());
  EXPECT_FLOAT_EQ(c.body.mass, j["body"]["mass"].get<float>());
  // A position is stored as [x, y, z], so the inner index 2 of wheel 3 must arrive as the z of the
  // rear right wheel.
  EXPECT_FLOAT_EQ(c.wheels.positions[3].z, j["wheels"]["positions"][3][2].get<float>());
  EXPECT_EQ(c.sounds.impacts, j["sounds"]["impacts"].get<std::vector<std::string>>());
  Color expect;
  // The text goes through ParseColorText here too, so both sides of the comparison carry the same
  // conversion and rounding.
  ASSERT_TRUE(ParseColorText(j["look"]["paint"].get<std::string>(), expect));
  EXPECT_EQ(c.look.paint, expect);
}

// An absent turnSpeed falls back to 5 and is not an error, unlike maxSpeed, whose absence is
// refused in the cases below.
TEST(CarData, TurnSpeedMayBeLeftOut) {
  json j = ReadCar0();
  j["tuning"].erase("turnSpeed");
  CarData c;
  std::string err;
  ASSERT_TRUE(ParseCarData(j.dump(), "car_0.json", c, err)) << err;
  EXPECT_FLOAT_EQ(c.tuning.turnSpeed, 5.0f);
}

// One way to spoil a valid car file. The edit changes the JSON tree of car 0 in place, and the
// message is the complete text expected after the file name, so any rewording in the parser must
// be matched here.
struct BrokenCase {
  // Also the source of the test's name, so it must stay unique after punctuation and spaces become
  // underscores.
  const char* what;
  std::function<void(json&)> edit;
  const char* message; // after "data/cars/car_9.json: "
};

class BrokenCar : public ::testing::TestWithParam<BrokenCase> {};

// Edits a fresh copy of car 0, turns it back into text and parses that. The path passed in is only
// a label for the message, as the text comes from memory; car_9.json shows that the name is taken
// from the argument and not from the data.
TEST_P(BrokenCar, IsRefusedNamingFileAndField) {
  json j = ReadCar0();
  GetParam().edit(j);
  CarData c;
  std::string err;
  EXPECT_FALSE(ParseCarData(j.dump(), "data/cars/car_9.json", c, err));
  EXPECT_EQ(err, std::string("data/cars/car_9.json: ") + GetParam().message);
}

// Each row should leave a single fault, since only the first one found is reported. A braced list
// of plain values becomes a JSON array, so {12, 40} is a list whose first entry passes and whose
// second is named as myLayerMask[1]. The kind of number matters as well: 1e10 is a floating-point
// value and is refused as not whole, while 2147483648 is an integer and gets as far as the range
// check.
const BrokenCase kBroken[] = {
    {"missing tuning value", [](json& j) { j["tuning"].erase("maxSpeed"); }, "field \"tuning.maxSpeed\" is missing"},
    {"tuning value as text", [](json& j) { j["tuning"]["maxSpeed"] = "fast"; }, "field \"tuning.maxSpeed\" must be a number"},
    {"missing section", [](json& j) { j.erase("wheels"); }, "field \"wheels\" is missing"},
    {"section not an object", [](json& j) { j["body"] = 3; }, "field \"body\" must be an object"},
    {"zero mass", [](json& j) { j["body"]["mass"] = 0; }, "field \"body.mass\" must be above 0"},
    {"negative ride height", [](json& j) { j["tuning"]["rideHeight"] = -1; }, "field \"tuning.rideHeight\" must be above 0"},
    {"layer out of range", [](json& j) { j["tuning"]["myLayerMask"] = {12, 40}; },
     "field \"tuning.myLayerMask[1]\" must be a layer number from 0 to 31"},
    {"negative layer", [](json& j) { j["tuning"]["myLayerMask"] = {-1}; },
     "field \"tuning.myLayerMask[0]\" must be a layer number from 0 to 31"},
    {"layer as text", [](json& j) { j["tuning"]["myLayerMask"] = {"12"}; },
     "field \"tuning.myLayerMask[0]\" must be a layer number from 0 to 31"},
    {"fractional layer", [](json& j) { j["tuning"]["myLayerMask"] = {12.5}; },
     "field \"tuning.myLayerMask[0]\" must be a layer number from 0 to 31"},
    {"no layers", [](json& j) { j["tuning"]["myLayerMask"] = json::array(); },
     "field \"tuning.myLayerMask\" must hold at least 1 entries"},
    {"layers not a list", [](json& j) { j["tuning"]["myLayerMask"] = 12; }, "field \"tuning.myLayerMask\" must be a list"},
    {"colour with a bad digit", [](json& j) { j["look"]["paint"] = "D8322G"; },
     "field \"look.paint\" must be colour text RRGGBB (six upper-case hexadecimal digits)"},
    {"colour too short", [](json& j) { j["look"]["paint"] = "D8322"; },
     "field \"look.paint\" must be colour text RRGGBB (six upper-case hexadecimal digits)"},
    {"colour with a prefix", [](json& j) { j["look"]["paint"] = "#D8322B"; },
     "field \"look.paint\" must be colour text RRGGBB (six upper-case hexadecimal digits)"},
    {"unknown wheel style", [](json& j) { j["styles"]["wheel"] = "square"; },
     "field \"styles.wheel\" must be one of \"spokes\", \"dish\", \"mesh\", \"twin\", \"turbine\", \"steel\""},
    {"spoiler style as a number", [](json& j) { j["styles"]["spoiler"] = 2; }, "field \"styles.spoiler\" must be a text"},
    {"no styles", [](json& j) { j.erase("styles"); }, "field \"styles\" is missing"},
    {"flares too wide", [](json& j) { j["look"]["flares"] = 0.5; }, "field \"look.flares\" must be from 0 to 0.3"},
    {"colour in lower case", [](json& j) { j["look"]["paint"] = "d8322b"; },
     "field \"look.paint\" must be colour text RRGGBB (six upper-case hexadecimal digits)"},
    {"colour as a number", [](json& j) { j["look"]["paint"] = 0xD8322B; }, "field \"look.paint\" must be a text"},
    {"three wheels", [](json& j) { j["wheels"]["positions"].erase(3); }, "field \"wheels.positions\" must hold at least 4 entries"},
    {"five wheels", [](json& j) { j["wheels"]["positions"].push_back({0, 0, 0}); },
     "field \"wheels.positions\" must hold exactly 4 entries (FL, FR, RL, RR)"},
    {"wheel position of two numbers", [](json& j) { j["wheels"]["positions"][2] = {1, 2}; },
     "field \"wheels.positions[2]\" must be a list of 3 numbers"},
    {"wheel coordinate as text", [](json& j) { j["wheels"]["positions"][1][0] = "x"; },
     "field \"wheels.positions[1][0]\" must be a number"},
    {"collider of zero size", [](json& j) { j["body"]["colliders"][0]["size"] = {1, 0, 1}; },
     "field \"body.colliders[0].size\" must be above 0 on every axis"},
    {"no colliders", [](json& j) { j["body"]["colliders"] = json::array(); },
     "field \"body.colliders\" must hold at least 1 entries"},
    {"gravity flag as number", [](json& j) { j["body"]["useGravity"] = 1; }, "field \"body.useGravity\" must be true or false"},
    {"unknown body style", [](json& j) { j["look"]["style"] = "truck"; },
     "field \"look.style\" must be one of \"coupe\", \"hatch\", \"wagon\", \"sedan\", \"pickup\", \"roadster\", \"van\", \"fastback\", \"wedge\""},
    {"emitter colour of seven digits", [](json& j) { j["effects"]["smoke"]["startColor"] = "FFFFFF0"; },
     "field \"effects.smoke.startColor\" must be colour text RRGGBB or RRGGBBAA (upper-case hexadecimal digits)"},
    {"emitter colour as a list", [](json& j) { j["effects"]["smoke"]["startColor"] = {1, 1, 1, 1}; },
     "field \"effects.smoke.startColor\" must be a text"},
    {"paint with alpha", [](json& j) { j["look"]["paint"] = "D8322BFF"; },
     "field \"look.paint\" must be colour text RRGGBB (six upper-case hexadecimal digits)"},
    // Numbers beyond the field's type or range never reach the game.
    {"ride height of 2147483648", [](json& j) { j["tuning"]["rideHeight"] = 2147483648ll; },
     "field \"tuning.rideHeight\" must be at most 5"},
    {"speed beyond a float", [](json& j) { j["tuning"]["maxSpeed"] = 1e39; }, "field \"tuning.maxSpeed\" must be at most 200"},
    {"spring force of 1e308", [](json& j) { j["tuning"]["springForce"] = 1e308; },
     "field \"tuning.springForce\" must be at most 1000"},
    {"spokes beyond every integer", [](json& j) { j["wheels"]["spokes"] = 18446744073709551615ull; },
     "field \"wheels.spokes\" must be from 3 to 12"},
    {"particle count of 1e10", [](json& j) { j["effects"]["dirt"]["maxParticles"] = 1e10; },
     "field \"effects.dirt.maxParticles\" must be a whole number"},
    {"trail of 2147483648 points", [](json& j) { j["effects"]["trail"]["maxPoints"] = 2147483648ll; },
     "field \"effects.trail.maxPoints\" must be from 2 to 100000"},
    {"negative shift kick beyond its range", [](json& j) { j["tuning"]["shiftForce"] = -1e10; },
     "field \"tuning.shiftForce\" must be from -50 to 50"},
    {"wheel far off the car", [](json& j) { j["wheels"]["positions"][0][2] = 1e39; },
     "field \"wheels.positions[0][2]\" must be from -10 to 10"},
    {"layer beyond every integer", [](json& j) { j["tuning"]["myLayerMask"] = {18446744073709551615ull}; },
     "field \"tuning.myLayerMask[0]\" must be a layer number from 0 to 31"},
    // A misspelt field is refused, not left at its default.
    {"misspelt optional field", [](json& j) {
       // Leaving turnSpeed out is allowed, so after this erase the file is still valid and the
       // unknown name added next is the only fault. Without the check for unknown names, the car
       // would load with the default of 5 and the 9 would be lost silently.
       j["tuning"].erase("turnSpeed");
       j["tuning"]["turnSped"] = 9;
     }, "field \"tuning.turnSped\" is unknown (did you mean \"turnSpeed\"?)"},
    {"unknown section", [](json& j) { j["handling"] = json::object(); }, "field \"handling\" is unknown"},
    {"unknown emitter field", [](json& j) { j["effects"]["smoke"]["colour"] = "FFFFFF"; },
     "field \"effects.smoke.colour\" is unknown"},
    {"emitter count fractional", [](json& j) { j["effects"]["flame"]["burst"] = 2.5; },
     "field \"effects.flame.burst\" must be a whole number"},
    {"missing trail", [](json& j) { j["effects"].erase("trail"); }, "field \"effects.trail\" is missing"},
    {"empty clip name", [](json& j) { j["sounds"]["impacts"][1] = ""; }, "field \"sounds.impacts[1]\" must be a clip name"},
    {"clip name with a path", [](json& j) { j["sounds"]["backfires"][0] = "../../etc/passwd"; },
     "field \"sounds.backfires[0]\" must be a clip name"},
    {"squeal name with a slash", [](json& j) { j["sounds"]["tireSqueal"] = "a/b"; }, "field \"sounds.tireSqueal\" must be a clip name"},
    {"no backfires", [](json& j) { j["sounds"]["backfires"] = json::array(); },
     "field \"sounds.backfires\" must hold at least 1 entries"},
    {"engine volume above 1", [](json& j) { j["sounds"]["engineVolume"] = 1.5; },
     "field \"sounds.engineVolume\" must be from 0 to 1"},
    {"spokes out of range", [](json& j) { j["wheels"]["spokes"] = 40; }, "field \"wheels.spokes\" must be from 3 to 12"},
    {"name missing", [](json& j) { j.erase("name"); }, "field \"name\" is missing"},
};

// The last argument builds the name of each case from its description. GoogleTest accepts only
// letters, digits and underscores there and requires unique names, so "layer as text" becomes
// layer_as_text.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenCar, ::testing::ValuesIn(kBroken),
                         [](const auto& info) {
                           std::string n = info.param.what;
                           // The cast to unsigned char below is needed because isalnum is
                           // undefined for negative char values.
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Breaks two sections and expects one message. The json type keeps its keys sorted, so body comes
// before tuning in the dumped text; tuning is still the one reported, so the order follows the
// parser's checks and not the file.
TEST(CarData, TheFirstFaultIsTheOneReported) {
  json j = ReadCar0();
  j["tuning"].erase("gravity");
  j["body"].erase("mass");
  CarData c;
  std::string err;
  EXPECT_FALSE(ParseCarData(j.dump(), "f.json", c, err));
  EXPECT_EQ(err, "f.json: field \"tuning.gravity\" is missing");
}

// Covers failures before any field is looked at: text cut off before a value, empty text, and
// valid JSON whose top level is a list. These messages name the file but no field.
TEST(CarData, TextThatIsNotJsonOrNotAnObject) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{ \"name\": ", "f.json: is not valid JSON"},
      {"", "f.json: is not valid JSON"},
      {"[1, 2]", "f.json: must hold one JSON object"},
  };
  // The car and the error text are new in each round, so a message left by one case cannot satisfy
  // the next.
  for (const Case& k : cases) {
    CarData c;
    std::string err;
    EXPECT_FALSE(ParseCarData(k.text, "f.json", c, err)) << k.text;
    EXPECT_EQ(err, k.message) << k.text;
  }
}

// Goes through LoadCarData, which opens the path itself and puts that same path at the head of the
// message.
TEST(CarData, MissingFileIsRefused) {
  CarData c;
  std::string err;
  EXPECT_FALSE(LoadCarData("/nonexistent/car_0.json", c, err));
  EXPECT_EQ(err, "/nonexistent/car_0.json: cannot be read");
}

// Writes cars 0, 1, 2 and 4, with car 1 broken. A refused file is logged and passed over, while a
// missing number ends the list: 1 is skipped, 2 still loads, and the absence of 3 keeps 4 out.
TEST(CarData, ListSkipsARefusedFileAndLogsIt) {
  const char* tmpEnv = std::getenv("CS_TEST_TMP");
  std::filesystem::path dir = std::filesystem::path(tmpEnv ? tmpEnv : "/tmp") / "content_car_list";
  // Clears what an earlier run may have left; a stale car_3.json would close the gap and let car 4
  // into the list.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "cars");
  json good = ReadCar0();
  json bad = good;
  bad["tuning"]["maxSpeed"] = "fast";
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // on disk before LoadCarList reads them.
  std::ofstream(dir / "cars/car_0.json") << good.dump();
  std::ofstream(dir / "cars/car_1.json") << bad.dump();
  std::ofstream(dir / "cars/car_2.json") << good.dump();
  std::ofstream(dir / "cars/car_4.json") << good.dump(); // after a gap: not part of the list

  Log log;
  std::vector<CarData> cars = LoadCarList(dir.string(), log);
  ASSERT_EQ(cars.size(), 2u);
  EXPECT_EQ(cars[0].index, 0);
  // The index comes from the file's number and not from the place in the list, so the second car
  // loaded is still car 2.
  EXPECT_EQ(cars[1].index, 2);
  // Exactly one line: the refused car is reported, but the missing car_3.json that ends the list
  // is not.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  // The logged text is the parser's own message, headed by the full path, between the [content]
  // tag and the note that the car was skipped.
  EXPECT_EQ(log.Lines()[0].text,
            "[content] " + (dir / "cars/car_1.json").string() + ": field \"tuning.maxSpeed\" must be a number (car skipped)");
}

} // namespace
} // namespace cs
