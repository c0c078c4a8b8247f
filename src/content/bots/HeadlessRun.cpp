#include "content/bots/HeadlessRun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "content/bots/BotDriver.h"
#include "content/Scenes.h"
#include "driving/CarController.h"
#include "engine/physics/Physics.h"

namespace cs {

DriveStats RunBotDrive(Engine& engine, const std::string& scene, float seconds, uint64_t seed) {
  DriveStats st;
  engine.random.Seed(seed);
  if (engine.scenes().empty()) RegisterScenes(engine); // once, as for an event run
  if (!engine.HasScene(scene)) {
    st.error = "no scene named \"" + scene + "\"";
    return st;
  }
  engine.LoadSceneNow(scene);
  GameObject* player = engine.FindWithTag("Player");
  CarController* car = player ? player->GetComponent<CarController>() : nullptr;
  Rigidbody* rb = player ? player->GetComponent<Rigidbody>() : nullptr;
  if (!car || !rb) {
    st.error = "scene \"" + scene + "\" has no car to drive";
    return st;
  }
  GameObject& botObj = engine.CreateObject("Bot");
  botObj.AddComponent<BotDriver>().car = car;

  const float frame = 1.0f / 60.0f;
  long frames = std::lround(double(std::max(seconds, 0.0f)) * 60.0);
  int gear = car->gear;
  Ref<CarController> carRef(car);
  for (long i = 0; i < frames; ++i) {
    engine.Frame(frame);
    if (!carRef) break; // the scene was left
    // At most one fixed step fits in a 1/60 s frame, and a step changes the gear by one at
    // most, so watching the gear once a frame counts every change.
    if (car->gear != gear) {
      st.gearChanges += std::abs(car->gear - gear);
      gear = car->gear;
    }
    st.topSpeed = std::max(st.topSpeed, glm::length(rb->velocity()));
  }
  st.seconds = float(frames) * frame;
  if (carRef) {
    st.initiations = car->initiations;
    st.driftTime = car->driftTime;
    st.avgAngle = car->GetAverageAngle();
  }
  st.ok = true;
  return st;
}

std::string FormatDriveLine(const DriveStats& s) {
  // No samples give 0 / 0; print it as "nan" whatever sign bit the division left.
  char angle[32];
  if (std::isnan(s.avgAngle))
    std::snprintf(angle, sizeof angle, "nan");
  else
    std::snprintf(angle, sizeof angle, "%.2f", double(s.avgAngle));
  char buf[192];
  std::snprintf(buf, sizeof buf, "initiations=%d driftTime=%.2f avgAngle=%s gearChanges=%d topSpeed=%.2f", s.initiations,
                double(s.driftTime), angle, s.gearChanges, double(s.topSpeed));
  return buf;
}

} // namespace cs
