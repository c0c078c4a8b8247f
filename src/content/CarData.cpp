/*
 * Turns a car's JSON text into a CarData, holding every number to a range on the way. ParseCarData
 * and LoadCarData differ only in where the text comes from: both hand their DataReader to ReadCar,
 * which runs one function per section over the same root object. Those functions return nothing; a
 * refusal stays in the DataReader, and ReadCar asks for it once, after the last section.
 * LoadCarList walks the numbered files and keeps the cars that pass.
 */
#include "content/CarData.h"

#include <cctype>
#include <cmath>
#include <filesystem>


namespace cs {

namespace {

// Local positions on the car (wheels, colliders, exhausts, anchors): a car is a few metres.
constexpr float kLocal = 10;
constexpr size_t kMaxClips = 16;

// The fields are written straight into `t`, so after a refusal it may be half filled; ReadCar then
// drops the whole car.
void ReadTuning(DataObject& root, CarTuning& t) {
  DataObject o = root.Object("tuning");
  o.Number("gravity", t.gravity, 0, 100);
  o.Number("rideHeight", t.rideHeight, Above(0), 5);
  o.Number("springForce", t.springForce, Above(0), 1000);
  o.Number("damping", t.damping, 0, 1000);
  o.Number("shiftForce", t.shiftForce, -50, 50);
  o.Number("bodyRoll", t.bodyRoll, 0, 45);
  o.Number("acceleration", t.acceleration, Above(0), 500);
  o.Number("maxSpeed", t.maxSpeed, Above(0), 200);
  o.Number("driftThreshold", t.driftThreshold, Above(0), 100);
  o.Number("driftAssist", t.driftAssist, 0, 100);
  o.OptionalNumber("turnSpeed", t.turnSpeed, Above(0), 100);
  DataList layers = o.List("myLayerMask", 1, 32);
  // Layers are gathered aside and moved in together, so a bad entry or a refused list never leaves
  // `t.layers` partly replaced.
  std::vector<int> read(layers.size());
  for (size_t i = 0; i < read.size(); ++i)
    if (!layers.Layer(i, read[i])) return;
  if (layers) t.layers = std::move(read);
}

void ReadBody(DataObject& root, CarBody& b) {
  DataObject o = root.Object("body");
  o.Number("mass", b.mass, Above(0), 100000);
  o.Number("drag", b.drag, 0, 100);
  o.Number("angularDrag", b.angularDrag, 0, 100);
  o.Number("inertiaScale", b.inertiaScale, Above(0), 100);
  o.Bool("useGravity", b.useGravity);
  DataList cols = o.List("colliders", 1, 16);
  if (!cols) return;
  // The list is rebuilt from the file, so no box already in `b` survives beside the authored ones.
  b.colliders.clear();
  for (size_t i = 0; i < cols.size(); ++i) {
    DataObject c = cols.Object(i);
    if (!c) return;
    BoxShape box;
    if (!c.Vector3("size", box.size, 0, 2 * kLocal) || !c.Vector3("center", box.center, -kLocal, kLocal)) return;
    // The range given to Vector3 lets 0 through, so a flat box is caught here: a size of (2, 0, 4)
    // passes the 0 to 20 range and is refused for its y.
    if (box.size.x <= 0 || box.size.y <= 0 || box.size.z <= 0) return c.Fail("size", "must be above 0 on every axis");
    b.colliders.push_back(box);
  }
}

void ReadWheels(DataObject& root, CarWheels& w) {
  DataObject o = root.Object("wheels");
  o.Number("radius", w.radius, Above(0), 2);
  o.Number("width", w.width, Above(0), 2);
  o.Number("spokes", w.spokes, 3, 12);
  // The list is read with a loose upper limit so that five entries, say, get the message below,
  // which spells out the wheel order. That order matters: ReadCar takes entries 0 and 1 as the
  // front axle, 2 and 3 as the rear.
  DataList pos = o.List("positions", 4, 64);
  if (!pos) return;
  if (pos.size() != 4) return o.Fail("positions", "must hold exactly 4 entries (FL, FR, RL, RR)");
  for (size_t i = 0; i < 4; ++i)
    if (!pos.Vector3(i, w.positions[i], -kLocal, kLocal)) return;
}

void ReadLook(DataObject& root, CarLook& l) {
  DataObject o = root.Object("look");
  o.Choice("style", l.shape.style,
           {{"coupe", BodyStyle::Coupe}, {"hatch", BodyStyle::Hatch}, {"wagon", BodyStyle::Wagon},
            {"sedan", BodyStyle::Sedan}, {"pickup", BodyStyle::Pickup}, {"roadster", BodyStyle::Roadster},
            {"van", BodyStyle::Van}, {"fastback", BodyStyle::Fastback}, {"wedge", BodyStyle::Wedge}});
  o.Number("length", l.shape.length, Above(0), 2 * kLocal);
  o.Number("width", l.shape.width, Above(0), kLocal);
  o.Number("hullHeight", l.shape.hullHeight, Above(0), 5);
  o.Number("cabinHeight", l.shape.cabinHeight, Above(0), 5);
  o.Number("cabinLength", l.shape.cabinLength, Above(0), 2 * kLocal);
  o.Number("cabinOffset", l.shape.cabinOffset, -kLocal, kLocal);
  o.Number("bevel", l.shape.bevel, 0, 1);
  // The body extras from here to the roof rack may be left out of the file; the other look fields
  // are required.
  o.OptionalBool("spoiler", l.shape.spoiler);
  o.OptionalNumber("flares", l.shape.flares, 0.0f, 0.3f);
  o.OptionalBool("lightPod", l.shape.lightPod);
  o.OptionalBool("roofRack", l.shape.roofRack);
  o.Vector3("anchor", l.anchor, -kLocal, kLocal);
  o.Vector3("camTarget", l.camTarget, -kLocal, kLocal);
  // The text form is made again from the parsed colour, so `paint` and `paintText` cannot
  // disagree.
  if (o.ColorText("paint", l.paint)) l.paintText = ColorTextOf(l.paint);
  // An empty list is allowed here, for a car with no exhaust flames; the colliders and clip lists
  // need at least one entry.
  DataList ex = o.List("exhausts", 0, 8);
  ex.Vector3s(l.exhausts, -kLocal, kLocal);
}

void ReadEmitter(DataObject& effects, const char* key, EmitterSettings& e) {
  DataObject o = effects.Object(key);
  o.Number("rate", e.rate, 0, 10000);
  o.Number("lifetime", e.lifetime, Above(0), 60);
  o.Number("startSpeed", e.startSpeed, -100, 100);
  o.Number("spread", e.spread, 0, 100);
  o.Number("startSize", e.startSize, 0, 100);
  o.Number("endSize", e.endSize, 0, 100);
  o.ColorText("startColor", e.startColor, Alpha::Allowed);
  o.ColorText("endColor", e.endColor, Alpha::Allowed);
  o.Number("gravity", e.gravity, -100, 100);
  o.Number("drag", e.drag, 0, 100);
  o.Number("maxParticles", e.maxParticles, 1, 100000);
  o.Number("burst", e.burst, 0, 100000);
}

void ReadEffects(DataObject& root, CarEffects& fx) {
  DataObject o = root.Object("effects");
  ReadEmitter(o, "smoke", fx.smoke);
  ReadEmitter(o, "tire", fx.tire);
  ReadEmitter(o, "dirt", fx.dirt);
  ReadEmitter(o, "flame", fx.flame);
  DataObject t = o.Object("trail");
  t.Number("width", fx.trail.width, Above(0), 10);
  t.Number("minVertexDistance", fx.trail.minVertexDistance, Above(0), 100);
  t.ColorText("color", fx.trail.color, Alpha::Allowed);
  t.Number("lifeAfterDetach", fx.trail.lifeAfterDetach, 0, 3600);
  t.Number("maxPoints", fx.trail.maxPoints, 2, 100000);
}

// The built-in part styles, each by its name in its kind's list.
void ReadStyles(DataObject& root, CarStyles& st) {
  DataObject o = root.Object("styles");
  // Finds the name's place in the given array and stores it as the style index: the third name
  // gives 2. The order of the name arrays is therefore part of what a style means, and `out`
  // changes only when the name is found.
  auto read = [&o](std::string_view key, const auto& names, int& out) {
    std::vector<std::string_view> list(std::begin(names), std::end(names));
    size_t i = 0;
    if (o.Choice(key, i, list)) out = int(i);
  };
  read("wheel", kWheelStyleNames, st.wheel);
  read("hood", kHoodStyleNames, st.hood);
  read("spoiler", kSpoilerStyleNames, st.spoiler);
}

// Clip names become file names in the sounds folder: letters, digits, '_' and '-' only.
bool IsClipName(const std::string& n) {
  if (n.empty() || n.size() > 64) return false;
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // hold for bytes above 127. Dots and slashes fail the test, so a name cannot lead out of its
  // folder: "../horn" stops at its first character.
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

// Looser than IsClipName on purpose: an empty or 65-character name gets past the text rule and is
// refused with the clip name message.
constexpr TextRule kClipText{.maxBytes = 1024, .allowEmpty = true}; // IsClipName says the rest

// `out` is replaced only once every name has passed; one bad name refuses the list and is reported
// by its position.
void ReadClipList(DataObject& o, const char* key, std::vector<std::string>& out) {
  DataList l = o.List(key, 1, kMaxClips);
  std::vector<std::string> names;
  if (!l.Strings(names, kClipText)) return;
  for (size_t i = 0; i < names.size(); ++i)
    if (!IsClipName(names[i])) return l.Fail(i, "must be a clip name");
  out = std::move(names);
}

void ReadClip(DataObject& o, const char* key, std::string& out) {
  std::string name;
  if (!o.String(key, name, kClipText)) return;
  if (!IsClipName(name)) return o.Fail(key, "must be a clip name");
  out = std::move(name);
}

void ReadSounds(DataObject& root, CarSounds& s) {
  DataObject o = root.Object("sounds");
  ReadClipList(o, "impacts", s.impacts);
  ReadClipList(o, "backfires", s.backfires);
  ReadClip(o, "tireSqueal", s.tireSqueal);
  ReadClip(o, "blowOff", s.blowOff);
  o.Number("engineVolume", s.engineVolume, 0, 1);
  o.Number("cylinders", s.cylinders, 1, 16);
}

bool ReadCar(DataReader& r, CarData& out, std::string& error) {
  CarData car;
  car.file = r.file();
  {
    // The root lives in its own block because its closing adds the check for unknown fields;
    // reading the error before that would miss them.
    DataObject root = r.Root();
    root.String("name", car.name, {.maxBytes = 64});
    ReadTuning(root, car.tuning);
    ReadBody(root, car.body);
    ReadWheels(root, car.wheels);
    ReadLook(root, car.look);
    ReadStyles(root, car.styles);
    ReadEffects(root, car.effects);
    ReadSounds(root, car.sounds);
  } // the unknown fields are refused here
  error = r.error();
  if (!r.ok()) return false;
  // The body's wheel arches stand over the axles.
  car.look.shape.axleFront = (car.wheels.positions[0].z + car.wheels.positions[1].z) * 0.5f;
  car.look.shape.axleRear = (car.wheels.positions[2].z + car.wheels.positions[3].z) * 0.5f;
  out = std::move(car);
  return true;
}

} // namespace

bool ParseCarData(const std::string& text, const std::string& file, CarData& out, std::string& error) {
  DataReader r(file);
  // The outcome is not tested here; ReadCar checks the reader's state and reports bad text and bad
  // fields alike.
  r.Parse(text);
  return ReadCar(r, out, error);
}

bool LoadCarData(const std::string& path, CarData& out, std::string& error) {
  DataReader r(path);
  r.Load();
  return ReadCar(r, out, error);
}

std::vector<CarData> LoadCarList(const std::string& dataDir, Log& log) {
  std::vector<CarData> cars;
  for (int i = 0;; ++i) {
    std::string path = dataDir + "/cars/car_" + std::to_string(i) + ".json";
    std::error_code ec;
    // With an error code passed, exists does not throw; a path that cannot be examined counts as
    // absent and ends the list.
    if (!std::filesystem::exists(path, ec)) break;
    CarData car;
    std::string error;
    if (!LoadCarData(path, car, error)) {
      log.Error("[content] " + error + " (car skipped)");
      continue;
    }
    // The index is the file's number, not the place in the vector: if car_1 is refused, car_2 sits
    // at place 1 with index 2.
    car.index = i;
    cars.push_back(std::move(car));
  }
  return cars;
}

} // namespace cs
