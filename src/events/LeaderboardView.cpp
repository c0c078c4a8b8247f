#include "events/LeaderboardView.h"

#include "engine/core/Engine.h"
#include "events/LeaderboardManager.h"
#include "frontend/CanvasManager.h"
#include "platform/IGameServices.h"
#include "platform/IStore.h"
#include "platform/StoreKeys.h"

namespace cs {

GameServiceContext* LeaderboardView::Context() {
  GameServiceContext* gs = engine().services.Get<GameServiceContext>();
  if (!gs) engine().log.Error("[game services] '" + gameObject().name + "': no game-service context is registered");
  return gs;
}

void LeaderboardView::OnShowLeaderboardScore() {
  if (auto* gs = Context()) LeaderboardManager::ShowLeaderboards(*gs, leaderBoardID);
}

void LeaderboardView::OnShowLeaderboardLevel() {
  if (auto* gs = Context()) LeaderboardManager::ShowLeaderboards(*gs, leaderBoardLevelID);
}

void LeaderboardView::OnShowLeaderboard() {
  if (auto* gs = Context()) LeaderboardManager::ShowLeaderboards(*gs);
}

void LeaderboardView::OnShowAchievement() {
  if (auto* gs = Context()) LeaderboardManager::ShowAchievement(*gs);
}

void LeaderboardView::NoInternetConnection() {
  if (auto* fade = GetComponent<CanvasManager>()) fade->fadeOutCanvas();
  else engine().log.Error("[game services] '" + gameObject().name + "' has no CanvasManager for the no-connection notice");
}

void LeaderboardView::checkAchievementUnlock(GameServiceContext& gs) {
  int32_t record = gs.store.GetInt(keys::kRecord, 0);
  if (record >= 100 && gs.gameServices.IsAuthenticated()) {
    gs.gameServices.ReportProgress(achievement_record_100, 100.0);
    if (record >= 500) {
      gs.gameServices.ReportProgress(achievement_record_500, 100.0);
      if (record >= 10000) gs.gameServices.ReportProgress(achievement_record_10000, 100.0);
    }
  }
}

} // namespace cs
