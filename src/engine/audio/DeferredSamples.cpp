#include "engine/audio/DeferredSamples.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <thread>

namespace cs {

namespace {

// One background thread for every deferred clip, started on the first request. At exit it
// finishes the clip in hand and drops the rest of the queue.
class SampleWorker {
public:
  static SampleWorker& Get() {
    static SampleWorker w;
    return w;
  }
  void Push(std::shared_ptr<DeferredSamples> job, void (*run)(DeferredSamples&)) {
    {
      std::lock_guard<std::mutex> g(m_);
      queue_.push_back({std::move(job), run});
      if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    }
    cv_.notify_one();
  }
  ~SampleWorker() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
      queue_.clear();
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

private:
  struct Job {
    std::shared_ptr<DeferredSamples> samples;
    void (*run)(DeferredSamples&);
  };
  void Loop() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      job.run(*job.samples);
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  std::thread thread_;
  bool stop_ = false;
};

} // namespace

DeferredSamples::DeferredSamples(size_t frames, std::function<std::vector<float>()> make)
    : frames_(frames), make_(std::move(make)) {}

void DeferredSamples::Make() {
  std::call_once(once_, [this] {
    std::vector<float> s = make_ ? make_() : std::vector<float>();
    s.resize(frames_, 0.0f);
    samples_ = std::move(s);
    make_ = nullptr; // the recipe is not needed any more
    ready_.store(true, std::memory_order_release);
  });
}

void DeferredSamples::Request() {
  if (requested_.exchange(true)) return;
  std::shared_ptr<DeferredSamples> self = weak_from_this().lock();
  if (!self) {
    Make(); // not shared: nothing could keep it alive on the worker
    return;
  }
  SampleWorker::Get().Push(std::move(self), [](DeferredSamples& d) { d.Make(); });
}

const std::vector<float>& DeferredSamples::Wait() {
  requested_.store(true);
  Make();
  return samples_;
}

} // namespace cs
