// The SQLite save file.
//
//   1. file helpers: checked open, moving a damaged file aside, fresh file, backup copy
//   2. opening: check, recover, fall back to memory
//   3. rows: loading the cache, writing a frame's changes in one transaction
//   4. the reserve: space kept beside the save for a full disk
#include "services/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "platform/TextTable.h"
#include "services/StoreCheckpointer.h"

namespace cs {

namespace fs = std::filesystem;

namespace {

// Value types of the kv table's type column.
constexpr int kTypeInt = 1;
constexpr int kTypeString = 2;

constexpr const char* kSchema =
    "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, sval TEXT)";

// --- 1. file helpers ---------------------------------------------------------------------

// One prepared statement for a one-off query.
class Stmt {
public:
  Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return rc_ == SQLITE_OK && stmt_; }
  int rc() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }
  std::string Text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(stmt_, col))) : std::string();
  }

private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

bool IsDamage(int rc) {
  rc &= 0xff;
  return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

std::string ErrorText(sqlite3* db, int rc) {
  return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// Runs statements that return nothing the caller needs.
bool Exec(sqlite3* db, const char* sql, std::string& problem) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (rc == SQLITE_OK) return true;
  problem = err ? err : sqlite3_errstr(rc);
  sqlite3_free(err);
  return false;
}

// The first line of a check report, kept short enough for one log line.
std::string FirstLine(std::string text) {
  if (auto nl = text.find('\n'); nl != std::string::npos) {
    // A check report may start with a header line naming the database; the finding follows it.
    std::string rest = text.substr(nl + 1);
    text = text.compare(0, 3, "***") == 0 && !rest.empty() ? rest : text.substr(0, nl);
    if (auto nl2 = text.find('\n'); nl2 != std::string::npos) text.resize(nl2);
  }
  if (text.size() > 160) text.resize(160);
  return text;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

enum class Verdict { Sound, Damaged, Fault };

struct Checked {
  Verdict verdict = Verdict::Fault;
  sqlite3* db = nullptr; // open connection, handed over when Sound
  bool readOnly = false; // the connection can only read (the file or its folder is read-only)
  std::string reason;
};

// The checks a file must pass to be used: SQLite opens it, its pages are consistent, every
// index agrees with its rows and it holds the kv table in our layout. quick_check is not
// enough: it skips the index comparison, and a file cut by its last byte or with a flipped
// byte in the key index passes it; upserts then miss existing rows and write a second row
// for the same key. Faults (locks, permissions, I/O) are not damage: such a file is left
// where it is. A file that can only be read comes back with readOnly set.
//
// readOnly opens it for reading only; with no log beside it, it is opened as immutable, which
// needs no shared-memory index and so also reads a file on a read-only medium (its whole
// content is in the file then, and the medium cannot change it).
Checked OpenChecked(const std::string& path, bool readOnly = false) {
  Checked out;
  sqlite3* db = nullptr;
  int rc;
  if (readOnly) {
    std::string uri = "file:";
    for (unsigned char c : path) {
      if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
        uri += char(c);
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        uri += {'%', kHex[c >> 4], kHex[c & 15]};
      }
    }
    uri += Exists(path + "-wal") ? "?mode=ro" : "?mode=ro&immutable=1";
    rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  } else {
    rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  }
  auto fail = [&](Verdict v, std::string why) {
    // close_v2: a check statement still alive here releases the connection when it goes.
    sqlite3_close_v2(db);
    out.verdict = v;
    out.reason = std::move(why);
    return out;
  };
  if (rc != SQLITE_OK) return fail(IsDamage(rc) ? Verdict::Damaged : Verdict::Fault, ErrorText(db, rc));
  sqlite3_extended_result_codes(db, 1);
  out.readOnly = sqlite3_db_readonly(db, "main") == 1;

  {
    // The first finding is enough to refuse the file.
    Stmt check(db, "PRAGMA integrity_check(1)");
    if (!check.ok())
      return fail(IsDamage(check.rc()) ? Verdict::Damaged : Verdict::Fault, ErrorText(db, check.rc()));
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW)
      return fail(IsDamage(rc) ? Verdict::Damaged : Verdict::Fault, ErrorText(db, rc));
    std::string report = check.Text(0);
    if (report != "ok") return fail(Verdict::Damaged, FirstLine(report));
  }

  {
    struct Column {
      const char* name;
      const char* type;
      int pk;
    };
    static constexpr Column kColumns[] = {
        {"key", "TEXT", 1}, {"type", "INTEGER", 0}, {"ival", "INTEGER", 0}, {"sval", "TEXT", 0}};
    Stmt info(db, "SELECT name, type, pk FROM pragma_table_info('kv')");
    if (!info.ok()) return fail(IsDamage(info.rc()) ? Verdict::Damaged : Verdict::Fault, ErrorText(db, info.rc()));
    size_t n = 0;
    bool layoutOk = true;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
      if (n >= std::size(kColumns) || info.Text(0) != kColumns[n].name || info.Text(1) != kColumns[n].type ||
          sqlite3_column_int(info.get(), 2) != kColumns[n].pk)
        layoutOk = false;
      ++n;
    }
    if (rc != SQLITE_DONE) return fail(IsDamage(rc) ? Verdict::Damaged : Verdict::Fault, ErrorText(db, rc));
    if (n == 0) return fail(Verdict::Damaged, "it holds no saved-data table");
    if (!layoutOk || n != std::size(kColumns)) return fail(Verdict::Damaged, "its saved-data table has another layout");
  }
  out.verdict = Verdict::Sound;
  out.db = db;
  return out;
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// A name beside path that does not exist yet: "<path>.corrupt-<UTC time>", then "-2", "-3"...
std::string AsideName(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  std::string base = path + ".corrupt-" + stamp;
  std::string name = base;
  for (int i = 2; Exists(name) || Exists(name + "-wal"); ++i) name = base + "-" + std::to_string(i);
  return name;
}

