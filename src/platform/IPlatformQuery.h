#pragma once
// Which platform the game runs on, for the few places that differ (the recording service,
// the haptic start-up, the buttons shown per platform, the camera on large screens).
namespace cs {

enum class RuntimePlatform { Other, Android, IPhonePlayer };

class IPlatformQuery {
public:
  virtual ~IPlatformQuery() = default;

  virtual RuntimePlatform Platform() const = 0;
  // True in a development build that stands in for the authoring editor.
  virtual bool IsEditor() const = 0;
};

} // namespace cs
