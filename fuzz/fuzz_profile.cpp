// The game-services profile: whatever bytes lie at its place, the local services open it,
// sign in, report, list every row on their screens and close without a fault.
#include "FuzzInput.h"
#include "engine/core/Engine.h"
#include "services/LocalGameServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cs::Engine engine;
  cs::fuzz::Clear();
  const std::string path = cs::fuzz::AsFile(data, size, "game_services.db");
  engine.log.Clear();
  {
    cs::LocalGameServices gs(engine, path);
    gs.SetCatalogue({"countersteer.achievement.warming_the_tires"}, {"countersteer.leaderboard.score"});
    gs.Authenticate(nullptr);
    engine.Frame(1.0f / 60);
    gs.ReportProgress("countersteer.achievement.warming_the_tires", 100);
    gs.ReportScore(42, "countersteer.leaderboard.score", nullptr);
    gs.ShowAchievements();
    gs.ShowAllLeaderboards();
    gs.ShowLeaderboard("countersteer.leaderboard.score");
    engine.Frame(1.0f / 60);
  }
  engine.Frame(1.0f / 60);
  return 0;
}