// Moves a file and the journal that belongs to it to a new name beside it (never deletes
// them: the player's data may still be recoverable by hand). The shared-memory index is
// derived data and is simply dropped. Returns the new name, or "" with ec set.
std::string MoveAside(const std::string& path, std::error_code& ec) {
  std::string aside = AsideName(path);
  if (Exists(path)) {
    fs::rename(path, aside, ec);
    if (ec) return {};
  }
  for (const char* sidecar : {"-wal", "-journal"}) {
    if (!Exists(path + sidecar)) continue;
    fs::rename(path + sidecar, aside + sidecar, ec);
    if (ec) return {};
  }
  RemoveQuietly(path + "-shm");
  return aside;
}

void RemoveDbFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) RemoveQuietly(path + suffix);
}

// Puts a file built at tmp in place at target (a rename, so target is never half-written).
// A stale journal left at target would be replayed onto the new file, so it goes aside first.
bool Install(const std::string& tmp, const std::string& target, std::string& problem) {
  std::error_code ec;
  if (Exists(target + "-wal") || Exists(target + "-journal")) {
    std::string aside = AsideName(target);
    for (const char* sidecar : {"-wal", "-journal"})
      if (Exists(target + sidecar)) fs::rename(target + sidecar, aside + sidecar, ec);
  }
  RemoveQuietly(target + "-shm");
  fs::rename(tmp, target, ec);
  if (ec) {
    problem = "cannot put the new file in place: " + ec.message();
    return false;
  }
  return true;
}

// Copies the database behind a checked connection into a new file at tmp, page by page
// through SQLite's online backup, so the copy is consistent even while source is in use.
// `synced` waits for the copy to reach the disk; a copy of a file that holds no progress yet
// need not: losing it to a power cut loses nothing.
bool CopyDatabase(sqlite3* source, const std::string& tmp, std::string& problem, bool synced = true) {
  RemoveDbFiles(tmp);
  sqlite3* dest = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  // The copy goes to a new file that is put in place only once it is whole, so a rollback
  // journal would guard nothing: without one the copy waits for the disk once, not four times.
  if (rc == SQLITE_OK) rc = sqlite3_exec(dest, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && !synced) rc = sqlite3_exec(dest, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* copy = sqlite3_backup_init(dest, "main", source, "main");
    if (!copy) {
      rc = sqlite3_errcode(dest);
      problem = sqlite3_errmsg(dest);
    } else {
      rc = sqlite3_backup_step(copy, -1);
      sqlite3_backup_finish(copy);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
      else problem = sqlite3_errstr(rc);
    }
  } else {
    problem = ErrorText(dest, rc);
  }
  if (sqlite3_close_v2(dest) != SQLITE_OK && rc == SQLITE_OK) {
    rc = SQLITE_ERROR;
    problem = "cannot close the copy";
  }
  if (rc != SQLITE_OK) RemoveDbFiles(tmp);
  return rc == SQLITE_OK;
}

