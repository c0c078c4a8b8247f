#pragma once
// UI entry points over the game-service gateway, bound to controls in the scene (no
// component calls them), and the record-achievement check. The services are reached through
// the GameServiceContext the app registers in the engine's service set.
#include "engine/core/Object.h"
#include "events/GameServiceIds.h"

namespace cs {

class GameServiceContext;

class LeaderboardView : public Component {
public:
  // Configuration of the game-services account (read by GameServiceIds::Load).
  static inline ServiceId leaderBoardID{"leaderBoardID"};           // the score leaderboard
  static inline ServiceId leaderBoardLevelID{"leaderBoardLevelID"}; // the level leaderboard
  static inline ServiceId achievement_record_100{"achievement_record_100"};     // "Record" reached 100
  static inline ServiceId achievement_record_500{"achievement_record_500"};     // "Record" reached 500
  static inline ServiceId achievement_record_10000{"achievement_record_10000"}; // "Record" reached 10000

  void OnShowLeaderboardScore();
  void OnShowLeaderboardLevel();
  void OnShowLeaderboard();
  void OnShowAchievement();
  // Fades out the no-connection notice: the CanvasManager on this object.
  void NoInternetConnection();

  // Reports the record achievements that the stored "Record" has reached, when signed in.
  static void checkAchievementUnlock(GameServiceContext& gs);

private:
  GameServiceContext* Context();
};

} // namespace cs
