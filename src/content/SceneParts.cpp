/*
 * Builds the pieces that scenes are put together from: driving controls, chase camera, sun, walls
 * and cones. Each builder creates its objects in the engine, wires the components to each other
 * and returns pointers or references to the parts a caller still has to bind. Most drawn pieces go
 * through MeshObject, which sets name, layer and mesh in one place.
 */
#include "content/SceneParts.h"

#include "driving/KnockableProp.h"
#include "content/Sprites.h"
#include "content/TrackBuilder.h"
#include "driving/CameraShake.h"
#include "driving/FollowCam.h"
#include "driving/VirtualButton.h"
#include "driving/VirtualWheel.h"
#include "engine/core/MeshBuilder.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UiTheme.h"
#include "platform/Layers.h"

namespace cs {

// Sets the angle outright, so calling it twice with 30 gives 30, not 60.
void SetScreenRotation(Transform& t, float degrees) { t.SetRotation(AngleAxis(degrees, Vec3(0, 0, 1))); }

DrivingHud BuildDrivingHud(Engine& e) {
  DrivingHud hud;
  e.BeginBatch();
  Canvas& canvas = theme::AddScreenCanvas(e, "Canvas");
  canvas.matchWidthOrHeight = 0.5f;
  GameObject& canvasObj = canvas.gameObject();
  hud.canvas = &canvas;

  // Steering wheel, bottom left. Its centre is the pivot the finger's angle is taken about.
  GameObject& wheelObj = theme::AddUiObject(e, canvasObj.transform(), "SteeringWheel");
  // The centre sits 280 units in from both edges and the wheel reaches 210 from it, which leaves a
  // margin of 70.
  PlaceRect(wheelObj, {0, 0}, {280, 280}, {420, 420});
  auto& bg = wheelObj.AddComponent<Image>();
  bg.sprite = GetSprite(SpriteKind::WheelBackground);
  hud.wheelBackground = &bg;
  GameObject& wheelPic = theme::AddUiObject(e, wheelObj.transform(), "WheelImage");
  PlaceRect(wheelPic, {0.5f, 0.5f}, {0, 0}, {370, 370});
  auto& wi = wheelPic.AddComponent<Image>();
  wi.sprite = GetSprite(SpriteKind::SteeringWheel);
  wi.raycastTarget = false; // the background takes the finger
  hud.wheelImage = &wi;
  hud.wheel = &wheelObj.AddComponent<VirtualWheel>();

  // Brake, bottom right.
  GameObject& brakeObj = theme::AddUiObject(e, canvasObj.transform(), "BrakeBTN");
  // Offsets count from the anchored corner, so x is negative here, and both are negative for the
  // pause button.
  PlaceRect(brakeObj, {1, 0}, {-250, 240}, {270, 270});
  auto& bi = brakeObj.AddComponent<Image>();
  bi.sprite = GetSprite(SpriteKind::BrakeButton);
  hud.brakeImage = &bi;
  auto& vb = brakeObj.AddComponent<VirtualButton>();
  vb.myImage = &bi;
  // Taken from the image above, so the sprite must be set before this line.
  vb.defaultSprite = bi.sprite;
  vb.heldSprite = GetSprite(SpriteKind::BrakeButtonHeld);
  hud.brake = &vb;

  // Pause, top right; the event run binds it.
  GameObject& pauseObj = theme::AddUiObject(e, canvasObj.transform(), "PauseBTN");
  PlaceRect(pauseObj, {1, 1}, {-95, -95}, {130, 130});
  auto& pi = pauseObj.AddComponent<Image>();
  pi.sprite = GetSprite(SpriteKind::PauseButton);
  hud.pauseImage = &pi;
  hud.pauseButton = &pauseObj.AddComponent<Button>();
  e.EndBatch();
  return hud;
}

ChaseCamera BuildChaseCamera(Engine& e, const ChaseCameraSettings& s) {
  ChaseCamera out;
  e.BeginBatch();
  GameObject& rig = e.CreateObject("CameraRig");
  // Starts where the rig would trail a target at the origin: (0, 30, -15.5) with the default
  // settings.
  rig.transform().localPosition = {0, s.height, -s.offset};
  // Looking towards +z, pitched down, no roll: the wheel's "up" is then +z on screen.
  rig.transform().localRotation = Euler(s.pitch, 0, 0);
  auto& follow = rig.AddComponent<FollowCam>();
  // The follower gets the same height and offset as the starting place, so the two agree from the
  // first frame.
  follow.height = s.height;
  follow.speed = s.speed;
  follow.offset = s.offset;
  out.follow = &follow;
  GameObject& camObj = e.CreateObject("Main Camera", &rig.transform());
  camObj.tag = "MainCamera";
  auto& cam = camObj.AddComponent<Camera>();
  cam.fieldOfView = s.fieldOfView;
  cam.farClip = 1200;
  out.camera = &cam;
  out.shake = &camObj.AddComponent<CameraShake>();
  e.EndBatch();
  return out;
}

GameObject& MeshObject(Engine& e, const std::string& name, Transform* parent, std::shared_ptr<const Mesh> mesh,
                       int layer) {
  GameObject& o = e.CreateObject(name, parent);
  o.layer = layer;
  o.AddComponent<MeshRenderer>().mesh = std::move(mesh);
  return o;
}

void BuildBoundaryWalls(Engine& e, Transform* parent, const Bounds& area, float margin, float height) {
  const Vec3 mid = area.center(), size = area.size();
  // Distances from the area's middle to the walls' centre lines. For an area 100 wide and a margin
  // of 10, wx is 60; the walls are 1.5 thick, so their inner faces stand 9.25 outside the area.
  // The walls along x are 121.5 long and end at 60.75, flush with the outer faces of the other
  // two, so the corners have no gap.
  const float wx = size.x * 0.5f + margin, wz = size.z * 0.5f + margin;
  const float thick = 1.5f;
  struct WallSpec {
    const char* name;
    Vec3 at;
    Vec3 size;
  } walls[4] = {
      {"Wall_N", {mid.x, height * 0.5f, mid.z + wz}, {2 * wx + thick, height, thick}},
      {"Wall_S", {mid.x, height * 0.5f, mid.z - wz}, {2 * wx + thick, height, thick}},
      {"Wall_E", {mid.x + wx, height * 0.5f, mid.z}, {thick, height, 2 * wz + thick}},
      {"Wall_W", {mid.x - wx, height * 0.5f, mid.z}, {thick, height, 2 * wz + thick}},
  };
  for (const WallSpec& w : walls) {
    GameObject& o = MeshObject(e, w.name, parent,
                               std::make_shared<const Mesh>(MakeRoundedBox(w.size, 0.2f, Color{0.72f, 0.72f, 0.7f, 1})),
                               layers::kObstacle);
    o.transform().localPosition = w.at;
    // Same size as the drawn box, but with square edges where the mesh is rounded by 0.2.
    o.AddComponent<BoxCollider>().size = w.size;
  }
}

KnockableProp& BuildCone(Engine& e, Transform* parent, const std::string& id, Vec3 position) {
  // Made on the first call and shared by every cone after it, so a long row of cones costs one
  // mesh. Changing it would change them all.
  static const auto mesh = std::make_shared<const Mesh>(MakeCone(0.75f, 0.2f));
  GameObject& cone = MeshObject(e, "Cone_" + id, parent, mesh, layers::kLooseObstacle);
  cone.transform().localPosition = position;
  auto& body = cone.AddComponent<Rigidbody>();
  body.mass = 0.0025f; // a cone weighs a four-hundredth of a car
  body.drag = 0.5f;
  body.angularDrag = 0.5f;
  auto& bc = cone.AddComponent<BoxCollider>();
  bc.size = {0.45f, 0.75f, 0.45f};
  // Raised by half the 0.75 height: the cone's origin is at its foot, so `position` is the point
  // on the ground.
  bc.center = {0, 0.375f, 0};
  auto& prop = cone.AddComponent<KnockableProp>();
  prop.body = &body;
  // A sibling of the cone, not its child, so the zone stays where the cone first stood when the
  // cone is knocked away. It reaches 1.75 units to each side and from y = 0 to 2 above `position`.
  GameObject& zone = e.CreateObject("ConeZone_" + id, parent);
  zone.layer = layers::kLooseObstacle;
  zone.transform().localPosition = position;
  auto& trigger = zone.AddComponent<BoxCollider>();
  trigger.isTrigger = true;
  trigger.size = {3.5f, 2, 3.5f};
  trigger.center = {0, 1, 0};
  // Links zone to cone; the prop must exist by now, which is why the zone is built last.
  zone.AddComponent<PropWaker>().prop = &prop;
  return prop;
}

Light& BuildSun(Engine& e) {
  GameObject& o = e.CreateObject("Directional Light");
  o.transform().localRotation = Euler(52, -35, 0);
  return o.AddComponent<Light>();
}

} // namespace cs
