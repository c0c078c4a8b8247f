#pragma once
// The renderer's benchmark scene: two cars circling on a ground with scenery (about twenty
// meshes), four particle emitters at their particle cap, two long skid-mark trails and a
// small HUD. Built on the engine like any scene; no GL needed to build or run it.
namespace cs {

class Engine;

// Builds the scene into the engine, then runs warmUpSeconds of frames (undrawn while the
// engine has no renderer yet) so that the trails are long and the emitters full. As a
// registered scene's builder, pass 0: frames cannot run inside a scene load.
void BuildRenderBenchScene(Engine& engine, float warmUpSeconds = 20);

} // namespace cs
