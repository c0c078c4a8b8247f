/*
 * Runs component coroutines and repeating calls against a scaled clock. Start takes over the
 * coroutine frame and resumes it at once; at each wait the awaiter records a wake time and frame
 * number in the routine's entry, and Tick resumes the entries that are due, then fires schedules.
 * Stopped and cancelled items are only flagged until Reap erases them at the end of Tick, after
 * its loops are done.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Object.h"

namespace cs {

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

void Seconds::await_suspend(Routine::Handle h) const { h.promise().scheduler->WaitSeconds(h.promise().id, seconds); }
void NextFrame::await_suspend(Routine::Handle h) const { h.promise().scheduler->WaitFrame(h.promise().id); }

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Clear() {
  for (auto& e : routines_)
    if (e->handle && !e->running) e->handle.destroy();
  routines_.clear();
  byId_.clear();
  schedules_.clear();
}

Scheduler::Entry* Scheduler::FindEntry(RoutineId id) {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

RoutineId Scheduler::Start(Component* owner, Routine r) {
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->owner = owner;
  e->ownerLife = owner->Life();
  e->handle = r.Release();
  // The awaiters find their entry through these two promise fields, so both must be set before the
  // first resume.
  e->handle.promise().scheduler = this;
  e->handle.promise().id = e->id;
  RoutineId id = e->id;
  byId_[id] = e.get();
  routines_.push_back(std::move(e));
  Resume(id); // synchronous first step
  return id;
}

void Scheduler::WaitSeconds(RoutineId id, float s) {
  if (Entry* e = FindEntry(id)) {
    // At now = 10, Seconds(3) wakes in the first Tick at 13 or later. Seconds(0) still waits,
    // because Tick needs a frame number above the one stored here.
    e->wakeTime = now + double(s);
    e->waitFrame = frame;
  }
}

void Scheduler::WaitFrame(RoutineId id) {
  if (Entry* e = FindEntry(id)) {
    e->wakeTime = -1e300;
    e->waitFrame = frame;
  }
}

void Scheduler::Resume(RoutineId id) {
  Entry* e = FindEntry(id);
  if (!e || e->stopped || e->running) return;
  e->running = true;
  e->handle.resume();
  // The entry may have moved if the routine started others; look it up again.
  e = FindEntry(id);
  e->running = false;
  if (e->handle.done() || e->stopped) {
    // final_suspend keeps a finished frame allocated, so it is freed here, as is one stopped while
    // it ran.
    e->handle.destroy();
    e->handle = {};
    e->stopped = true;
  }
}

void Scheduler::Stop(RoutineId id) {
  Entry* e = FindEntry(id);
  if (!e || e->stopped) return;
  e->stopped = true;
  // A running frame can't be destroyed under itself: a routine that stops itself carries on to its
  // next wait, and Resume then frees it.
  if (!e->running) {
    e->handle.destroy();
    e->handle = {};
  }
}

void Scheduler::StopAll(const Component* owner) {
  std::vector<RoutineId> ids;
  for (auto& e : routines_)
    if (e->owner == owner && !e->stopped) ids.push_back(e->id);
  for (RoutineId id : ids) Stop(id);
}

void Scheduler::AddSchedule(Component* owner, std::function<void()> fn, float delay, float period) {
  auto s = std::make_unique<Schedule>();
  s->owner = owner;
  s->ownerLife = owner->Life();
  s->fn = std::move(fn);
  s->next = now + double(delay);
  s->period = period;
  schedules_.push_back(std::move(s));
}

void Scheduler::CancelSchedules(const Component* owner) {
  for (auto& s : schedules_)
    if (s->owner == owner) s->cancelled = true;
}

void Scheduler::Tick(double scaledTime, long f) {
  now = scaledTime;
  frame = f;
  // Routines: only those that were waiting before this pass began are woken in it.
  std::vector<RoutineId> due;
  for (auto& e : routines_)
    if (!e->stopped && !e->running && e->waitFrame < f && now >= e->wakeTime && !e->ownerLife.expired())
      due.push_back(e->id);
  for (RoutineId id : due) Resume(id);

  // Schedules: a repeating call fires once per period of scaled time that has passed.
  size_t count = schedules_.size();
  // Schedules added by a callback lie past count and wait for the next Tick.
  for (size_t i = 0; i < count; ++i) {
    Schedule* s = schedules_[i].get();
    int guard = 0;
    while (!s->cancelled && !s->ownerLife.expired() && now >= s->next && guard++ < 1000) {
      // With next 2, period 0.5 and now 3.2 this fires three times and leaves next at 3.5. A
      // period of 0 or less fires once. After 1000 calls in one pass the rest wait for the next
      // Tick.
      s->next += s->period > 0 ? double(s->period) : 1e300;
      s->fn();
      s = schedules_[i].get();
    }
  }
  Reap();
}

void Scheduler::Reap() {
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [this](const std::unique_ptr<Entry>& e) {
                                   if (e->ownerLife.expired() && !e->running && e->handle) {
                                     e->handle.destroy();
                                     e->handle = {};
                                     e->stopped = true;
                                   }
                                   bool gone = e->stopped && !e->running;
                                   // The map holds raw pointers, so the id must go along with its
                                   // entry.
                                   if (gone) byId_.erase(e->id);
                                   return gone;
                                 }),
                  routines_.end());
  schedules_.erase(std::remove_if(schedules_.begin(), schedules_.end(),
                                  [](const std::unique_ptr<Schedule>& s) {
                                    return s->cancelled || s->ownerLife.expired();
                                  }),
                   schedules_.end());
}

} // namespace cs
