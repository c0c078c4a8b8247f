#include "events/LeaderboardManager.h"

#include <string>

#include "engine/core/Log.h"
#include "events/LeaderboardView.h"
#include "platform/IGameServices.h"
#include "platform/INetwork.h"
#include "platform/IStore.h"
#include "platform/StoreKeys.h"

namespace cs {

GameServiceContext::GameServiceContext(IStore& s, IGameServices& g, INetwork& n, Log& l)
    : store(s), gameServices(g), network(n), log(l), signInCallback([&s, &l](bool success) {
        if (success) {
          s.SetInt(keys::kAlreadyAuthenticated, 1);
          l.Info("Authentication successful");
        } else {
          l.Info("Authentication failed");
        }
      }) {}

bool LeaderboardManager::CheckInternetConnection(GameServiceContext& gs) {
  NetworkReachability r = gs.network.Reachability();
  if (r == NetworkReachability::ViaCarrierDataNetwork || r == NetworkReachability::ViaLocalAreaNetwork) return true;
  gs.log.Info("No internet connection !");
  return false;
}

void LeaderboardManager::AuthenticateToSocialPlatform(GameServiceContext& gs) {
  if (CheckInternetConnection(gs)) CallAuthenticate(gs);
  else gs.log.Info("no internet connection");
}

void LeaderboardManager::CallAuthenticate(GameServiceContext& gs) {
  // The first attempt after an install never signs in: it only marks that one was made.
  if (gs.store.GetInt(keys::kHasPlayed, 0) == 0) {
    gs.store.SetInt(keys::kHasPlayed, 1);
    return;
  }
  if (!CheckInternetConnection(gs) && gs.store.GetInt(keys::kAlreadyAuthenticated, 0) == 0) return;
  gs.gameServices.SetDebugLogging(true);
  gs.gameServices.Activate();
  gs.gameServices.Authenticate(gs.signInCallback);
}

void LeaderboardManager::ShowAchievement(GameServiceContext& gs) {
  // Not signed in: sign in instead; the player presses again to see the screen.
  if (gs.gameServices.IsAuthenticated()) gs.gameServices.ShowAchievements();
  else AuthenticateToSocialPlatform(gs);
}

void LeaderboardManager::ShowLeaderboards(GameServiceContext& gs, std::string_view leaderBoardID) {
  if (gs.gameServices.IsAuthenticated()) gs.gameServices.ShowLeaderboard(leaderBoardID);
  else AuthenticateToSocialPlatform(gs);
}

void LeaderboardManager::ShowLeaderboards(GameServiceContext& gs) {
  if (gs.gameServices.IsAuthenticated()) gs.gameServices.ShowAllLeaderboards();
  else AuthenticateToSocialPlatform(gs);
}

void LeaderboardManager::ReportScore(GameServiceContext& gs, int64_t score, std::string_view leaderboardID) {
  if (!gs.gameServices.IsAuthenticated()) return;
  Log& log = gs.log;
  gs.gameServices.ReportScore(score, leaderboardID, [&log, score](bool success) {
    log.Info(success ? "Reported score successfully" : "Failed to report score");
    log.Info("New Score:" + std::to_string(score));
  });
}

void LeaderboardManager::CheckAchievementUnlock(GameServiceContext& gs) { LeaderboardView::checkAchievementUnlock(gs); }

} // namespace cs
