#pragma once
// The renderer's benchmark scene: two cars circling on a ground with scenery (about twenty
// meshes), four particle emitters at their particle cap, two long skid-mark trails and a
// small HUD. Built on the engine like any scene; no GL needed to build or run it.
namespace cs {

class Engine;

// Builds the scene into the engine. warmUpSeconds of frames are run first (without
// drawing when the engine has no renderer yet) so the trails and emitters are full.
void BuildRenderBenchScene(Engine& engine, float warmUpSeconds = 20);

} // namespace cs
