#pragma once
// Cars as templates: a factory that builds a car's object tree from its data.
//
//   Car_N (layer 8, tag "Player")  Rigidbody, BoxColliders, CarController (off until a
//                                  scene switches it on), EngineSound, SplineProjector
//     CamTarget                    the first child: what the chase camera follows
//     bodyAnchor                   pivot rolled in drifts
//       Body                       MeshRenderer, "_PriColor" = the default paint
//     WheelBase_FL/FR/RL/RR        wheel containers (front 0, 1; rear left 2; rear right 3)
//       WheelMount                 child 0
//         Wheel                    child 0 of child 0: the wheel MeshRenderer
//     TireSound, ImpactSound, BackfireSound, BlowOffSound   the car's audio sources
//     Smoke_L/R, TireFx_L/R, Dirt_L/R, Flame_N              particle emitters
#include <memory>

#include "content/CarData.h"
#include "engine/core/Engine.h"
#include "services/ClipSynth.h"

namespace cs {

// The four wheel containers' names, in CarController's index order.
inline constexpr const char* kWheelBaseNames[4] = {"WheelBase_FL", "WheelBase_FR", "WheelBase_RL", "WheelBase_RR"};

// Builds one car's tree under `parent` (or at the root). Clips are looked up by name in
// `clips`; a missing clip is logged and replaced by a short silence. The CarController is
// left switched off: its set-up needs a track scene.
GameObject& BuildCar(Engine& engine, const CarData& car, const ClipLibrary& clips, Transform* parent = nullptr);

// The same as a template, for Engine::Instantiate and the event run's car list.
Template MakeCarTemplate(const CarData& car, std::shared_ptr<const ClipLibrary> clips);

// The skid-mark trail a drifting car leaves under its rear wheels.
Template MakeTrailTemplate(const TrailSettings& settings);

// Height of the car's root above the surface when it rests on its springs (all four rays
// carrying the weight), so a spawned car settles without a drop.
float RestHeight(const CarData& car, float worldGravity = 9.81f);

// The meshes of a car, shared by every copy built from the same data.
std::shared_ptr<const Mesh> CarBodyMesh(const CarData& car);
std::shared_ptr<const Mesh> CarWheelMesh(const CarData& car);

} // namespace cs
