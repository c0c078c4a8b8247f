#pragma once
// The single gateway to the game services: decides when to sign the player in, and wraps the
// show-screen operations so that a player who is not signed in is sent to sign-in instead.
//
// Every operation is class-level and takes the engine, through which it reaches the store,
// the game-services provider and the network of the service bundle (ServicesOf), and the log:
//
//   LeaderboardManager::AuthenticateToSocialPlatform(engine());
#include <cstdint>
#include <string_view>

namespace cs {

class Engine;

class LeaderboardManager {
public:
  LeaderboardManager() = delete;

  // Every menu start; also the show operations when the player is not signed in.
  static void AuthenticateToSocialPlatform(Engine& e);
  // True when the network is reachable by mobile data or a local network.
  static bool CheckInternetConnection(Engine& e);
  // The first-launch rules, then the provider's sign-in.
  static void CallAuthenticate(Engine& e);
  static void ShowAchievement(Engine& e);
  static void ShowLeaderboards(Engine& e, std::string_view leaderBoardID);
  static void ShowLeaderboards(Engine& e);
  static void ReportScore(Engine& e, int64_t score, std::string_view leaderboardID);
  // Forwards to LeaderboardView::checkAchievementUnlock.
  static void CheckAchievementUnlock(Engine& e);
};

} // namespace cs
