#include "content/CarData.h"

#include <cctype>
#include <cmath>
#include <filesystem>

#include "content/FieldReader.h"

namespace cs {

using nlohmann::json;
using content::FieldReader;

namespace {

using Range = FieldReader::Range;

void ReadTuning(FieldReader& r, const json& root, CarTuning& t) {
  const json* o = r.Object(root, "", "tuning");
  if (!o) return;
  const std::string p = "tuning";
  r.Number(*o, p, "gravity", t.gravity, Range::NonNegative);
  r.Number(*o, p, "rideHeight", t.rideHeight, Range::Positive);
  r.Number(*o, p, "springForce", t.springForce, Range::Positive);
  r.Number(*o, p, "damping", t.damping, Range::NonNegative);
  r.Number(*o, p, "shiftForce", t.shiftForce);
  r.Number(*o, p, "bodyRoll", t.bodyRoll, Range::NonNegative);
  r.Number(*o, p, "acceleration", t.acceleration, Range::Positive);
  r.Number(*o, p, "maxSpeed", t.maxSpeed, Range::Positive);
  r.Number(*o, p, "driftThreshold", t.driftThreshold, Range::Positive);
  r.Number(*o, p, "driftAssist", t.driftAssist, Range::NonNegative);
  r.OptionalNumber(*o, p, "turnSpeed", t.turnSpeed, Range::Positive);
  const json* layers = r.Array(*o, p, "myLayerMask", 1);
  if (!layers) return;
  t.layers.clear();
  for (size_t i = 0; i < layers->size() && r.ok(); ++i) {
    const json& e = (*layers)[i];
    std::string ep = "tuning.myLayerMask[" + std::to_string(i) + "]";
    if (!e.is_number_integer()) return r.Fail(ep, "must be a layer number from 0 to 31");
    long long n = e.get<long long>();
    if (n < 0 || n > 31) return r.Fail(ep, "must be a layer number from 0 to 31");
    t.layers.push_back(int(n));
  }
}

void ReadBody(FieldReader& r, const json& root, CarBody& b) {
  const json* o = r.Object(root, "", "body");
  if (!o) return;
  const std::string p = "body";
  r.Number(*o, p, "mass", b.mass, Range::Positive);
  r.Number(*o, p, "drag", b.drag, Range::NonNegative);
  r.Number(*o, p, "angularDrag", b.angularDrag, Range::NonNegative);
  r.Number(*o, p, "inertiaScale", b.inertiaScale, Range::Positive);
  r.Bool(*o, p, "useGravity", b.useGravity);
  const json* cols = r.Array(*o, p, "colliders", 1);
  if (!cols) return;
  b.colliders.clear();
  for (size_t i = 0; i < cols->size() && r.ok(); ++i) {
    std::string cp = "body.colliders[" + std::to_string(i) + "]";
    const json& c = (*cols)[i];
    if (!c.is_object()) return r.Fail(cp, "must be an object");
    BoxShape box;
    r.Vector3(c, cp, "size", box.size);
    r.Vector3(c, cp, "center", box.center);
    if (r.ok() && (box.size.x <= 0 || box.size.y <= 0 || box.size.z <= 0))
      return r.Fail(cp + ".size", "must be above 0 on every axis");
    b.colliders.push_back(box);
  }
}

void ReadWheels(FieldReader& r, const json& root, CarWheels& w) {
  const json* o = r.Object(root, "", "wheels");
  if (!o) return;
  const std::string p = "wheels";
  r.Number(*o, p, "radius", w.radius, Range::Positive);
  r.Number(*o, p, "width", w.width, Range::Positive);
  r.Integer(*o, p, "spokes", w.spokes, 3, 12);
  const json* pos = r.Array(*o, p, "positions", 4);
  if (!pos) return;
  if (pos->size() != 4) return r.Fail("wheels.positions", "must hold exactly 4 entries (FL, FR, RL, RR)");
  for (size_t i = 0; i < 4 && r.ok(); ++i)
    r.Vector3((*pos)[i], "wheels.positions[" + std::to_string(i) + "]", w.positions[i]);
}

void ReadLook(FieldReader& r, const json& root, CarLook& l) {
  const json* o = r.Object(root, "", "look");
  if (!o) return;
  const std::string p = "look";
  std::string style;
  r.String(*o, p, "style", style);
  if (r.ok()) {
    static constexpr std::pair<const char*, BodyStyle> kStyles[] = {
        {"coupe", BodyStyle::Coupe},   {"hatch", BodyStyle::Hatch},       {"wagon", BodyStyle::Wagon},
        {"sedan", BodyStyle::Sedan},   {"pickup", BodyStyle::Pickup},     {"roadster", BodyStyle::Roadster},
        {"van", BodyStyle::Van},       {"fastback", BodyStyle::Fastback}, {"wedge", BodyStyle::Wedge}};
    bool found = false;
    std::string names;
    for (const auto& [n, v] : kStyles) {
      names += std::string(names.empty() ? "" : ", ") + "\"" + n + "\"";
      if (style == n) l.shape.style = v, found = true;
    }
    if (!found) r.Fail("look.style", "must be one of " + names);
  }
  r.Number(*o, p, "length", l.shape.length, Range::Positive);
  r.Number(*o, p, "width", l.shape.width, Range::Positive);
  r.Number(*o, p, "hullHeight", l.shape.hullHeight, Range::Positive);
  r.Number(*o, p, "cabinHeight", l.shape.cabinHeight, Range::Positive);
  r.Number(*o, p, "cabinLength", l.shape.cabinLength, Range::Positive);
  r.Number(*o, p, "cabinOffset", l.shape.cabinOffset);
  r.Number(*o, p, "bevel", l.shape.bevel, Range::NonNegative);
  r.OptionalBool(*o, p, "spoiler", l.shape.spoiler);
  r.OptionalNumber(*o, p, "flares", l.shape.flares, Range::NonNegative);
  if (r.ok() && l.shape.flares > 0.3f) r.Fail("look.flares", "must be from 0 to 0.3");
  r.OptionalBool(*o, p, "lightPod", l.shape.lightPod);
  r.OptionalBool(*o, p, "roofRack", l.shape.roofRack);
  r.Vector3(*o, p, "anchor", l.anchor);
  r.Vector3(*o, p, "camTarget", l.camTarget);
  r.String(*o, p, "paint", l.paintText);
  if (r.ok() && !ParseColorText(l.paintText, l.paint))
    r.Fail("look.paint", "must be colour text RRGGBB (six upper-case hexadecimal digits)");
  const json* ex = r.Array(*o, p, "exhausts", 0);
  if (!ex) return;
  l.exhausts.assign(ex->size(), Vec3(0));
  for (size_t i = 0; i < ex->size() && r.ok(); ++i)
    r.Vector3((*ex)[i], "look.exhausts[" + std::to_string(i) + "]", l.exhausts[i]);
}

// One style name of a kind, as its index in that kind's list.
template <size_t N>
void ReadStyle(FieldReader& r, const json& o, const std::string& key, const char* const (&names)[N], int& out) {
  std::string name;
  r.String(o, "styles", key, name);
  if (!r.ok()) return;
  std::string all;
  for (size_t i = 0; i < N; ++i) {
    all += std::string(i ? ", " : "") + "\"" + names[i] + "\"";
    if (name == names[i]) {
      out = int(i);
      return;
    }
  }
  r.Fail("styles." + key, "must be one of " + all);
}

void ReadStyles(FieldReader& r, const json& root, CarStyles& st) {
  const json* o = r.Object(root, "", "styles");
  if (!o) return;
  ReadStyle(r, *o, "wheel", kWheelStyleNames, st.wheel);
  ReadStyle(r, *o, "hood", kHoodStyleNames, st.hood);
  ReadStyle(r, *o, "spoiler", kSpoilerStyleNames, st.spoiler);
}

void ReadEmitter(FieldReader& r, const json& effects, const std::string& key, EmitterSettings& e) {
  const json* o = r.Object(effects, "effects", key);
  if (!o) return;
  const std::string p = "effects." + key;
  r.Number(*o, p, "rate", e.rate, Range::NonNegative);
  r.Number(*o, p, "lifetime", e.lifetime, Range::Positive);
  r.Number(*o, p, "startSpeed", e.startSpeed);
  r.Number(*o, p, "spread", e.spread, Range::NonNegative);
  r.Number(*o, p, "startSize", e.startSize, Range::NonNegative);
  r.Number(*o, p, "endSize", e.endSize, Range::NonNegative);
  r.Rgba(*o, p, "startColor", e.startColor);
  r.Rgba(*o, p, "endColor", e.endColor);
  r.Number(*o, p, "gravity", e.gravity);
  r.Number(*o, p, "drag", e.drag, Range::NonNegative);
  r.Integer(*o, p, "maxParticles", e.maxParticles, 1, 100000);
  r.Integer(*o, p, "burst", e.burst, 0, 100000);
}

void ReadEffects(FieldReader& r, const json& root, CarEffects& fx) {
  const json* o = r.Object(root, "", "effects");
  if (!o) return;
  ReadEmitter(r, *o, "smoke", fx.smoke);
  ReadEmitter(r, *o, "tire", fx.tire);
  ReadEmitter(r, *o, "dirt", fx.dirt);
  ReadEmitter(r, *o, "flame", fx.flame);
  const json* t = r.Object(*o, "effects", "trail");
  if (!t) return;
  const std::string p = "effects.trail";
  r.Number(*t, p, "width", fx.trail.width, Range::Positive);
  r.Number(*t, p, "minVertexDistance", fx.trail.minVertexDistance, Range::Positive);
  r.Rgba(*t, p, "color", fx.trail.color);
  r.Number(*t, p, "lifeAfterDetach", fx.trail.lifeAfterDetach, Range::NonNegative);
  r.Integer(*t, p, "maxPoints", fx.trail.maxPoints, 2, 1000000);
}

// Clip names become file names in the sounds folder: letters, digits, '_' and '-' only.
bool IsClipName(const std::string& n) {
  if (n.empty() || n.size() > 64) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

void ReadSounds(FieldReader& r, const json& root, CarSounds& s) {
  const json* o = r.Object(root, "", "sounds");
  if (!o) return;
  const std::string p = "sounds";
  r.StringList(*o, p, "impacts", s.impacts, 1);
  r.StringList(*o, p, "backfires", s.backfires, 1);
  r.String(*o, p, "tireSqueal", s.tireSqueal);
  r.String(*o, p, "blowOff", s.blowOff);
  for (size_t i = 0; i < s.impacts.size() && r.ok(); ++i)
    if (!IsClipName(s.impacts[i])) r.Fail("sounds.impacts[" + std::to_string(i) + "]", "must be a clip name");
  for (size_t i = 0; i < s.backfires.size() && r.ok(); ++i)
    if (!IsClipName(s.backfires[i])) r.Fail("sounds.backfires[" + std::to_string(i) + "]", "must be a clip name");
  if (r.ok() && !IsClipName(s.tireSqueal)) r.Fail("sounds.tireSqueal", "must be a clip name");
  if (r.ok() && !IsClipName(s.blowOff)) r.Fail("sounds.blowOff", "must be a clip name");
  r.Number(*o, p, "engineVolume", s.engineVolume, Range::Unit);
  r.Integer(*o, p, "cylinders", s.cylinders, 1, 16);
}

} // namespace

LayerMask CarTuning::layerMask() const {
  LayerMask m = 0;
  for (int l : layers)
    if (l >= 0 && l < 32) m |= LayerBit(l);
  return m;
}

bool ParseColorText(const std::string& text, Color& out) {
  if (text.size() != 6) return false;
  int v[6];
  for (size_t i = 0; i < 6; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') v[i] = c - '0';
    else if (c >= 'A' && c <= 'F') v[i] = c - 'A' + 10;
    else return false;
  }
  out = Color{float(v[0] * 16 + v[1]) / 255.0f, float(v[2] * 16 + v[3]) / 255.0f,
              float(v[4] * 16 + v[5]) / 255.0f, 1.0f};
  return true;
}

bool ParseCarData(const std::string& text, const std::string& file, CarData& out, std::string& error) {
  return content::ParseDataFile(text, file, out, error, [](FieldReader& r, const json& root, CarData& car) {
    r.String(root, "", "name", car.name);
    ReadTuning(r, root, car.tuning);
    ReadBody(r, root, car.body);
    ReadWheels(r, root, car.wheels);
    ReadLook(r, root, car.look);
    ReadStyles(r, root, car.styles);
    // The body's wheel arches stand over the axles.
    car.look.shape.axleFront = (car.wheels.positions[0].z + car.wheels.positions[1].z) * 0.5f;
    car.look.shape.axleRear = (car.wheels.positions[2].z + car.wheels.positions[3].z) * 0.5f;
    ReadEffects(r, root, car.effects);
    ReadSounds(r, root, car.sounds);
  });
}

bool LoadCarData(const std::string& path, CarData& out, std::string& error) {
  return content::LoadDataFile(path, out, error, ParseCarData);
}

std::vector<CarData> LoadCarList(const std::string& dataDir, Log& log) {
  std::vector<CarData> cars;
  for (int i = 0;; ++i) {
    std::string path = dataDir + "/cars/car_" + std::to_string(i) + ".json";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) break;
    CarData car;
    std::string error;
    if (!LoadCarData(path, car, error)) {
      log.Error("[content] " + error + " (car skipped)");
      continue;
    }
    car.index = i;
    cars.push_back(std::move(car));
  }
  return cars;
}

} // namespace cs
