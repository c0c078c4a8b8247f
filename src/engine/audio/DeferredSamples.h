#pragma once
// Samples of a clip made later: a clip whose recipe is costly (a music loop) is created with
// its length only, and a worker thread makes the samples the first time something asks. The
// main thread never waits for them; the mixer plays silence until they are published.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace cs {

// Held by shared_ptr (the worker keeps its job alive with one).
class DeferredSamples : public std::enable_shared_from_this<DeferredSamples> {
public:
  // `make` returns the samples; it runs once, on the worker thread (or in Wait), and must not
  // touch anything the main thread changes. Its result is cut or padded to `frames`.
  DeferredSamples(size_t frames, std::function<std::vector<float>()> make);

  size_t frames() const { return frames_; }
  // The published samples, or null while they are not made yet.
  const float* data() const { return ready_.load(std::memory_order_acquire) ? samples_.data() : nullptr; }
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  bool requested() const { return requested_.load(std::memory_order_relaxed); }

  // Queues the making on the shared worker thread; later calls do nothing.
  void Request();
  // Makes the samples now unless they are made (or being made, then waits for them).
  const std::vector<float>& Wait();

private:
  void Make();
  const size_t frames_;
  std::function<std::vector<float>()> make_;
  std::vector<float> samples_;
  std::atomic<bool> requested_{false};
  std::atomic<bool> ready_{false};
  std::once_flag once_;
};

} // namespace cs
