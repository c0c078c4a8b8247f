/*
 * Moves the ghost's object along a kept run. Awake decides once whether a run is accepted and
 * moves it into `run`; from then on a non-empty `run` is the sign that there is a ghost. Begin
 * zeroes the clock and starts it, Update advances it by the frame's time, and both leave the pose
 * to Place.
 */
#include "events/GhostCar.h"

#include <cstdio>
#include <string>

#include "platform/IRecorder.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

bool GhostCar::Enabled(Engine& engine) {
  IStore& store = ServicesOf(engine).store();
  return !store.HasKey(keys::kGhosts) || store.GetInt(keys::kGhosts) != 0;
}

void GhostCar::Awake() {
  const std::string event = engine().activeScene().name;
  IRecorder& rec = ServicesOf(engine()).recorder();
  if (Enabled(engine()) && rec.IsSupported()) {
    if (std::optional<RecordedRun> kept = rec.BestRun(event)) {
      if (kept->event != event) {
        engine().log.Warning("[ghost] the kept run of " + event + " was recorded on " + kept->event + "; no ghost");
      } else if (kept->placements.empty()) {
        // This test has to come before the distance test, which calls front() and needs at least
        // one placement.
        engine().log.Warning("[ghost] the kept run of " + event + " holds no placements; no ghost");
      } else if (startPos && glm::length(kept->placements.front().position - startPos->position()) > startTolerance) {
        char gap[32];
        std::snprintf(gap, sizeof gap, "%.1f", double(glm::length(kept->placements.front().position - startPos->position())));
        engine().log.Warning("[ghost] the kept run of " + event + " starts " + gap +
                             " units from this start (the track has changed); no ghost");
      } else {
        run = std::move(*kept);
        engine().log.Info("[ghost] the best run of " + event + " (" + std::to_string(run.stars) + " stars, " +
                          std::to_string(run.placements.size()) + " placements) drives beside the car");
      }
    }
  }
  // One exit for every case without a ghost: setting off, recorder unsupported, no kept run, or a
  // run refused above.
  if (!HasRun()) {
    gameObject().SetActive(false);
    return;
  }
  if (buildBody) buildBody(engine(), transform(), run);
  // The clock still reads 0, so the ghost holds the run's pose for time 0 until Begin.
  Place();
}

void GhostCar::Begin() {
  if (!HasRun()) return;
  running = true;
  time = 0;
  Place();
}

void GhostCar::Update() {
  if (!running) return;
  time += engine().time.deltaTime();
  Place();
}

void GhostCar::Place() {
  const Placement p = run.At(time);
  transform().SetPositionAndRotation(p.position, p.rotation);
}

} // namespace cs
