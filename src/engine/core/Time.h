#pragma once
// Frame and physics time. deltaTime is the scaled frame time, capped at 1/3 s; inside fixed
// steps it reads as the fixed step. Time scale 0 runs no fixed step.

namespace cs {

struct Time {
  float timeScale = 1.0f;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;

  // Read these through the accessors: they switch to the fixed step inside FixedUpdate.
  float deltaTime() const { return inFixedStep ? fixedDeltaTime : frameDelta; }
  float unscaledDeltaTime() const { return unscaledDelta; }
  double time() const { return inFixedStep ? fixedTime : scaledTime; }
  double unscaledTime() const { return unscaledTotal; }
  long frameCount() const { return frames; }
  bool InFixedStep() const { return inFixedStep; }

  // Kept by the engine's frame loop.
  float frameDelta = 0;
  float unscaledDelta = 0;
  double scaledTime = 0;
  double fixedTime = 0;
  double unscaledTotal = 0;
  double accumulator = 0;
  long frames = 0;
  bool inFixedStep = false;
};

} // namespace cs
