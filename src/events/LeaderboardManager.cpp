#include "events/LeaderboardManager.h"

#include <string>

#include "engine/core/Engine.h"
#include "events/LeaderboardView.h"
#include "platform/IGameServices.h"
#include "platform/INetwork.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

bool LeaderboardManager::CheckInternetConnection(Engine& e) {
  NetworkReachability r = ServicesOf(e).network().Reachability();
  if (r == NetworkReachability::ViaCarrierDataNetwork || r == NetworkReachability::ViaLocalAreaNetwork) return true;
  e.log.Info("No internet connection !");
  return false;
}

void LeaderboardManager::AuthenticateToSocialPlatform(Engine& e) {
  if (CheckInternetConnection(e)) CallAuthenticate(e);
  else e.log.Info("no internet connection");
}

void LeaderboardManager::CallAuthenticate(Engine& e) {
  Services& s = ServicesOf(e);
  // The first attempt after an install never signs in: it only marks that one was made.
  if (s.store().GetInt(keys::kHasPlayed, 0) == 0) {
    s.store().SetInt(keys::kHasPlayed, 1);
    return;
  }
  if (!CheckInternetConnection(e) && s.store().GetInt(keys::kAlreadyAuthenticated, 0) == 0) return;
  s.gameServices().SetDebugLogging(true);
  s.gameServices().Activate();
  // The answer may come frames later: it finds the store through the engine then, not
  // through whatever store was in place when it was asked.
  s.gameServices().Authenticate([&e](bool success) {
    if (success) {
      ServicesOf(e).store().SetInt(keys::kAlreadyAuthenticated, 1);
      e.log.Info("Authentication successful");
    } else {
      e.log.Info("Authentication failed");
    }
  });
}

void LeaderboardManager::ShowAchievement(Engine& e) {
  // Not signed in: sign in instead; the player presses again to see the screen.
  IGameServices& gs = ServicesOf(e).gameServices();
  if (gs.IsAuthenticated()) gs.ShowAchievements();
  else AuthenticateToSocialPlatform(e);
}

void LeaderboardManager::ShowLeaderboards(Engine& e, std::string_view leaderBoardID) {
  IGameServices& gs = ServicesOf(e).gameServices();
  if (gs.IsAuthenticated()) gs.ShowLeaderboard(leaderBoardID);
  else AuthenticateToSocialPlatform(e);
}

void LeaderboardManager::ShowLeaderboards(Engine& e) {
  IGameServices& gs = ServicesOf(e).gameServices();
  if (gs.IsAuthenticated()) gs.ShowAllLeaderboards();
  else AuthenticateToSocialPlatform(e);
}

void LeaderboardManager::ReportScore(Engine& e, int64_t score, std::string_view leaderboardID) {
  IGameServices& gs = ServicesOf(e).gameServices();
  if (!gs.IsAuthenticated()) return;
  Log& log = e.log;
  gs.ReportScore(score, leaderboardID, [&log, score](bool success) {
    log.Info(success ? "Reported score successfully" : "Failed to report score");
    log.Info("New Score:" + std::to_string(score));
  });
}

void LeaderboardManager::CheckAchievementUnlock(Engine& e) { LeaderboardView::checkAchievementUnlock(e); }

} // namespace cs
