#pragma once
// Folds the save file's write-ahead log back into the file on a thread and a connection of
// its own. Left to SQLite, that checkpoint runs inside the commit that crosses the log's
// limit, with its disk syncs, and about one frame in a thousand took 10-35 ms for it. The
// store's commits only append to the log and ask for a checkpoint; this thread runs a
// passive one (it never waits for the writer nor blocks it), so a frame never pays for it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace cs {

class StoreCheckpointer {
public:
  // Opens its own connection to the file at path; IsRunning() tells whether it could.
  explicit StoreCheckpointer(const std::string& path);
  ~StoreCheckpointer(); // finishes a checkpoint under way, then stops
  StoreCheckpointer(const StoreCheckpointer&) = delete;
  StoreCheckpointer& operator=(const StoreCheckpointer&) = delete;

  bool IsRunning() const { return thread_.joinable(); }
  // Any thread: a checkpoint is wanted soon. Requests made while one runs fold into one.
  void Request();
  // Checkpoints completed so far, and the last one's result (SQLITE_OK when it went well).
  int Completed() const;
  int LastResult() const;

private:
  void Run();

  sqlite3* db_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false;
  bool stop_ = false;
  int completed_ = 0;
  int lastResult_ = 0;
  std::thread thread_;
};

} // namespace cs
