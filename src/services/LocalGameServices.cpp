// Sections: profile file (open, close, statements) · IGameServices · screens · deliveries.
#include "services/LocalGameServices.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTheme.h"
#include "platform/Services.h"
#include "platform/TextTable.h"

namespace cs {

namespace {

// Stored in the file's user_version. Open writes it with a literal 1 inside a constant SQL string,
// so the two numbers have to change together.
constexpr int kSchemaVersion = 1;
constexpr size_t kMaxRows = 18; // rows a screen lists before summing up the rest
constexpr size_t kMaxShownIdBytes = 64;

// Whole seconds since the Unix epoch, the unit of the created and updated columns.
int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Rounds to a whole percent, so 99.6 gives "100%". ShowAchievements therefore tests the progress
// value itself, not this text, to decide what is complete.
std::string Percent(double p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f%%", p);
  return buf;
}

} // namespace

// --- profile file -----------------------------------------------------------------------

LocalGameServices::LocalGameServices(Engine& engine, std::string profilePath)
    : engine_(engine), path_(std::move(profilePath)) {}

// Answers still waiting in posted_ go with the object, and their callbacks are not run.
LocalGameServices::~LocalGameServices() {
  Close();
  ReleaseServiceHost<LocalGameServices>(engine_, host_);
}

std::string LocalGameServices::DefaultPath() {
  const std::filesystem::path base = UserDataHome();
  return base.empty() ? std::string() : (base / "countersteer" / "game_services.db").string();
}

// Only the first reason is logged. Later failures, even for another cause, show only in what Open
// returns.
void LocalGameServices::ReportFailure(const std::string& what) {
  // Once per session: a broken profile would otherwise repeat itself on every report.
  if (failureReported_) return;
  failureReported_ = true;
  engine_.log.Error("[game services] profile " + path_ + ": " + what);
}

// Opens the file on first use; the methods that read or write the profile call this first. db_ is
// set only once the layout and all six statements are ready, so a failed attempt leaves it null
// and the next call starts again from the top.
bool LocalGameServices::Open() {
  if (db_) return true;
  if (inUseElsewhere_) {
    ReportFailure("is in use by another Countersteer on this save; game services are off in this window");
    return false;
  }
  std::error_code ec;
  // A bare file name has no parent to create. The error code is not looked at: if the folder could
  // not be made, opening the file below fails and reports it.
  std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  sqlite3* db = nullptr;
  // SQLite usually hands back a handle even when opening fails. It carries the error text and
  // still has to be closed; it is null only when memory ran out, and closing null does nothing.
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    ReportFailure(std::string("cannot be opened (") + (db ? sqlite3_errmsg(db) : "out of memory") + ")");
    sqlite3_close(db);
    return false;
  }
  // Another connection's lock is waited for up to 200 ms before a statement fails as busy. The
  // wait blocks the calling thread, so a large value would show as a stall.
  sqlite3_busy_timeout(db, 200);