// Prepares an empty file at tmp in our layout. WAL mode is a property of the file, so it is
// set here once. Nothing here waits for the disk: the file holds no progress, and the first
// checkpoint that moves progress into it syncs the whole file first; a new file lost to a
// power cut before then fails the check at the next start and is simply made again.
bool BuildFile(const std::string& tmp, std::string& problem) {
  RemoveDbFiles(tmp);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  bool ok = rc == SQLITE_OK;
  if (!ok) problem = ErrorText(db, rc);
  if (ok) ok = Exec(db, "PRAGMA synchronous=OFF", problem);
  if (ok) ok = Exec(db, "PRAGMA journal_mode=WAL", problem);
  if (ok) ok = Exec(db, kSchema, problem);
  // Closing the last connection checkpoints the log into the file and removes it.
  if (sqlite3_close_v2(db) != SQLITE_OK && ok) {
    ok = false;
    problem = "cannot close the new file";
  }
  if (!ok) RemoveDbFiles(tmp);
  return ok;
}

} // namespace

// --- 2. opening ------------------------------------------------------------------------------

SqliteStore::SqliteStore(std::string path, Log& log, Settings settings)
    : path_(std::move(path)), log_(log), settings_(settings), cache_(&log) {
  Open();
  if (db_ && settings_.reserveBytes > 0) MakeReserve();
}

SqliteStore::~SqliteStore() {
  FinishBackup(); // its connection goes first, so the last one to close folds the log in
  Flush();
  CloseDb();
}

std::string SqliteStore::DefaultPath() {
  // The profile and the replays use the same home, so the save never parts from them.
  const fs::path base = UserDataHome();
  return base.empty() ? std::string() : (base / "countersteer" / "save.db").string();
}

