#pragma once
// Rewarded adverts: ask whether a placement is ready, then show it with a result callback.
#include <functional>
#include <string_view>

namespace cs {

inline constexpr std::string_view kRewardedPlacement = "rewardedVideo";

enum class AdResult { Failed, Skipped, Finished };

class IRewardedAds {
public:
  virtual ~IRewardedAds() = default;

  virtual bool IsReady(std::string_view placement) const = 0;
  // onResult runs exactly once per Show, on the main thread, from a later frame (never from
  // inside Show), so a caller's state is settled before the result arrives. An advert that
  // cannot be shown delivers Failed.
  virtual void Show(std::string_view placement, std::function<void(AdResult)> onResult) = 0;
};

} // namespace cs
