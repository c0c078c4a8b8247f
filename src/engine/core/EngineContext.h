#pragma once
// What the layers above the engine hand their components through it: the platform layer's
// service bundle (platform/Services.h, reached with ServicesOf(engine)). The engine owns the
// context and never looks inside, so the engine layer knows no service and no platform type.
namespace cs {

class EngineContext {
public:
  virtual ~EngineContext() = default;
};

} // namespace cs
