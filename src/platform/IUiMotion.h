#pragma once
// The open/close motion of one UI element (a panel, an overlay, a button). The motion
// component on the element implements this; callers find it on the element with
// `element.GetComponent<IUiMotion>()`. Curves, durations and poses are authored per element.
//
// Every operation respects the element's state, never forcing it.
namespace cs {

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

} // namespace cs
