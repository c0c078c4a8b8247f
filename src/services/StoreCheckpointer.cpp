#include "services/StoreCheckpointer.h"

#include <sqlite3.h>

namespace cs {

StoreCheckpointer::StoreCheckpointer(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return;
  }
  // This connection never commits, so it never checkpoints on its own either.
  sqlite3_wal_autocheckpoint(db_, 0);
  thread_ = std::thread([this] { Run(); });
}

StoreCheckpointer::~StoreCheckpointer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  sqlite3_close_v2(db_);
}

void StoreCheckpointer::Request() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_ = true;
  }
  wake_.notify_one();
}

int StoreCheckpointer::Completed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return completed_;
}

int StoreCheckpointer::LastResult() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastResult_;
}

void StoreCheckpointer::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return wanted_ || stop_; });
    if (stop_) return;
    wanted_ = false;
    lock.unlock();
    // Passive: copies what no reader still needs and gives up at once on a lock rather than
    // waiting. What it leaves is taken by the next one; the log restarts from its beginning
    // at the first commit after a checkpoint that took everything.
    const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
    lastResult_ = rc;
    ++completed_;
  }
}

} // namespace cs
