#pragma once
// The authored values of one car, read from data/cars/car_N.json: driving tuning, the body's
// physics, the wheel layout, the body shape and default paint, effects and sound names.
//
// A file with a missing, wrong-typed, out-of-range or unknown field is refused as a whole
// with one message that names the file and the field, e.g.
//   data/cars/car_0.json: field "tuning.maxSpeed" is missing
// The ranges are in CarData.cpp beside each field. No exception leaves the loader.
#include <array>
#include <string>
#include <vector>

#include "driving/CarTuning.h"
#include "engine/core/DataReader.h"
#include "engine/core/Log.h"
#include "engine/core/MeshBuilder.h"
#include "engine/physics/Physics.h"

namespace cs {

struct BoxShape {
  Vec3 size{1, 1, 1};   // world units, full extents
  Vec3 center{0, 0, 0}; // in the car's local axes
};

// The rigid body of the car's root.
struct CarBody {
  float mass = 1;          // kilograms
  float drag = 0;          // linear drag (v *= 1 / (1 + drag * dt))
  float angularDrag = 0;   // angular drag
  float inertiaScale = 1;  // scales the inertia computed from the colliders
  bool useGravity = true;  // the world's gravity acts too (besides tuning.gravity)
  std::vector<BoxShape> colliders; // at least one
};

struct CarWheels {
  float radius = 0.35f;               // world units
  float width = 0.25f;                // world units
  int spokes = 5;                     // 3..12
  std::array<Vec3, 4> positions{};    // containers in local axes: FL, FR, RL, RR
};

struct CarLook {
  CarBodyShape shape;                 // the procedural body
  Vec3 anchor{0, 0, 0};               // bodyAnchor's local position (the body's sill point)
  std::string paintText = "FFFFFF";   // default paint as colour text RRGGBB
  Color paint{1, 1, 1, 1};            // the same, parsed
  Vec3 camTarget{0, 0, 0};            // local position of the camera target (first child)
  std::vector<Vec3> exhausts;         // local positions of the exhaust flame emitters
};

// The car's built-in part styles: indexes into the wheel, hood and spoiler style lists
// (kWheelStyleNames, kHoodStyleNames, kSpoilerStyleNames); the file names them.
struct CarStyles {
  int wheel = 0;
  int hood = 0;
  int spoiler = 0;
};

// One particle emitter's settings (what ParticleEmitter exposes).
struct EmitterSettings {
  float rate = 30;
  float lifetime = 1.5f;
  float startSpeed = 1;
  float spread = 0.5f;
  float startSize = 0.4f;
  float endSize = 1.6f;
  Color startColor{1, 1, 1, 0.6f};
  Color endColor{1, 1, 1, 0};
  float gravity = 0;
  float drag = 0.5f;
  int maxParticles = 400;
  int burst = 0;
};

struct TrailSettings {
  float width = 0.3f;
  float minVertexDistance = 0.25f;
  Color color{0.08f, 0.08f, 0.08f, 0.8f};
  float lifeAfterDetach = 30;
  int maxPoints = 2000;
};

struct CarEffects {
  EmitterSettings smoke, tire, dirt, flame;
  TrailSettings trail;
};

// Clip names from the clip library (data/sounds).
struct CarSounds {
  std::vector<std::string> impacts;
  std::vector<std::string> backfires;
  std::string tireSqueal;      // looped on the tyre source from creation, at volume 0
  std::string blowOff;         // played on gear changes in the middle band
  float engineVolume = 0.5f;   // the engine voice's level, 0..1
  int cylinders = 4;           // the engine voice's firing pattern
};

struct CarData {
  std::string file;     // where it was read from (for messages)
  std::string name;     // shown in the garage
  int index = 0;        // position in the car list
  CarTuning tuning;
  CarBody body;
  CarWheels wheels;
  CarLook look;
  CarStyles styles;
  CarEffects effects;
  CarSounds sounds;
};

// Parses a car file's text. `file` names it in the message. On failure returns false and
// sets `error` to one line naming the file and the field; `out` is then unspecified.
bool ParseCarData(const std::string& text, const std::string& file, CarData& out, std::string& error);
// Reads and parses a file (a missing or unreadable file is refused the same way).
bool LoadCarData(const std::string& path, CarData& out, std::string& error);

// The cars of the game: dataDir/cars/car_0.json, car_1.json, ... up to the first number with
// no file. A refused file is logged as an error and skipped, so the list may have gaps in
// `index`; an empty result means no car could be read.
std::vector<CarData> LoadCarList(const std::string& dataDir, Log& log);

} // namespace cs
