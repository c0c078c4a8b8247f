#include "content/bots/BotDriver.h"

#include <algorithm>
#include <cmath>

#include "driving/CarController.h"
#include "driving/VirtualButton.h"
#include "driving/VirtualWheel.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/spline/Spline.h"

namespace cs {

namespace {

float YawOf(Vec3 d) { return std::atan2(d.x, d.z) * kRad2Deg; }

Vec2 ScreenCentre(const RectTransform& rt, float* width = nullptr) {
  Vec2 c[4];
  rt.GetScreenCorners(c);
  if (width) *width = glm::length(c[3] - c[0]);
  return (c[0] + c[1] + c[2] + c[3]) * 0.25f;
}

} // namespace

void BotDriver::FindPartners() {
  Engine& e = engine();
  if (!car)
    if (GameObject* p = e.FindWithTag("Player")) car = p->GetComponent<CarController>();
  if (!line)
    if (GameObject* l = e.Find("DrivingLine")) line = l->GetComponent<Spline>();
  if (!wheel) wheel = e.FindObjectOfType<VirtualWheel>();
  if (!brake)
    if (GameObject* b = e.Find("BrakeBTN")) brake = b->GetComponent<VirtualButton>();
}

void BotDriver::Start() {
  FindPartners();
  if (!car || !line || !wheel || !brake)
    engine().log.Warning("[bot] BotDriver: the scene lacks a car, the driving line, the wheel or the brake");
}

void BotDriver::SampleLine() {
  yaws_.clear();
  lineLength_ = line ? line->Length() : 0;
  if (lineLength_ <= 0) return;
  int n = std::max(1, int(lineLength_ / kSampleStep));
  yaws_.reserve(size_t(n));
  for (int i = 0; i < n; ++i) yaws_.push_back(YawOf(line->Tangent(float(i) * kSampleStep / lineLength_)));
}

inline float BotDriver::Wrap(float d) const {
  const float len = lineLength_;
  if (len <= 0) return 0;
  // fmod is exact, so within a length either side of the line it is a plain sum: the same
  // bits without the library call (the bends ahead are judged several times a frame).
  if (d >= 0 && d < len) return d;
  if (d >= len && d < 2 * len) return d - len;
  float w = std::fmod(d, len);
  return w < 0 ? w + lineLength_ : w;
}

inline float BotDriver::YawAt(float d) const {
  if (yaws_.empty()) return 0;
  size_t i = size_t(Wrap(d) / kSampleStep);
  if (i >= yaws_.size()) i %= yaws_.size(); // only the line's last stretch, shorter than a step
  return yaws_[i];
}

float BotDriver::TightestRadius(float from, float to) const {
  if (yaws_.empty() || to <= from) return 1e6f;
  const float step = 4, span = 8;
  float tightest = 1e6f;
  for (float d = from; d <= to + 1e-3f; d += step) {
    float turn = std::abs(DeltaAngle(YawAt(d), YawAt(d + span))) * kDeg2Rad;
    if (turn > 1e-4f) tightest = std::min(tightest, span / turn);
  }
  return tightest;
}

float BotDriver::LineTurnAhead(float from, float to) const {
  if (yaws_.empty() || to <= from) return 0;
  auto at = [&](float d) { return YawAt(d); };
  // The heading change accumulated from `from`, at its largest: a chicane's two halves
  // cancel, a long bend adds up.
  const float step = 4;
  float prev = at(from), total = 0, most = 0;
  for (float d = from + step; d <= to + 1e-3f; d += step) {
    float y = at(d);
    total += DeltaAngle(prev, y);
    prev = y;
    most = std::max(most, std::abs(total));
  }
  return most;
}

void BotDriver::PushWheel(float headingDeg) {
  const RectTransform* area = wheel->bgImg ? wheel->bgImg->rectTransform() : wheel->GetComponent<RectTransform>();
  if (!area) return;
  float width = 0;
  Vec2 centre = ScreenCentre(*area, &width);
  // Knob straight up names +z; the finger's screen angle is 90 degrees minus the heading.
  float phi = (90.0f - headingDeg) * kDeg2Rad;
  Vec2 pos = centre + Vec2(std::cos(phi), std::sin(phi)) * (width * wheelReach);
  PointerEvent ev;
  ev.pointerId = wheelPointer;
  ev.position = pos;
  ev.phase = wheelDown_ ? PointerPhase::Move : PointerPhase::Down;
  wheelDown_ = true;
  engine().input.PushPointer(ev);
}

void BotDriver::SetBrake(bool down) {
  if (down == brakeDown_) return;
  const RectTransform* rt = brake ? brake->GetComponent<RectTransform>() : nullptr;
  if (!rt) return;
  PointerEvent ev;
  ev.pointerId = brakePointer;
  ev.position = ScreenCentre(*rt);
  ev.phase = down ? PointerPhase::Down : PointerPhase::Up;
  brakeDown_ = down;
  engine().input.PushPointer(ev);
}

void BotDriver::Update() {
  if (!car || !line || !wheel || !brake) FindPartners();
  if (!car || !line || !wheel || !brake) return;
  Rigidbody* rb = car->rb ? car->rb : car->GetComponent<Rigidbody>();
  const Spline* s = line.get();
  if (yaws_.empty()) SampleLine();
  float len = lineLength_;
  if (!rb || len <= 0) return;
  Engine& e = engine();
  float dt = e.time.deltaTime();

  Vec3 p = car->transform().position();
  Vec3 v = rb->velocity();
  v.y = 0;
  float speed = glm::length(v);
  float bodyYaw = YawOf(car->transform().forward());
  float velYaw = speed > 3 ? YawOf(v) : bodyYaw;

  // Look-ahead point on the line.
  wobbleTimer_ -= dt;
  if (wobbleTimer_ <= 0) {
    wobble_ = e.random.Range(-1.5f, 1.5f);
    wobbleTimer_ = 1.5f;
  }
  float d0 = s->Project(p).distance;
  float ahead = std::max(2.0f, lookAhead + lookAheadTime * speed + wobble_);
  float dt0 = std::fmod(d0 + ahead, len);
  Vec3 target = s->Evaluate(dt0 / len);
  Vec3 to = target - p;
  to.y = 0;
  float targetYaw = glm::length(to) > 0.01f ? YawOf(to) : bodyYaw;

  // Slip angle that bends the velocity towards the target: the forward drive turns the
  // velocity at accel * sin(slip) / speed radians per second.
  float heading = targetYaw;
  float accel = car->currAcceleration;
  if (speed > 3 && accel > 0.1f) {
    float err = DeltaAngle(velYaw, targetYaw);
    float wantRate = turnGain * err * kDeg2Rad;
    float sinSlip = std::clamp(wantRate * speed / accel, -1.0f, 1.0f);
    float slip = std::clamp(std::asin(sinSlip) * kRad2Deg, -maxSlip, maxSlip);
    heading = velYaw + slip;
  }
  commandedHeading = WrapAngle(heading);
  PushWheel(commandedHeading);

  // Brake: only once the run is live and the button shows.
  if (!car->EventStarted()) {
    SetBrake(false);
    return;
  }
  // Too fast for the tightest bend ahead: hold the brake (the foot brake acts after 0.6 s),
  // reckoning that the drive can bend the velocity at accel * sin(slip) / speed.
  float radius = TightestRadius(d0 + brakeFrom * speed, d0 + brakeTo * speed + 10);
  float allowed = std::sqrt(radius * car->acceleration * std::sin(cornerSlip * kDeg2Rad));
  if (holding_) holdFor_ += dt;
  if (!holding_ && speed > allowed + holdMargin) {
    holding_ = true;
    holdFor_ = 0;
    ++holds;
  } else if (holding_ && holdFor_ >= minHold && speed <= allowed) {
    holding_ = false;
  }
  // A tap just before a bend starts an assisted drift.
  float turnAhead = LineTurnAhead(d0 + 4, d0 + 4 + tapLookTime * speed + 10);
  tapCooldown_ -= dt;
  if (tapLeft_ > 0) tapLeft_ -= dt;
  if (!holding_ && tapLeft_ <= 0 && tapCooldown_ <= 0 && !car->drift && turnAhead > tapAngle && speed > 12) {
    tapLeft_ = tapSeconds * (1.0f + e.random.Range(-0.4f, 0.4f));
    tapCooldown_ = 2.5f;
    ++taps;
  }
  SetBrake(holding_ || tapLeft_ > 0);
}

} // namespace cs
