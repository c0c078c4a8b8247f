#pragma once
// The single gateway to the game services: decides when to sign the player in, and wraps the
// show-screen operations so that a player who is not signed in is sent to sign-in instead.
//
// Every operation is class-level and takes the services it needs through a
// GameServiceContext: the store, the game-services provider, the network and the log. The
// app builds one context next to the services and registers it in the engine's service set,
// so a component reaches it with
//
//   if (auto* gs = engine().services.Get<GameServiceContext>())
//     LeaderboardManager::AuthenticateToSocialPlatform(*gs);
//
// The context also holds the sign-in callback, created once with it and reused by every
// sign-in; it must outlive any sign-in still being answered (it lives as long as the app).
#include <cstdint>
#include <functional>
#include <string_view>

namespace cs {

class IStore;
class IGameServices;
class INetwork;
class Log;

class GameServiceContext {
public:
  GameServiceContext(IStore& store, IGameServices& gameServices, INetwork& network, Log& log);
  GameServiceContext(const GameServiceContext&) = delete;
  GameServiceContext& operator=(const GameServiceContext&) = delete;

  IStore& store;
  IGameServices& gameServices;
  INetwork& network;
  Log& log;
  // Writes "AlreadyAuthenticated" on success; logs the outcome either way.
  const std::function<void(bool success)> signInCallback;
};

class LeaderboardManager {
public:
  LeaderboardManager() = delete;

  // Every menu start; also the show operations when the player is not signed in.
  static void AuthenticateToSocialPlatform(GameServiceContext& gs);
  // True when the network is reachable by mobile data or a local network.
  static bool CheckInternetConnection(GameServiceContext& gs);
  // The first-launch rules, then the provider's sign-in.
  static void CallAuthenticate(GameServiceContext& gs);
  static void ShowAchievement(GameServiceContext& gs);
  static void ShowLeaderboards(GameServiceContext& gs, std::string_view leaderBoardID);
  static void ShowLeaderboards(GameServiceContext& gs);
  static void ReportScore(GameServiceContext& gs, int64_t score, std::string_view leaderboardID);
  // Forwards to LeaderboardView::checkAchievementUnlock.
  static void CheckAchievementUnlock(GameServiceContext& gs);
};

} // namespace cs
