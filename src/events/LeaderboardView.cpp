/*
 * Passes the leaderboard and achievement controls on to LeaderboardManager, and reports record
 * achievements from the stored record. The show methods add at most a configured board identifier;
 * the manager chooses between opening the screen and signing in. checkAchievementUnlock calls the
 * provider directly, so it tests the sign-in itself.
 */
#include "events/LeaderboardView.h"

#include "engine/core/Engine.h"
#include "events/LeaderboardManager.h"
#include "frontend/CanvasManager.h"
#include "platform/IGameServices.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

void LeaderboardView::OnShowLeaderboardScore() {
  LeaderboardManager::ShowLeaderboards(engine(), ServicesOf(engine()).gameServiceIds().leaderBoardID);
}

void LeaderboardView::OnShowLeaderboardLevel() {
  LeaderboardManager::ShowLeaderboards(engine(), ServicesOf(engine()).gameServiceIds().leaderBoardLevelID);
}

void LeaderboardView::OnShowLeaderboard() { LeaderboardManager::ShowLeaderboards(engine()); }

void LeaderboardView::OnShowAchievement() { LeaderboardManager::ShowAchievement(engine()); }

void LeaderboardView::NoInternetConnection() {
  if (auto* fade = GetComponent<CanvasManager>()) fade->fadeOutCanvas();
  else engine().log.Error("[game services] '" + gameObject().name + "' has no CanvasManager for the no-connection notice");
}

void LeaderboardView::checkAchievementUnlock(Engine& e) {
  Services& s = ServicesOf(e);
  const GameServiceIds& ids = s.gameServiceIds();
  IGameServices& gs = s.gameServices();
  int32_t record = s.store().GetInt(keys::kRecord, 0);
  // The thresholds are nested: a record of 600 reports the 100 and 500 achievements but not the
  // 10000 one. Nothing remembers earlier reports, so each call sends them again.
  if (record >= 100 && gs.IsAuthenticated()) {
    gs.ReportProgress(ids.achievement_record_100, 100.0);
    if (record >= 500) {
      gs.ReportProgress(ids.achievement_record_500, 100.0);
      if (record >= 10000) gs.ReportProgress(ids.achievement_record_10000, 100.0);
    }
  }
}

} // namespace cs
