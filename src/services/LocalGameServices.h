#pragma once
// The game-services provider, as a local profile on this machine. Achievements (identifier ->
// progress) and leaderboards (identifier -> best score) live in the profile's own SQLite
// file, apart from the game's saved store, so a master reset of the game leaves them. Signing
// in opens the profile; every answer (sign-in, score report) reaches its callback on the
// main thread from a component's Update on a later frame. The achievements and leaderboard
// screens are overlay canvases with a close button.
//
// Reports are kept whether or not the player has signed in: the local profile is always
// there, so nothing earned before the first sign-in is lost.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "platform/IGameServices.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cs {

template <class Owner>
class TickPump;

class Engine;
class GameObject;

class LocalGameServices final : public IGameServices {
public:
  struct Entry {
    std::string id;
    double progress = 0; // percent, 0..100 (achievements)
    int64_t score = 0;   // best score (leaderboards)
    bool reported = false;
  };

  LocalGameServices(Engine& engine, std::string profilePath);
  ~LocalGameServices() override;
  LocalGameServices(const LocalGameServices&) = delete;
  LocalGameServices& operator=(const LocalGameServices&) = delete;

  // Identifiers the screens list even before anything was reported (the configured ones).
  void SetCatalogue(std::vector<std::string> achievementIds, std::vector<std::string> leaderboardIds);
  // The text id of the title each identifier shows on the screens (in the stored language);
  // an identifier without one shows as itself.
  void SetTitles(std::map<std::string, std::string, std::less<>> titleTextIds) { titles_ = std::move(titleTextIds); }

  void SetDebugLogging(bool on) override { debugLogging_ = on; }
  void Activate() override;
  void Authenticate(std::function<void(bool success)> onDone) override;
  bool IsAuthenticated() const override { return authenticated_; }
  // The best score is the highest one reported.
  void ReportScore(int64_t score, std::string_view leaderboardId, std::function<void(bool success)> onDone) override;
  // Progress never goes down: the stored value is the highest one reported, within 0..100.
  void ReportProgress(std::string_view achievementId, double percent) override;
  void ShowLeaderboard(std::string_view leaderboardId) override;
  void ShowAllLeaderboards() override;
  void ShowAchievements() override;

  // What the profile holds (nullopt when never reported or the profile cannot be opened).
  std::optional<double> Progress(std::string_view achievementId);
  std::optional<int64_t> BestScore(std::string_view leaderboardId);
  // The open screen's root (null when none) and the close button's action.
  GameObject* Screen() const { return screen_.get(); }
  void CloseScreen();

  const std::string& path() const { return path_; }
  // Another instance of the game holds the save folder (SaveFolderLock): the profile is left
  // to it and never opened here, so sign-in fails and reports are not kept, with one log line.
  void SetInUseElsewhere() { inUseElsewhere_ = true; }
  // $XDG_DATA_HOME (or ~/.local/share) /countersteer/game_services.db.
  static std::string DefaultPath();

private:
  template <class> friend class TickPump;
  void Tick();
  bool Open();
  void Close();
  void ReportFailure(const std::string& what);
  void Post(std::function<void()> fn);
  GameObject& Host();
  std::string Caption(std::string_view id) const; // in the stored language
  std::string TitleOf(const std::string& id) const; // the identifier's title, or itself
  std::vector<Entry> Achievements();
  std::vector<Entry> Leaderboards();
  void OpenScreen(const std::string& title, const std::vector<std::string>& rows);

  Engine& engine_;
  std::string path_;
  bool debugLogging_ = false;
  bool authenticated_ = false;
  bool failureReported_ = false;
  bool inUseElsewhere_ = false;
  std::vector<std::string> achievementCatalogue_;
  std::map<std::string, std::string, std::less<>> titles_; // identifier -> title text id
  std::vector<std::string> leaderboardCatalogue_;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* putProgress_ = nullptr;
  sqlite3_stmt* getProgress_ = nullptr;
  sqlite3_stmt* allProgress_ = nullptr;
  sqlite3_stmt* putScore_ = nullptr;
  sqlite3_stmt* getScore_ = nullptr;
  sqlite3_stmt* allScores_ = nullptr;

  struct Posted {
    std::function<void()> fn;
    long notBeforeFrame;
  };
  std::vector<Posted> posted_;
  Ref<GameObject> host_;
  Ref<GameObject> screen_;
};

} // namespace cs
