#pragma once
// Pieces every track scene has: the driving controls on a canvas, the chase camera rig and
// the sun.
#include "engine/core/Engine.h"
#include "engine/core/Render.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiBuild.h"

namespace cs {

class VirtualWheel;
class VirtualButton;
class FollowCam;
class CameraShake;
class KnockableProp;

// A canvas (reference 1920 x 1080) with the steering wheel at the bottom left (its
// background carries VirtualWheel, the turning picture is its first child), the brake
// button "BrakeBTN" at the bottom right and the pause button at the top right.
struct DrivingHud {
  Canvas* canvas = nullptr;
  VirtualWheel* wheel = nullptr;
  Image* wheelBackground = nullptr;
  Image* wheelImage = nullptr;   // the turning picture
  VirtualButton* brake = nullptr;
  Image* brakeImage = nullptr;
  Image* pauseImage = nullptr;
  Button* pauseButton = nullptr;
};
DrivingHud BuildDrivingHud(Engine& engine);

// The chase camera: a rig with FollowCam at a fixed altitude, looking towards +z pitched
// down, and under it the Camera with CameraShake (the shake writes the child's local
// position, never the rig's).
struct ChaseCamera {
  FollowCam* follow = nullptr;
  Camera* camera = nullptr;
  CameraShake* shake = nullptr;
};
struct ChaseCameraSettings {
  // Looking steeply down at the car from behind, aimed at it, so the car sits in the middle
  // of the screen and road shows ahead in every heading, also towards the bottom of the
  // screen while the camera trails a fast car.
  float height = 30;    // world units, the rig's altitude
  float speed = 10;     // per second, follow rate
  float offset = 15.5f; // world units behind (on -z of) the target: height / tan(pitch)
  float pitch = 62;     // degrees the view looks down
  float fieldOfView = 52;
};
ChaseCamera BuildChaseCamera(Engine& engine, const ChaseCameraSettings& settings = {});

// A directional light shining down at an angle.
Light& BuildSun(Engine& engine);

// An object on `layer` under `parent` that draws `mesh`.
GameObject& MeshObject(Engine& engine, const std::string& name, Transform* parent, std::shared_ptr<const Mesh> mesh,
                       int layer);

// Four boundary walls "Wall_N", "Wall_S", "Wall_E", "Wall_W" on layer 14 under `parent`: a
// rectangle `margin` outside `area` (its xz extent), `height` tall, standing on y = 0.
void BuildBoundaryWalls(Engine& engine, Transform* parent, const Bounds& area, float margin, float height);

// A traffic cone "Cone_<id>" on layer 15 standing at `position` under `parent`: a light body
// a car knocks over. It stands frozen until the player's car enters the zone around it
// ("ConeZone_<id>", a trigger), so a track lined with cones costs nothing while no car is near.
KnockableProp& BuildCone(Engine& engine, Transform* parent, const std::string& id, Vec3 position);

// Screen-axis rotation of a UI picture (counter-clockwise degrees), as the wheel reads it.
void SetScreenRotation(Transform& t, float degrees);

} // namespace cs