void SqliteStore::Open() {
  openResult_ = StoreOpenResult::MemoryOnly;
  const std::string shown = path_;
  auto runFromMemory = [&](const std::string& why) {
    log_.Error("[store] cannot use the save file \"" + shown + "\" (" + why +
               "); running from memory, progress of this session will not be kept");
  };
  if (path_.empty()) return runFromMemory("no path given");

  // An absolute path also keeps SQLite from reading a name such as ":memory:" specially.
  std::error_code ec;
  fs::path absolute = fs::absolute(path_, ec);
  if (ec) return runFromMemory(ec.message());
  path_ = absolute.lexically_normal().string();

  fs::create_directories(absolute.parent_path(), ec);
  if (ec) return runFromMemory("cannot create the folder " + absolute.parent_path().string() + ": " + ec.message());
  fs::file_status status = fs::status(path_, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return runFromMemory(ec.message());
  const bool exists = fs::exists(status);
  if (exists && !fs::is_regular_file(status)) return runFromMemory("it is not a regular file");

  if (settings_.inUseElsewhere) {
    // Not ours to repair or to write: even a file that looks damaged may be mid-way through
    // the other instance's work.
    openResult_ = StoreOpenResult::InUse;
    Checked ro = exists ? OpenChecked(path_, true) : Checked{};
    const bool read = ro.verdict == Verdict::Sound;
    if (read) LoadRows(ro.db);
    if (ro.db) sqlite3_close_v2(ro.db);
    log_.Error("[store] the save file \"" + shown + "\" is in use by another Countersteer; " +
               (read ? "playing on its progress in memory" : "running from memory") +
               ", progress of this session will not be kept");
    return;
  }

  std::string problem;
  std::string incident; // the one line that tells what recovery did
  if (exists) {
    Checked main = OpenChecked(path_);
    if (main.verdict == Verdict::Fault && access(path_.c_str(), W_OK) != 0) {
      // On a read-only medium even reading may need files SQLite cannot create there.
      if (Checked ro = OpenChecked(path_, true); ro.verdict != Verdict::Fault) main = ro;
    }
    if (main.verdict == Verdict::Fault) return runFromMemory(main.reason);
    if (main.verdict == Verdict::Sound) {
      if (main.readOnly) return UseReadOnly(main.db, "the file is read-only");
      if (!UseFile(main.db, problem)) {
        // A sound file that cannot be written here (a read-only folder or medium) still holds
        // the player's progress: play on it in memory.
        Checked again = OpenChecked(path_, true);
        if (again.verdict != Verdict::Sound) return runFromMemory(problem);
        return UseReadOnly(again.db, problem);
      }
      openResult_ = StoreOpenResult::Opened;
      StartBackup(/*synced=*/true);
      return;
    }
    std::string aside = MoveAside(path_, ec);
    if (aside.empty())
      return runFromMemory("it is damaged (" + main.reason + ") and cannot be moved aside: " + ec.message());
    incident = "the save file \"" + path_ + "\" is damaged (" + main.reason + "); kept it as \"" + aside + "\"";
  } else if (Exists(path_ + "-wal") || Exists(path_ + "-journal")) {
    // A journal without its file is a leftover that must not be replayed onto a new file.
    const char* sidecar = Exists(path_ + "-wal") ? "-wal" : "-journal";
    std::string aside = MoveAside(path_, ec);
    if (aside.empty()) return runFromMemory("its journal is left without the file and cannot be moved aside: " + ec.message());
    incident = "the save file \"" + path_ + "\" is missing but its journal was left behind; kept it as \"" +
               aside + sidecar + "\"";
  }

  // Recover from the newest good backup: each generation is checked as the file itself is,
  // and copied in through SQLite's backup from its checked connection.
  const std::string tmp = path_ + ".new";
  bool restored = false;
  bool keepBackup = false;
  for (const std::string& bak : {backupPath(), olderBackupPath()}) {
    if (restored || !Exists(bak)) continue;
    const bool newest = bak == backupPath();
    const std::string name = newest ? "the backup" : "the older backup";
    Checked backup = OpenChecked(bak);
    if (backup.verdict == Verdict::Sound) {
      restored = CopyDatabase(backup.db, tmp, problem) && Install(tmp, path_, problem);
      sqlite3_close_v2(backup.db);
      if (!restored)
        return runFromMemory((incident.empty() ? "" : incident + "; ") + "cannot restore " + name + ": " + problem);
      incident += std::string(incident.empty() ? "the save file \"" + path_ + "\" is missing" : "") +
                  "; restored the last good backup from \"" + bak + "\"";
    } else if (backup.verdict == Verdict::Damaged) {
      std::string bakAside = MoveAside(bak, ec);
      incident += (incident.empty() ? name + " \"" + bak + "\" is damaged (" : "; " + name + " is damaged too (") +
                  backup.reason + ")" + (bakAside.empty() ? "" : ", kept it as \"" + bakAside + "\"");
    } else {
      // Unreadable is not damaged: leave it for a later launch and do not overwrite it.
      keepBackup = true;
      incident += (incident.empty() ? name + " \"" + bak + "\" cannot be read (" : "; " + name + " cannot be read (") +
                  backup.reason + "), left it as it is";
    }
  }
  if (!restored) {
    if (!BuildFile(tmp, problem) || !Install(tmp, path_, problem))
      return runFromMemory((incident.empty() ? "" : incident + "; ") + "cannot create a new file: " + problem);
    if (!incident.empty()) incident += "; starting with fresh progress";
  }

  Checked fresh = OpenChecked(path_);
  if (fresh.verdict != Verdict::Sound || !UseFile(fresh.db, problem))
    return runFromMemory((incident.empty() ? "" : incident + "; ") +
                         (fresh.verdict != Verdict::Sound ? fresh.reason : problem));
  openResult_ = restored ? StoreOpenResult::Restored
                : exists ? StoreOpenResult::Recreated
                         : StoreOpenResult::Created;
  if (!incident.empty()) log_.Error("[store] " + incident);
  // A restored file holds progress; a new one holds none yet, so its backup need not wait for
  // the disk.
  if (!keepBackup) StartBackup(/*synced=*/restored);
}

// A sound file that cannot be written: its values are loaded and the session plays on them in
// memory. The file is left exactly as it is.
void SqliteStore::UseReadOnly(sqlite3* db, const std::string& why) {
  LoadRows(db);
  sqlite3_close_v2(db);
  openResult_ = StoreOpenResult::ReadOnly;
  log_.Error("[store] the save file \"" + path_ + "\" cannot be written (" + why +
             "); playing on its progress in memory, progress of this session will not be kept");
}

// Takes over a checked connection: sets it up for per-frame commits and loads the cache.
// Closes it and returns false when the file cannot be written.
bool SqliteStore::UseFile(sqlite3* db, std::string& problem) {
  auto fail = [&](std::string why) {
    problem = std::move(why);
    sqlite3_close_v2(db);
    return false;
  };
  {
    Stmt mode(db, "PRAGMA journal_mode=WAL");
    if (!mode.ok() || sqlite3_step(mode.get()) != SQLITE_ROW || mode.Text(0) != "wal")
      return fail("cannot keep a write-ahead log beside it: " + std::string(sqlite3_errmsg(db)));
  }
  // NORMAL is enough in WAL mode: a commit survives a killed process; only a power cut may
  // drop the last commits, never the file's consistency.
  if (!Exec(db, "PRAGMA synchronous=NORMAL", problem)) return fail(problem);
  sqlite3_busy_timeout(db, 100);
  // Proves the file can be written now rather than at the end of the first frame.
  if (!Exec(db, "BEGIN IMMEDIATE; COMMIT", problem)) return fail("it cannot be written: " + problem);

  sqlite3_stmt** targets[] = {&begin_, &commit_, &rollback_, &upsert_, &erase_, &eraseAll_};
  const char* sql[] = {
      "BEGIN IMMEDIATE",
      "COMMIT",
      "ROLLBACK",
      ("INSERT INTO kv(key, type, ival, sval) VALUES(?1, ?2, ?3, ?4) "
       "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, sval = excluded.sval"),
      "DELETE FROM kv WHERE key = ?1",
      "DELETE FROM kv",
  };
  db_ = db;
  // Checkpoints move to the checkpointer's thread; without one SQLite keeps doing them itself.
  if (settings_.backgroundCheckpoint) checkpointer_ = std::make_unique<StoreCheckpointer>(path_);
  if (checkpointer_ && checkpointer_->IsRunning()) {
    sqlite3_wal_autocheckpoint(db, 0);
    sqlite3_wal_hook(db, &SqliteStore::OnWalCommit, this);
  } else {
    checkpointer_.reset();
  }
  for (size_t i = 0; i < std::size(sql); ++i) {
    if (sqlite3_prepare_v3(db, sql[i], -1, SQLITE_PREPARE_PERSISTENT, targets[i], nullptr) != SQLITE_OK) {
      problem = sqlite3_errmsg(db);
      CloseDb();
      return false;
    }
  }
  LoadRows(db);
  return true;
}

// After each commit, with the pages now in the log: past SQLite's own limit for a
// checkpoint, the checkpointer is asked for one.
int SqliteStore::OnWalCommit(void* self, sqlite3*, const char*, int pages) {
  constexpr int kCheckpointPages = 1000;
  auto* store = static_cast<SqliteStore*>(self);
  if (pages >= kCheckpointPages && store->checkpointer_) store->checkpointer_->Request();
  return SQLITE_OK;
}

void SqliteStore::CloseDb() {
  // The checkpointer goes first; the last connection's close then folds in what is left.
  checkpointer_.reset();
  for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_, &erase_, &eraseAll_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// The backup is refreshed only from the file in use, which has just passed the checks, so
// every generation is a good one. The newest becomes the older generation first; the new one
// is built beside it and renamed, so a crash leaves the earlier generations whole. Returns
// the fault, "" when the backup is in place.
std::string SqliteStore::RefreshBackupFrom(sqlite3* source, const std::string& bak, const std::string& older,
                                           bool synced) {
  const std::string tmp = bak + ".tmp";
  std::error_code ec;
  std::string problem;
  if (Exists(bak)) fs::rename(bak, older, ec);
  if (ec) problem = "cannot keep the previous one as \"" + older + "\": " + ec.message();
  else if (CopyDatabase(source, tmp, problem, synced)) fs::rename(tmp, bak, ec);
  if (ec && problem.empty()) problem = ec.message();
  if (!problem.empty()) RemoveDbFiles(tmp);
  return problem;
}

void SqliteStore::RefreshBackup(bool synced) {
  backupProblem_ = RefreshBackupFrom(db_, backupPath(), olderBackupPath(), synced);
  backupDone_ = true;
  FinishBackup();
}

// The copy reads the file through a connection of its own whose read transaction begins
// here, before any frame of this session commits: the backup holds the file as it was just
// checked, however far the session has gone when the copy is made. The session goes on
// meanwhile (the log lets one writer and readers work at once); the copy's wait for the disk
// is no longer the start's.
void SqliteStore::StartBackup(bool synced) {
  sqlite3* snapshot = nullptr;
  std::string problem;
  bool ok = sqlite3_open_v2(path_.c_str(), &snapshot, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
            Exec(snapshot, "BEGIN; SELECT count(*) FROM sqlite_master", problem);
  if (ok) {
    try {
      backup_ = std::thread([this, snapshot, synced, bak = backupPath(), older = olderBackupPath()] {
        backupProblem_ = RefreshBackupFrom(snapshot, bak, older, synced);
        sqlite3_close_v2(snapshot); // ends the read transaction
        backupDone_.store(true, std::memory_order_release);
      });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the copy is made here, as it always was.
    }
  }
  sqlite3_close_v2(snapshot);
  RefreshBackup(synced);
}

void SqliteStore::FinishBackup() {
  if (backup_.joinable()) backup_.join();
  if (!backupDone_.exchange(false) || backupProblem_.empty()) return;
  log_.Warning("[store] cannot refresh the backup \"" + backupPath() + "\" (" + backupProblem_ +
               "); the previous one is kept");
  backupProblem_.clear();
}

// --- 3. rows ---------------------------------------------------------------------------------

void SqliteStore::LoadRows(sqlite3* db) {
  Stmt rows(db, "SELECT key, type, ival, sval FROM kv");
  if (!rows.ok()) {
    log_.Error("[store] cannot read the saved values (" + std::string(sqlite3_errmsg(db)) + "); starting empty");
    return;
  }
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    sqlite3_stmt* s = rows.get();
    std::string key = rows.Text(0);
    auto skip = [&](const std::string& why) {
      // The key comes from the file: quoted fit to read, without control characters.
      log_.Warning("[store] ignoring the saved value of \"" + ShownText(key, 64) + "\": " + why);
    };
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) {
      skip("its key is not text");
      continue;
    }
    const sqlite3_int64 type = sqlite3_column_int64(s, 1);
    if (sqlite3_column_type(s, 1) != SQLITE_INTEGER || (type != kTypeInt && type != kTypeString)) {
      skip("unknown value type " + ShownText(rows.Text(1), 32));
      continue;
    }
    if (type == kTypeInt) {
      const sqlite3_int64 v = sqlite3_column_int64(s, 2);
      if (sqlite3_column_type(s, 2) != SQLITE_INTEGER) {
        skip("the integer is missing");
      } else if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        skip("the integer " + std::to_string(v) + " is outside the 32-bit range");
      } else {
        cache_.SetInt(key, int32_t(v));
      }
    } else if (sqlite3_column_type(s, 3) != SQLITE_TEXT) {
      skip("it holds no text");
    } else {
      cache_.SetString(key, rows.Text(3));
    }
  }
  if (rc != SQLITE_DONE)
    log_.Error("[store] stopped reading the saved values (" + std::string(sqlite3_errmsg(db)) +
               "); the rest read as absent");
}

