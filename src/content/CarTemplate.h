#pragma once
// Cars as templates: a factory that builds a car's object tree from its data.
//
//   Car_N (layer 8, tag "Player")  Rigidbody, BoxColliders, CarController (off until a
//                                  scene switches it on), EngineSound, SplineProjector
//     CamTarget                    the first child: what the chase camera follows
//     bodyAnchor                   pivot rolled in drifts
//       Body                       MeshRenderer, "_PriColor" = the default paint
//         HoodMount                empty as authored; the fitted Hood (MeshRenderer) is child 0
//         SpoilerMount             empty as authored; the fitted Spoiler is child 0
//     WheelBase_FL/FR/RL/RR        wheel containers (front 0, 1; rear left 2; rear right 3)
//       WheelMount                 child 0, empty as authored
//         Wheel                    the fitted wheel: child 0 of child 0, the wheel MeshRenderer
//
// The root's CarParts lists the renderers, mounts and part models of every style.
//     TireSound, ImpactSound, BackfireSound, BlowOffSound   the car's audio sources
//     Smoke_L/R, TireFx_L/R, Dirt_L/R, Flame_N              particle emitters
#include <memory>

#include "content/CarData.h"
#include "engine/core/Engine.h"
#include "services/ClipSynth.h"

namespace cs {

// The four wheel containers' names, in CarController's index order.
inline constexpr const char* kWheelBaseNames[4] = {"WheelBase_FL", "WheelBase_FR", "WheelBase_RL", "WheelBase_RR"};

// Who fits the parts on the car's empty mounts: the template itself, with the car's built-in
// styles and paint (FitBuiltInLook), or nobody, for an appearance component on the root
// that fits the saved look when the car is created.
enum class CarLookFitting { BuiltIn, None };

// Builds one car's tree under `parent` (or at the root). Clips are looked up by name in
// `clips`; a missing clip is logged and replaced by a short silence. The CarController is
// left switched off: its set-up needs a track scene, and the wheels fitted by then.
GameObject& BuildCar(Engine& engine, const CarData& car, const ClipLibrary& clips, Transform* parent = nullptr,
                     CarLookFitting fitting = CarLookFitting::BuiltIn);

// The same as a template, for Engine::Instantiate and the event run's car list.
Template MakeCarTemplate(const CarData& car, std::shared_ptr<const ClipLibrary> clips,
                         CarLookFitting fitting = CarLookFitting::BuiltIn);

// The skid-mark trail a drifting car leaves under its rear wheels.
Template MakeTrailTemplate(const TrailSettings& settings);

// Height of the car's root above the surface when it rests on its springs (all four rays
// carrying the weight), so a spawned car settles without a drop.
float RestHeight(const CarData& car, float worldGravity = 9.81f);

// The meshes of a car, shared by every copy built from the same data: the body and one
// mesh per wheel, hood and spoiler style, in style-index order, sized for this body.
struct CarMeshes {
  std::shared_ptr<const Mesh> body;
  std::vector<std::shared_ptr<const Mesh>> wheels, hoods, spoilers;
};
CarMeshes MakeCarMeshes(const CarData& car);
std::shared_ptr<const Mesh> CarBodyMesh(const CarData& car);

} // namespace cs
