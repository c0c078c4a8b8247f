/*
 * Spreads draw jobs over worker threads, one per GL context that gets work, and hands each lent
 * program back through a promise. Start marks a program as lent before any worker runs; a worker
 * then goes through its queue and fulfils the promises, and Wait joins the threads. The counters
 * are atomic because workers write them while another thread may read them.
 */
#include "engine/render/ShaderWarmup.h"

#include <algorithm>
#include <future>
#include <memory>

namespace cs {

namespace {
struct Lent {
  WarmupJob job;
  std::promise<void> done;
};
} // namespace

void ShaderWarmup::Start(std::vector<WarmupContext> contexts, std::vector<WarmupJob> jobs) {
  Wait();
  workers_ = 0;
  readyUs_ = 0;
  left_ = 0;
  drawn_ = 0;
  if (contexts.empty()) return;
  std::stable_sort(jobs.begin(), jobs.end(), [](const WarmupJob& a, const WarmupJob& b) { return a.cost > b.cost; });
  std::vector<std::vector<std::shared_ptr<Lent>>> queues(contexts.size());
  std::vector<int> load(contexts.size(), 0);
  for (WarmupJob& j : jobs) {
    if (!j.program || !j.draw) continue;
    size_t k = size_t(std::min_element(load.begin(), load.end()) - load.begin());
    // Costs 5, 3, 3 on two contexts give loads of 5 and 6. A cost below 1 counts as 1, or such
    // jobs would pile onto one context.
    load[k] += std::max(j.cost, 1);
    auto lent = std::make_shared<Lent>();
    lent->job = std::move(j);
    lent->job.program->LentToWorker(lent->done.get_future().share());
    ++left_;
    queues[k].push_back(std::move(lent));
  }
  const auto start = std::chrono::steady_clock::now();
  for (size_t k = 0; k < contexts.size(); ++k) {
    if (queues[k].empty()) continue;
    ++workers_;
    threads_.emplace_back([this, start, ctx = std::move(contexts[k]), queue = std::move(queues[k])]() mutable {
      const bool current = ctx.makeCurrent && ctx.makeCurrent();
      for (auto& lent : queue) {
        if (current) {
          lent->job.draw();
          ++drawn_;
        }
        long long us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        long long seen = readyUs_.load();
        // Keeps the largest time: a failed exchange reloads seen, so a later time from another
        // worker is not overwritten.
        while (us > seen && !readyUs_.compare_exchange_weak(seen, us)) {
        }
        lent->done.set_value(); // the program is the main thread's again
        --left_;
      }
      if (ctx.done) ctx.done();
    });
  }
}

void ShaderWarmup::Wait() {
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

} // namespace cs