void SqliteStore::MarkDirty(std::string_view key) {
  if (!db_) return;
  if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void SqliteStore::SetInt(std::string_view key, int32_t value) {
  cache_.SetInt(key, value);
  MarkDirty(key);
}

void SqliteStore::SetString(std::string_view key, std::string_view value) {
  cache_.SetString(key, value);
  MarkDirty(key);
}

void SqliteStore::DeleteAll() {
  cache_.DeleteAll();
  dirty_.clear();
  clearPending_ = db_ != nullptr;
}

// One transaction with every write since the last one. Returns SQLite's code of the step
// that failed, or SQLITE_OK; a failed transaction is rolled back and the dirty set is kept.
int SqliteStore::WriteDirty(std::string& why) {
  int rc = SQLITE_OK;
  auto run = [&](sqlite3_stmt* s) {
    rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
  };
  bool ok = run(begin_);
  if (ok && clearPending_) ok = run(eraseAll_);
  for (auto it = dirty_.begin(); ok && it != dirty_.end(); ++it) {
    const std::string& key = *it;
    const StoreValue* v = cache_.Find(key);
    if (!v) {
      sqlite3_bind_text(erase_, 1, key.data(), int(key.size()), SQLITE_STATIC);
      ok = run(erase_);
      continue;
    }
    sqlite3_bind_text(upsert_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (const int32_t* i = std::get_if<int32_t>(v)) {
      sqlite3_bind_int(upsert_, 2, kTypeInt);
      sqlite3_bind_int(upsert_, 3, *i);
      sqlite3_bind_null(upsert_, 4);
    } else {
      const std::string& s = std::get<std::string>(*v);
      sqlite3_bind_int(upsert_, 2, kTypeString);
      sqlite3_bind_null(upsert_, 3);
      sqlite3_bind_text(upsert_, 4, s.data(), int(s.size()), SQLITE_STATIC);
    }
    ok = run(upsert_);
  }
  if (ok) ok = run(commit_);
  if (ok) {
    dirty_.clear();
    clearPending_ = false;
    return SQLITE_OK;
  }
  const int failed = sqlite3_extended_errcode(db_);
  why = sqlite3_errmsg(db_);
  if (!sqlite3_get_autocommit(db_)) {
    sqlite3_step(rollback_);
    sqlite3_reset(rollback_);
  }
  return failed == SQLITE_OK ? rc : failed;
}

void SqliteStore::Flush() {
  if (backupDone_.load(std::memory_order_acquire)) FinishBackup(); // its fault is told a frame after the start
  if (!db_ || (dirty_.empty() && !clearPending_)) return;
  std::string why;
  int rc = WriteDirty(why);
  // A full disk: the reserve beside the save is given up so this frame's progress is kept.
  if (rc != SQLITE_OK && IsDiskFull(rc) && GiveUpReserve()) rc = WriteDirty(why);
  if (rc == SQLITE_OK) {
    if (flushFailing_) {
      log_.Info("[store] saving works again");
      ++recoveries_;
    }
    flushFailing_ = false;
    // The reserve comes back once there is room again (looked at now and then, not every frame).
    if (!reserveHeld_ && settings_.reserveBytes > 0 && ++framesSinceReserveTry_ >= kReserveRetryFrames) {
      framesSinceReserveTry_ = 0;
      MakeReserve();
    }
    return;
  }
  // The cache keeps every value and the dirty set is kept, so the next frame tries again.
  if (!flushFailing_) log_.Error("[store] cannot save progress (" + why + "); trying again every frame");
  flushFailing_ = true;
}

SqliteStore::SaveState SqliteStore::saveState() const {
  if (!db_) return SaveState::NotKept;
  return flushFailing_ ? SaveState::Failing : SaveState::Saving;
}

// --- 4. the reserve ----------------------------------------------------------------------------

uint64_t SqliteStore::FreeBytes() const {
  struct statvfs st {};
  if (statvfs(fs::path(path_).parent_path().c_str(), &st) != 0) return UINT64_MAX;
  return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
}

bool SqliteStore::IsDiskFull(int rc) const {
  if ((rc & 0xff) == SQLITE_FULL) return true;
  // Some writes that find no room report a plain I/O error.
  return (rc & 0xff) == SQLITE_IOERR && FreeBytes() < 64 * 1024;
}

// Made only when the disk has room for it twice over, so making it never fills the disk.
// Its blocks are really allocated (not a sparse file), so removing it frees them.
void SqliteStore::MakeReserve() {
  const std::string reserve = reservePath();
  const uint64_t want = settings_.reserveBytes;
  std::error_code ec;
  if (fs::is_regular_file(reserve, ec) && fs::file_size(reserve, ec) >= want) {
    reserveHeld_ = true;
    return;
  }
  if (FreeBytes() < 2 * want) return;
  const std::string tmp = reserve + ".tmp";
  // Made fresh: a link planted under that name is removed, never filled with zeros.
  RemoveQuietly(tmp);
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool ok = posix_fallocate(fd, 0, off_t(want)) == 0;
  if (!ok) {
    // A file system without fallocate: the same with written zeros.
    static const std::vector<char> zeros(64 * 1024, 0);
    ok = true;
    for (uint64_t done = 0; ok && done < want; done += zeros.size())
      ok = write(fd, zeros.data(), size_t(std::min<uint64_t>(zeros.size(), want - done))) > 0;
  }
  ok = close(fd) == 0 && ok;
  if (ok) fs::rename(tmp, reserve, ec);
  if (!ok || ec) {
    RemoveQuietly(tmp);
    return;
  }
  reserveHeld_ = true;
}

bool SqliteStore::GiveUpReserve() {
  std::error_code ec;
  if (!reserveHeld_ || !fs::remove(reservePath(), ec)) return false;
  reserveHeld_ = false;
  framesSinceReserveTry_ = 0;
  log_.Warning("[store] the disk is full: gave up the space kept in reserve beside the save file, so progress is "
               "still saved; free some space on the disk");
  return true;
}

} // namespace cs
