#pragma once
// UI entry points over the game-service gateway, bound to controls in the scene (no
// component calls them), and the record-achievement check. The two leaderboards and the three
// record achievements are configuration of the game-services account: they are read with the
// other identifiers (platform/GameServiceIds.h) and reached through the service bundle.
#include "engine/core/Object.h"

namespace cs {

class LeaderboardView : public Component {
public:
  void OnShowLeaderboardScore();
  void OnShowLeaderboardLevel();
  void OnShowLeaderboard();
  void OnShowAchievement();
  // Fades out the no-connection notice: the CanvasManager on this object.
  void NoInternetConnection();

  // Reports the record achievements that the stored "Record" has reached, when signed in.
  static void checkAchievementUnlock(Engine& e);
};

} // namespace cs
