#pragma once
// Routines: C++20 coroutines owned by a component.
//
//   Routine CountDown() {
//     co_await Seconds(3);   // waits in scaled game time
//     co_await NextFrame();  // resumes in the next frame
//   }
//   StartRoutine(CountDown());
//
// A started routine runs at once up to its first wait, so its first step sees the deltaTime
// of the callback that started it. The scheduler resumes waiting routines once per frame,
// after Update; time scale 0 wakes no timed wait.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace cs {

class Component;
class Scheduler;
using RoutineId = uint64_t;

class Routine {
public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    RoutineId id = 0;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); } // components never throw
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();
  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

// co_await Seconds(s): resume the first frame whose scaled time is at least s later.
struct Seconds {
  // A constructor, not aggregate initialisation from parentheses, which not every compiler
  // of the mobile toolchains accepts yet.
  constexpr Seconds(float s) noexcept : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// co_await NextFrame(): resume in the next frame's routine pass.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

class Scheduler {
public:
  ~Scheduler();
  RoutineId Start(Component* owner, Routine r);
  void Stop(RoutineId id);
  void StopAll(const Component* owner);
  void AddSchedule(Component* owner, std::function<void()> fn, float delay, float period);
  void CancelSchedules(const Component* owner);
  // One pass per frame: wake routines and fire schedules due at the given scaled time.
  void Tick(double scaledTime, long frame);
  size_t RoutineCount() const { return routines_.size(); }
  void Clear();

  // Used by the awaiters.
  double now = 0;
  long frame = -1; // the frame being run; -1 before the first
  void WaitSeconds(RoutineId id, float s);
  void WaitFrame(RoutineId id);

private:
  struct Entry {
    RoutineId id;
    Component* owner;
    std::weak_ptr<const char> ownerLife;
    Routine::Handle handle;
    double wakeTime = 0;
    long waitFrame = 0;
    bool running = false;
    bool stopped = false;
  };
  struct Schedule {
    Component* owner;
    std::weak_ptr<const char> ownerLife;
    std::function<void()> fn;
    double next;
    float period;
    bool cancelled = false;
  };
  Entry* FindEntry(RoutineId id);
  void Resume(RoutineId id);
  void Reap();

  std::vector<std::unique_ptr<Entry>> routines_;  // in start order: the order of resumption
  std::unordered_map<RoutineId, Entry*> byId_;     // entries stay put (owned by pointer)
  std::vector<std::unique_ptr<Schedule>> schedules_;
  RoutineId nextId_ = 1;
};

} // namespace cs
