#pragma once
// The saved store in an SQLite file. Reads come from a cache loaded at open; writes go into
// the cache at once and reach the file in one transaction per Flush (the app flushes at the
// end of every frame). The file runs in WAL mode with synchronous=NORMAL: a committed frame
// survives the game being killed at any moment; only a power cut may lose the last frames,
// never the file's consistency. The log is folded back into the file on a thread of its own
// (StoreCheckpointer), never inside a frame's commit.
//
// Faults never stop the game:
// - a damaged, truncated or foreign file (SQLite's full integrity check, indexes against
//   rows, runs at every open) is kept aside as "<path>.corrupt-<time>" and the store starts
//   from the newest good backup ("<path>.bak", then the generation before it,
//   "<path>.bak.old"), or fresh when there is none; a backup is only ever made from a file
//   that has just passed the check (the copy is made on a thread of its own, from a snapshot
//   taken at the open, so the start does not wait for the disk);
// - a sound file that cannot be written (read-only file, folder or medium) is loaded and
//   played on in memory: the player keeps their progress, this session's is not kept;
// - a place where no file can be used leaves the store running from memory, empty
//   (IsPersistent() false in both cases);
// - a file another instance of the game is playing on (Settings::inUseElsewhere) is only
//   read: this session plays on its values in memory;
// - a saved row of an unknown type, or an integer outside 32 bits, is skipped.
// Each is one log line through the engine's log.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "platform/IStore.h"
#include "platform/MemoryStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cs {

class Log;
class StoreCheckpointer;

// What opening the save file came to.
enum class StoreOpenResult {
  Opened,     // the file was sound and is in use
  Created,    // there was no file: a new, empty one is in use
  Restored,   // the file was damaged or missing: the last good backup is in use
  Recreated,  // the file was damaged and no good backup existed: a new, empty one is in use
  ReadOnly,   // the file is sound but cannot be written: its values are played on in memory
  MemoryOnly, // no file could be used: running from memory
  InUse,      // another instance of the game writes the file: its values are played on in memory
};

class SqliteStore final : public IStore {
public:
  struct Settings {
    // Fold the log into the file on the checkpointer's thread; false: inside the commit
    // that fills it, as SQLite does by itself (the benchmark compares the two).
    bool backgroundCheckpoint = true;
    // Space kept beside the save ("<path>.reserve") and given up when the disk is full, so
    // the save still commits; made when the disk has room for it twice over. 0: none.
    uint64_t reserveBytes = 2 << 20;
    // Another instance holds the save (SaveFolderLock): the file is only read, never written,
    // moved aside, backed up or given a reserve, and this session's progress stays in memory.
    bool inUseElsewhere = false;
  };

  // What the player is told about this session's progress.
  enum class SaveState {
    Saving,  // every frame reaches the file
    Failing, // the file refuses the frames (a full disk): kept in memory, tried every frame
    NotKept, // no file in use (read-only, or none could be used): this session is not kept
  };

  // Opens (creating when needed) the save file at path. Never throws; see above for faults.
  SqliteStore(std::string path, Log& log) : SqliteStore(std::move(path), log, Settings{}) {}
  SqliteStore(std::string path, Log& log, Settings settings);
  ~SqliteStore() override; // flushes what is left, then closes
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  // $XDG_DATA_HOME/countersteer/save.db, or ~/.local/share/countersteer/save.db.
  static std::string DefaultPath();

  bool HasKey(std::string_view key) const override { return cache_.HasKey(key); }
  int32_t GetInt(std::string_view key, int32_t fallback = 0) const override {
    return cache_.GetInt(key, fallback);
  }
  void SetInt(std::string_view key, int32_t value) override;
  std::string GetString(std::string_view key) const override { return cache_.GetString(key); }
  void SetString(std::string_view key, std::string_view value) override;
  void DeleteAll() override;
  void Flush() override;
  bool IsPersistent() const override { return db_ != nullptr; }

  StoreOpenResult openResult() const { return openResult_; }
  SaveState saveState() const;
  int saveRecoveries() const { return recoveries_; } // times saving worked again after failing
  bool HasReserve() const { return reserveHeld_; }
  std::string reservePath() const { return path_ + ".reserve"; }
  const std::string& path() const { return path_; }        // absolute
  std::string backupPath() const { return path_ + ".bak"; }           // the newest backup
  std::string olderBackupPath() const { return path_ + ".bak.old"; }  // the generation before it

private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  void Open();
  bool UseFile(sqlite3* db, std::string& problem); // configure, load, prepare; false on a fault
  void UseReadOnly(sqlite3* db, const std::string& why);
  void LoadRows(sqlite3* db);
  static std::string RefreshBackupFrom(sqlite3* source, const std::string& bak, const std::string& older, bool synced);
  void RefreshBackup(bool synced = true);
  // The same, with the snapshot of the file taken now and the copy (and its wait for the
  // disk) made on a thread of its own; FinishBackup joins it and logs its fault.
  void StartBackup(bool synced);
  void FinishBackup();
  void MarkDirty(std::string_view key);
  int WriteDirty(std::string& why);
  uint64_t FreeBytes() const; // on the save's file system
  bool IsDiskFull(int rc) const;
  void MakeReserve();
  bool GiveUpReserve();
  void CloseDb();
  static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);

  static constexpr int kReserveRetryFrames = 600; // saved frames between tries to make the reserve again

  std::string path_;
  Log& log_;
  Settings settings_;
  MemoryStore cache_;
  sqlite3* db_ = nullptr; // null: running from memory
  std::unique_ptr<StoreCheckpointer> checkpointer_; // folds the log into the file off the frame
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* eraseAll_ = nullptr;
  std::unordered_set<std::string, KeyHash, std::equal_to<>> dirty_; // written since the last Flush
  bool clearPending_ = false;  // DeleteAll since the last Flush
  bool flushFailing_ = false;  // the last Flush failed (reported once until it works again)
  int recoveries_ = 0;
  bool reserveHeld_ = false;   // the reserve file is in place
  int framesSinceReserveTry_ = 0;
  StoreOpenResult openResult_ = StoreOpenResult::MemoryOnly;
  std::thread backup_;                 // the backup copy being made
  std::atomic<bool> backupDone_{false}; // set by it when it is done
  std::string backupProblem_;          // its fault, read once it is joined
};

} // namespace cs
