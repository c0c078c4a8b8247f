#pragma once
// One game at a time on a save: the first instance holds an advisory lock on "<save>.lock"
// beside the save file for as long as it runs; a second instance on the same save finds it
// held and plays without writing anything there (the save read into memory, no game-services
// profile, no replays), so it can never overwrite the first one's progress. The system drops
// the lock when the holder exits, even killed, so a crash leaves nothing stale behind.
//
// The lock file itself holds nothing and is never removed (removing it would let two
// instances lock two different files of the same name).
#include <string>

namespace cs {

class SaveFolderLock {
public:
  enum class State {
    Held,       // this instance owns the save
    InUse,      // another instance holds it
    Unavailable // no lock could be taken (a read-only folder, a link at its name): not known
  };

  explicit SaveFolderLock(std::string savePath);
  ~SaveFolderLock();
  SaveFolderLock(const SaveFolderLock&) = delete;
  SaveFolderLock& operator=(const SaveFolderLock&) = delete;

  State state() const { return state_; }
  bool InUseElsewhere() const { return state_ == State::InUse; }
  const std::string& path() const { return path_; } // the lock file
  const std::string& problem() const { return problem_; } // why Unavailable

private:
  std::string path_;
  std::string problem_;
  int fd_ = -1;
  State state_ = State::Unavailable;
};

} // namespace cs
