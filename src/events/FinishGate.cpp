#include "events/FinishGate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/spline/Spline.h"

namespace cs {

namespace {

float Cross2(Vec3 a, Vec3 b) { return a.x * b.z - a.z * b.x; }

// Whether the move from `a` to `b` goes through the checkpoint's line (plan view).
bool Crosses(Vec3 a, Vec3 b, const Checkpoint& c) {
  const Vec3 p = c.centre - c.across * c.halfWidth, q = c.centre + c.across * c.halfWidth;
  const Vec3 move{b.x - a.x, 0, b.z - a.z}, line{q.x - p.x, 0, q.z - p.z};
  const float denom = Cross2(move, line);
  if (std::abs(denom) < 1e-9f) return false; // moving along the line, or not moving
  const Vec3 ap{p.x - a.x, 0, p.z - a.z};
  const float t = Cross2(ap, line) / denom; // along the move
  const float u = Cross2(ap, move) / denom; // along the checkpoint's line
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Turns of less than this over a checkpoint's stretch count as straight road.
constexpr float kStraightTurnDeg = 6;

// A line across the road at the centre line's point nearest `at`: `inside` world units
// towards the inside of the bend there, `outside` to the other side; both `outside` on a
// straight. `turnSpan` is how far either side the bend is judged over.
Checkpoint AcrossTheRoad(const Spline& centreLine, Vec3 at, float inside, float outside, float turnSpan, bool endsLap) {
  const float length = centreLine.Length();
  SplineSample s = centreLine.Project(at);
  Vec3 t{s.tangent.x, 0, s.tangent.z};
  float n = std::sqrt(t.x * t.x + t.z * t.z);
  Checkpoint c;
  if (n > 1e-6f) c.across = Vec3(t.z / n, 0, -t.x / n); // to the right of the line's direction
  auto yawAt = [&](float d) {
    Vec3 tan = centreLine.Tangent(std::fmod(d + length, length) / length);
    return std::atan2(tan.x, tan.z) * kRad2Deg;
  };
  float turn = yawAt(s.distance + turnSpan) - yawAt(s.distance - turnSpan);
  while (turn > 180) turn -= 360;
  while (turn < -180) turn += 360;
  // A positive yaw turns to the right: the bend's inside is then on the right.
  float right = outside, left = outside;
  if (turn > kStraightTurnDeg) right = inside;
  if (turn < -kStraightTurnDeg) left = inside;
  c.centre = s.point + c.across * ((right - left) * 0.5f);
  c.halfWidth = (right + left) * 0.5f;
  c.endsLap = endsLap;
  return c;
}

} // namespace

std::vector<Checkpoint> FinishGate::Place(const Spline& drivingLine, const Spline& centreLine, Vec3 start, Vec3 finish,
                                          int laps, float spacing, float insideReach, float outsideReach) {
  std::vector<Checkpoint> out;
  const float length = drivingLine.Length();
  if (!(length > 0) || !(spacing > 0) || laps < 1 || laps > 1000) return out;
  const float from = drivingLine.Project(start).distance;
  float gap = std::fmod(drivingLine.Project(finish).distance - from, length);
  if (gap < 0) gap += length;
  // From the start to the first crossing of the finish line, then lap by lap: each stretch
  // is cut into equal steps of at most `spacing`, so the checkpoints keep an even pace.
  float stretchFrom = from, stretch = gap;
  for (int lap = 0; lap < laps; ++lap) {
    if (lap > 0) {
      out.push_back(AcrossTheRoad(centreLine, finish, insideReach, outsideReach, spacing * 0.5f, true));
      stretch = length;
    }
    const int steps = int(std::ceil(stretch / spacing));
    for (int k = 1; k < steps; ++k) {
      float at = std::fmod(stretchFrom + stretch * float(k) / float(steps), length);
      out.push_back(AcrossTheRoad(centreLine, drivingLine.Evaluate(at / length), insideReach, outsideReach, spacing * 0.5f, false));
    }
    stretchFrom = from + gap;
  }
  return out;
}

bool FinishGate::IsLapRun() const {
  const float length = track ? track->Length() : 0.0f;
  return laps > 1 || (length > 0 && requiredDistance >= kLapShare * length);
}

void FinishGate::Awake() { SetArmed(false); }

void FinishGate::Start() {
  SetArmed(armed); // the volume may have been wired after Awake
  if (GameObject* car = engine().FindWithTag("Player")) {
    target = &car->transform();
    targetObject_ = car;
  } else {
    engine().log.Warning("[content] FinishGate: no object tagged Player; the finish stays closed");
  }
  if (!track) engine().log.Warning("[content] FinishGate: no centre line; the finish stays closed");
  if (track && target) lastDistance_ = track->Project(target->position()).distance;
  if (target) lastPosition_ = target->position();
}

void FinishGate::SetArmed(bool on) {
  armed = on;
  if (volume) volume->SetEnabled(on);
}

void FinishGate::PassCheckpoints(Vec3 from, Vec3 to) {
  const int n = int(checkpoints.size());
  // The next one, or a fast car through several at once.
  while (nextCheckpoint < n && Crosses(from, to, checkpoints[size_t(nextCheckpoint)])) {
    if (checkpoints[size_t(nextCheckpoint)].endsLap) ++lapsDone;
    ++nextCheckpoint;
    missedCheckpoint = false;
  }
  // Through one of the next few instead: it does not count, the car has to go back.
  for (int k = nextCheckpoint + 1; k < std::min(n, nextCheckpoint + 4); ++k)
    if (Crosses(from, to, checkpoints[size_t(k)])) missedCheckpoint = true;
}

void FinishGate::Update() {
  if (!track || !targetObject_) return;
  const Spline& line = *track;
  float length = line.Length();
  if (length <= 0) return;
  const Vec3 position = target->position();
  float d = line.Project(position).distance;
  // The car moves far less than half a lap between two frames, so the shorter way round
  // is the way it went, also across the line's seam.
  float step = d - lastDistance_;
  if (step > length * 0.5f) step -= length;
  if (step < -length * 0.5f) step += length;
  lastDistance_ = d;
  travelled += step * direction;
  PassCheckpoints(lastPosition_, position);
  lastPosition_ = position;

  const bool inReach = travelled >= requiredDistance - armDistance;
  if (!armed && inReach && AllCheckpointsPassed())
    SetArmed(true);
  else if (armed && travelled < requiredDistance - armDistance - disarmMargin)
    SetArmed(false);
}

} // namespace cs
