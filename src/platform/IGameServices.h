#pragma once
// The game-services provider: player sign-in, achievement progress, leaderboards and the
// provider's own screens. Callbacks run on the main thread.
#include <cstdint>
#include <functional>
#include <string_view>

namespace cs {

class IGameServices {
public:
  virtual ~IGameServices() = default;

  virtual void SetDebugLogging(bool on) = 0;
  // Makes this provider the platform's game-services provider.
  virtual void Activate() = 0;
  // Asks the local player to sign in; onDone receives success.
  virtual void Authenticate(std::function<void(bool success)> onDone) = 0;
  virtual bool IsAuthenticated() const = 0;
  virtual void ReportScore(int64_t score, std::string_view leaderboardId,
                           std::function<void(bool success)> onDone) = 0;
  // Achievement progress as a percentage (100 = complete); no result is reported back.
  virtual void ReportProgress(std::string_view achievementId, double percent) = 0;
  virtual void ShowLeaderboard(std::string_view leaderboardId) = 0;
  virtual void ShowAllLeaderboards() = 0;
  virtual void ShowAchievements() = 0;
};

} // namespace cs
