// Writes frames to a save file until it is killed. Each frame sets a batch of keys to the
// frame number, flushes, then reports the frame number (4 bytes) on stdout, so the killer
// knows which frames the store has promised to keep.
//
//   store_crash_writer PATH
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "services/SqliteStore.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_crash_writer PATH\n");
    return 2;
  }
  cs::Log log;
  log.echo = true; // faults show in the test's output
  cs::SqliteStore store(argv[1], log);
  if (!store.IsPersistent()) return 3;

  // Carry on from the last frame the file holds, as a relaunched game would.
  int32_t frame = store.GetInt("frame");
  for (;;) {
    ++frame;
    for (int i = 0; i < 30; ++i) store.SetInt("slot_" + std::to_string(i), frame);
    store.SetString("label", "frame " + std::to_string(frame));
    store.SetInt("seen_" + std::to_string(frame % 64), frame); // older frames' keys stay behind
    store.SetInt("frame", frame);
    store.Flush();
    if (write(STDOUT_FILENO, &frame, sizeof frame) != sizeof frame) return 4;
  }
}