  // Constant statements only; every value from outside goes through bound parameters.
  auto run = [db](const char* sql, int* intResult = nullptr) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && intResult) *intResult = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  };
  // A new file reports 0. SQLite does not read the file's contents until a statement needs them,
  // so a file that is no database is first noticed here and not when it is opened.
  int version = 0;
  if (!run("PRAGMA user_version", &version)) {
    ReportFailure(std::string("is not a readable profile (") + sqlite3_errmsg(db) + "); signing in fails");
    sqlite3_close(db);
    return false;
  }
  // Checked before the first statement that could write, so a profile with format 2 is closed just
  // as it was found.
  if (version > kSchemaVersion) {
    ReportFailure("was written by a newer version (format " + std::to_string(version) + "); left untouched");
    sqlite3_close(db);
    return false;
  }
  // A write-ahead log with NORMAL syncs, as the save file has: a report survives a killed
  // process and waits for no disk; only a power cut may drop the last ones. Where the log
  // cannot be kept (a medium without shared memory) the file stays in its own mode. A new,
  // empty file is laid out without waiting for the disk: it holds nothing yet, and one lost to a
  // power cut is simply made again.
  int pages = 0;
  // Has to be read before the tables are created, while an empty file still has 0 pages. If the
  // query fails, the file counts as an existing one and gets the NORMAL syncs.
  const bool fresh = run("PRAGMA page_count", &pages) && pages == 0;
  run(fresh ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL");
  run("PRAGMA journal_mode=WAL");
  // The layout and the player's row in one transaction: a crash leaves either all of it or none.
  bool ok = run("BEGIN IMMEDIATE") && run("CREATE TABLE IF NOT EXISTS profile(id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL, "
                "created INTEGER NOT NULL)") &&
            run("CREATE TABLE IF NOT EXISTS achievements(id TEXT PRIMARY KEY, progress REAL NOT NULL, "
                "updated INTEGER NOT NULL)") &&
            run("CREATE TABLE IF NOT EXISTS leaderboards(id TEXT PRIMARY KEY, best INTEGER NOT NULL, "
                "updated INTEGER NOT NULL)") &&
            (version == kSchemaVersion || run("PRAGMA user_version = 1"));
  auto prepare = [db](const char* sql, sqlite3_stmt** st) {
    return sqlite3_prepare_v2(db, sql, -1, st, nullptr) == SQLITE_OK;
  };
  // Preparing needs the tables to exist, and this connection already sees the ones created in its
  // open transaction. The two upserts keep the larger value: with 60 stored, a report of 40 leaves
  // 60 but still moves the updated time.
  ok = ok &&
       prepare("INSERT INTO achievements(id, progress, updated) VALUES(?1, ?2, ?3) ON CONFLICT(id) DO UPDATE SET "
               "progress = max(progress, excluded.progress), updated = excluded.updated",
               &putProgress_) &&
       prepare("SELECT progress FROM achievements WHERE id = ?1", &getProgress_) &&
       prepare("SELECT id, progress FROM achievements ORDER BY id", &allProgress_) &&
       prepare("INSERT INTO leaderboards(id, best, updated) VALUES(?1, ?2, ?3) ON CONFLICT(id) DO UPDATE SET "
               "best = max(best, excluded.best), updated = excluded.updated",
               &putScore_) &&
       prepare("SELECT best FROM leaderboards WHERE id = ?1", &getScore_) &&
       prepare("SELECT id, best FROM leaderboards ORDER BY id", &allScores_);
  if (ok) {
    // The profile's player: the login name, kept once.
    sqlite3_stmt* st = nullptr;
    // An unset or empty USER gives "Player"; a longer name is cut to its first 64 bytes.
    const char* user = std::getenv("USER");
    std::string name = user && *user ? std::string(user).substr(0, 64) : "Player";
    // The table admits only the row with id 1, so OR IGNORE leaves the first name and creation
    // time alone on later starts, even if USER has changed.
    ok = prepare("INSERT OR IGNORE INTO profile(id, name, created) VALUES(1, ?1, ?2)", &st) &&
         sqlite3_bind_text(st, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_bind_int64(st, 2, NowSeconds()) == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE;
    // Runs on failure too; if the prepare failed, st is null and this does nothing.
    sqlite3_finalize(st);
  }
  // A fresh file goes back to NORMAL only after COMMIT, as the level cannot change within the
  // transaction. From then on reports get the same syncs as in an existing profile.
  ok = ok && run("COMMIT") && (!fresh || run("PRAGMA synchronous=NORMAL"));
  if (!ok) {
    // The message is fetched before ROLLBACK, because the next SQLite call replaces it.
    ReportFailure(std::string("cannot be prepared (") + sqlite3_errmsg(db) + "); signing in fails");
    // Autocommit is off only inside an open transaction. If BEGIN itself failed, or COMMIT had
    // already gone through, there is nothing to roll back.
    if (!sqlite3_get_autocommit(db)) run("ROLLBACK");
    // Close works on db_ and also finalizes the statements that were prepared before the failure,
    // so the handle is passed to it for that.
    db_ = db;
    Close();
    return false;
  }
  db_ = db;
  return true;
}

// Statements go first: sqlite3_close refuses a connection that still has unfinalized ones.
// Finalizing null is harmless and the pointers are cleared, so this may run on a half-prepared
// profile, or twice.
void LocalGameServices::Close() {
  for (sqlite3_stmt** st : {&putProgress_, &getProgress_, &allProgress_, &putScore_, &getScore_, &allScores_}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

// --- IGameServices ------------------------------------------------------------------------

void LocalGameServices::SetCatalogue(std::vector<std::string> achievementIds, std::vector<std::string> leaderboardIds) {
  // Replaces any earlier catalogue. The order given here is the order of the rows on the screens.
  achievementCatalogue_ = std::move(achievementIds);
  leaderboardCatalogue_ = std::move(leaderboardIds);
}

void LocalGameServices::Activate() {
  if (debugLogging_) engine_.log.Info("[game services] local profile " + path_ + " is the game-services provider");
}

// The file is opened at once, but authenticated_ changes only when Tick delivers the answer, just
// before onDone runs. Until then IsAuthenticated keeps its old value and the screens go by that.
void LocalGameServices::Authenticate(std::function<void(bool)> onDone) {
  const bool ok = Open();
  Post([this, ok, onDone = std::move(onDone)] {
    authenticated_ = ok;
    if (debugLogging_) engine_.log.Info(ok ? "[game services] signed in to the local profile" : "[game services] sign-in failed");
    if (onDone) onDone(ok);
  });
}

// The answer says whether the write succeeded, not whether the score is a new best: with 500
// stored, a report of 300 keeps 500 and onDone still gets true.
void LocalGameServices::ReportScore(int64_t score, std::string_view leaderboardId, std::function<void(bool)> onDone) {
  bool ok = Open();
  if (ok) {
    std::string id(leaderboardId);
    // A statement that has been stepped takes new bindings only after a reset. The reset after the
    // step ends the statement, so it does not stay active between reports.
    sqlite3_reset(putScore_);
    ok = sqlite3_bind_text(putScore_, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_bind_int64(putScore_, 2, score) == SQLITE_OK &&
         sqlite3_bind_int64(putScore_, 3, NowSeconds()) == SQLITE_OK && sqlite3_step(putScore_) == SQLITE_DONE;
    if (!ok) engine_.log.Error("[game services] score for '" + id + "' not kept: " + sqlite3_errmsg(db_));
    sqlite3_reset(putScore_);
  }
  if (debugLogging_) engine_.log.Info("[game services] score " + std::to_string(score) + " for '" + std::string(leaderboardId) + "'");
  Post([ok, onDone = std::move(onDone)] {
    if (onDone) onDone(ok);
  });
}

void LocalGameServices::ReportProgress(std::string_view achievementId, double percent) {
  std::string id(achievementId);
  // Must come before the clamp, which lets NaN through; SQLite would then store it as NULL, and
  // the column forbids that. Infinities are refused here as well, not turned into 100.
  if (!std::isfinite(percent)) {
    engine_.log.Warning("[game services] progress for '" + id + "' is not a number; ignored");
    return;
  }
  // 130 is kept as 100 and -5 as 0.
  percent = std::clamp(percent, 0.0, 100.0);
  // There is no callback to tell; Open has already logged the reason once.
  if (!Open()) return;
  sqlite3_reset(putProgress_);
  bool ok = sqlite3_bind_text(putProgress_, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_bind_double(putProgress_, 2, percent) == SQLITE_OK &&
            sqlite3_bind_int64(putProgress_, 3, NowSeconds()) == SQLITE_OK && sqlite3_step(putProgress_) == SQLITE_DONE;
  if (!ok) engine_.log.Error("[game services] progress for '" + id + "' not kept: " + sqlite3_errmsg(db_));
  sqlite3_reset(putProgress_);
  if (debugLogging_) engine_.log.Info("[game services] progress " + Percent(percent) + " for '" + id + "'");
}

// Gives the stored number as it is, without the range check that Achievements applies. A failed
// step also ends as nullopt.
std::optional<double> LocalGameServices::Progress(std::string_view achievementId) {
  if (!Open()) return std::nullopt;
  std::string id(achievementId);
  std::optional<double> out;
  sqlite3_reset(getProgress_);
  sqlite3_bind_text(getProgress_, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(getProgress_) == SQLITE_ROW) out = sqlite3_column_double(getProgress_, 0);
  sqlite3_reset(getProgress_);
  return out;
}

std::optional<int64_t> LocalGameServices::BestScore(std::string_view leaderboardId) {
  if (!Open()) return std::nullopt;
  std::string id(leaderboardId);
  std::optional<int64_t> out;
  sqlite3_reset(getScore_);
  sqlite3_bind_text(getScore_, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(getScore_) == SQLITE_ROW) out = sqlite3_column_int64(getScore_, 0);
  sqlite3_reset(getScore_);
  return out;
}

// The catalogue first, in its order, then anything else the profile holds.
std::vector<LocalGameServices::Entry> LocalGameServices::Achievements() {
  std::vector<Entry> out;
  // The catalogue's places by identifier: a profile of many rows is merged in one pass
  // (a search per row took minutes for 200,000 rows).
  std::unordered_map<std::string_view, size_t> places;
  // The keys are views into the catalogue's own strings, which stay put during the call. Views
  // into out would dangle when the vector grows and moves its entries.
  for (const std::string& id : achievementCatalogue_) {
    places.emplace(id, out.size());
    out.push_back({id, 0, 0, false});
  }
  // Without a profile the catalogue is still listed, with nothing reported.
  if (!Open()) return out;
  sqlite3_reset(allProgress_);
  while (sqlite3_step(allProgress_) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(allProgress_, 0);
    // SQLite allows NULL in a TEXT primary key, so the text pointer is checked before it becomes a
    // string.
    std::string id = text ? reinterpret_cast<const char*>(text) : "";
    double p = sqlite3_column_double(allProgress_, 1);
    p = std::isfinite(p) ? std::clamp(p, 0.0, 100.0) : 0.0; // a hand-edited file stays in range
    auto it = places.find(id);
    // Rows outside the catalogue are added in identifier order, as the query sorts them. They need
    // no entry in places, since the primary key keeps an identifier from coming twice.
    if (it == places.end()) out.push_back({std::move(id), p, 0, true});
    else {
      out[it->second].progress = p;
      out[it->second].reported = true;
    }
  }
  sqlite3_reset(allProgress_);
  return out;
}

std::vector<LocalGameServices::Entry> LocalGameServices::Leaderboards() {
  std::vector<Entry> out;
  std::unordered_map<std::string_view, size_t> places; // as for the achievements
  for (const std::string& id : leaderboardCatalogue_) {
    places.emplace(id, out.size());
    out.push_back({id, 0, 0, false});
  }
  if (!Open()) return out;
  sqlite3_reset(allScores_);
  while (sqlite3_step(allScores_) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(allScores_, 0);
    std::string id = text ? reinterpret_cast<const char*>(text) : "";
    int64_t best = sqlite3_column_int64(allScores_, 1);
    auto it = places.find(id);
    // The reported flag is what marks a score as real: 0 is a valid best, so the number alone
    // could not tell it from no score.
    if (it == places.end()) out.push_back({std::move(id), 0, best, true});
    else {
      out[it->second].score = best;
      out[it->second].reported = true;
    }
  }
  sqlite3_reset(allScores_);
  return out;
}

// --- screens ------------------------------------------------------------------------------

void LocalGameServices::ShowAchievements() {
  // Reading needs only an open profile, but the screens wait for a delivered sign-in; before that
  // the request is just logged.
  if (!authenticated_) {
    engine_.log.Info("[game services] not signed in: achievements not shown");
    return;
  }
  std::vector<Entry> list = Achievements();
  std::vector<std::string> rows;
  int complete = 0;
  const std::string done = Caption("services.complete");
  for (const Entry& e : list) {
    complete += e.progress >= 100 ? 1 : 0;
    rows.push_back(TitleOf(e.id) + "    " + (e.progress >= 100 ? done : Percent(e.progress)));
  }
  engine_.log.Info("[game services] showing achievements: " + std::to_string(complete) + " of " +
                   std::to_string(list.size()) + " complete");
  OpenScreen(Caption("menu.achievements"), rows);
}

void LocalGameServices::ShowLeaderboard(std::string_view leaderboardId) {
  if (!authenticated_) {
    engine_.log.Info("[game services] not signed in: leaderboard not shown");
    return;
  }
  std::string id(leaderboardId);
  std::optional<int64_t> best = BestScore(id);
  // This English text goes to the log only; the screen builds its own line from the text table.
  std::string line = best ? "best score " + std::to_string(*best) : std::string("no score yet");
  engine_.log.Info("[game services] showing leaderboard '" + id + "': " + line);
  OpenScreen(FillText(Caption("services.leaderboard"), {{"board", TitleOf(id)}}),
             {best ? FillText(Caption("services.bestScore"), {{"score", std::to_string(*best)}}) : Caption("services.noScore")});
}

void LocalGameServices::ShowAllLeaderboards() {
  if (!authenticated_) {
    engine_.log.Info("[game services] not signed in: leaderboards not shown");
    return;
  }
  std::vector<Entry> list = Leaderboards();
  std::vector<std::string> rows;
  int scored = 0;
  for (const Entry& e : list) {
    // Counts boards with a stored row, so a best score of 0 counts and shows as "0", while an
    // unreported board shows "-".
    scored += e.reported ? 1 : 0;
    rows.push_back(TitleOf(e.id) + "    " + (e.reported ? std::to_string(e.score) : std::string("-")));
  }
  engine_.log.Info("[game services] showing leaderboards: " + std::to_string(scored) + " of " +
                   std::to_string(list.size()) + " with a score");
  OpenScreen(Caption("services.leaderboards"), rows);
}

void LocalGameServices::OpenScreen(const std::string& title, const std::vector<std::string>& rows) {
  CloseScreen();
  GameObject& root = engine_.CreateObject("GameServicesScreen", &Host().transform());
  root.AddComponent<Canvas>().sortingOrder = 31000; // over the game, under an advert
  screen_ = &root;

  // The backdrop covers the screen and is a raycast target, so the menu below takes no input.
  GameObject& backdrop = engine_.CreateObject("Backdrop", &root.transform());
  StretchRect(backdrop);
  backdrop.AddComponent<Image>().color = theme::kDimBackdrop;

  // Lines hang from the top of the screen.
  Transform& rt = root.transform();
  // y is measured from the top edge, so lines further down have more negative values. The box is
  // one and a half times the font size high: 96 for the title's 64.
  auto line = [&](const std::string& name, const std::string& text, float y, float fontSize,
                  TextAnchor align = TextAnchor::MiddleCenter) -> Text& {
    return AddLabel(engine_, rt, name, text, {0, y}, {1100, fontSize * 1.5f}, fontSize,
                    {.alignment = align, .anchor = {0.5f, 1}});
  };
  line("Title", title, -90, 64).bold = true;
  float y = -190;
  size_t shown = std::min(rows.size(), kMaxRows);
  // y ends one step below the last row, where the summary line goes. With 25 rows, 18 are drawn
  // from -190 down to -972, and "More" stands at -1018 with a count of 7.
  for (size_t i = 0; i < shown; ++i, y -= 46) line("Row" + std::to_string(i), rows[i], y, 34, TextAnchor::MiddleLeft);
  if (rows.size() > shown)
    line("More", FillText(Caption("services.more"), {{"count", std::to_string(rows.size() - shown)}}), y, 34);
  if (rows.empty()) line("Empty", Caption("services.nothingYet"), y, 34);

  AddButton(engine_, rt, "CloseButton", Caption("services.close"), {0, 90}, {340, 90},
            theme::ButtonLook(theme::ButtonRole::Plain, 40, {0.5f, 0}, "Label"))
      .AddListener([this] { CloseScreen(); });
}

// Does nothing when no screen is open. The reference is cleared at once, so Screen answers null
// straight after the call.
void LocalGameServices::CloseScreen() {
  if (GameObject* s = screen_.get()) engine_.Destroy(*s);
  screen_ = nullptr;
}

// --- deliveries ---------------------------------------------------------------------------

std::string LocalGameServices::Caption(std::string_view id) const { return ServicesOf(engine_).Caption(id, &engine_.log); }

// titles_ holds text ids, not titles, so a match still goes through Caption to get the text in the
// stored language.
std::string LocalGameServices::TitleOf(const std::string& id) const {
  auto it = titles_.find(id);
  // An identifier without a title comes from the profile file: shown short and plain.
  return it == titles_.end() ? ShownText(id, kMaxShownIdBytes) : Caption(it->second);
}

GameObject& LocalGameServices::Host() { return EnsureServiceHost(engine_, host_, "LocalGameServices", this); }

// Host comes first because its component is what calls Tick; without it the queue would not be
// emptied.
void LocalGameServices::Post(std::function<void()> fn) {
  Host();
  posted_.push_back({std::move(fn), engine_.time.frameCount()});
}

// An answer posted in frame 120 is due from frame 121 on. Erasing in place keeps the rest in
// order, so answers arrive in the order they were posted.
void LocalGameServices::Tick() {
  const long frame = engine_.time.frameCount();
  // Take the due answers out first: a callback may ask again at once.
  std::vector<Posted> due;
  for (auto it = posted_.begin(); it != posted_.end();) {
    if (frame > it->notBeforeFrame) {
      due.push_back(std::move(*it));
      it = posted_.erase(it);
    } else {
      ++it;
    }
  }
  // Runs over the local list, so a callback that posts again adds to posted_ without disturbing
  // this loop, and its answer waits for a later frame.
  for (Posted& p : due)
    if (p.fn) p.fn();
}

} // namespace cs
