#pragma once
// The open/close motion of one UI element (a panel, an overlay, a button). The motion
// component on the element implements this; callers reach it through the motion package
// (`ServicesOf(engine()).uiMotion().MotionOf(element)`). Curves, durations and poses are
// authored per element.
//
// Every operation respects the element's state, never forcing it.
namespace cs {

class GameObject;

enum class UiMotionState { Open, Opening, Closed, Closing };

class IUiMotion {
public:
  virtual ~IUiMotion() = default;

  virtual UiMotionState State() const = 0;
  // When closed: place the element at its closed pose and play the opening motion.
  // In any other state: nothing.
  virtual void Open() = 0;
  // When open or opening: stop the current motion and play the closing motion.
  // When closed or closing: nothing.
  virtual void Close() = 0;
  // Mark the element open / closed at once, without a motion.
  virtual void SetStateOpen() = 0;
  virtual void SetStateClosed() = 0;
};

// The motion package: hands out an element's motion. An element that carries its own motion
// component gets that one; for an element without one the package supplies its stand-in, so a
// caller never meets a missing motion.
class IUiMotionPackage {
public:
  virtual ~IUiMotionPackage() = default;
  virtual IUiMotion& MotionOf(GameObject& element) = 0;
};

} // namespace cs
