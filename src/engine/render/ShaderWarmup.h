#pragma once
// Draws the renderer's programs once on worker threads, before the first frame needs them.
//
// A software rasteriser compiles a program's machine code for each pipeline state (target
// formats, blending, depth, samplers, vertex layout) the first time it is drawn in that state,
// in the thread that draws. On a machine's first launch (no shader cache yet) that was most of
// the first frame. Each worker has a GL context that shares the window's objects, so what a
// worker compiles for a program the window's context finds built.
//
// A program is lent to one worker only (GlProgram::LentToWorker): the main thread's first use
// of it waits until that worker is done with it, so nothing draws a program being built.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine/render/GlShader.h"

namespace cs {

// A GL context sharing the window's objects, for one worker thread.
struct WarmupContext {
  std::function<bool()> makeCurrent; // called on the worker; false: its jobs draw nothing
  std::function<void()> done;        // called on the worker after its jobs, made current or not
};

struct WarmupJob {
  GlProgram* program = nullptr; // lent to the worker until the job is done
  std::function<void()> draw;   // with the worker's context current: the program in its states,
                                // finished (glFinish) before it returns
  int cost = 1;                 // rough, relative: the dearest jobs get a worker to themselves
};

// The side of a small warm-up texture that compiles like a texture of side n: of a size, only
// whether it is a power of two is compiled in.
inline int WarmupTextureSide(int n) { return n > 0 && (n & (n - 1)) == 0 ? 1 : 3; }

// Ends a job's draws: the program unbound and every draw done, so the worker is through with it.
inline void FinishWarmupDraws() {
  glUseProgram(0);
  glFinish();
}

class ShaderWarmup {
public:
  ShaderWarmup() = default;
  ~ShaderWarmup() { Wait(); }
  ShaderWarmup(const ShaderWarmup&) = delete;
  ShaderWarmup& operator=(const ShaderWarmup&) = delete;

  // Hands the jobs out, dearest first, each to the least loaded context, and starts one
  // thread per context that got any. With no contexts nothing starts: the programs stay here.
  void Start(std::vector<WarmupContext> contexts, std::vector<WarmupJob> jobs);
  void Wait(); // every worker finished and joined

  int workers() const { return workers_; } // threads the last Start began
  bool finished() const { return left_.load() == 0; } // every job done (the threads may still be ending)
  int drawn() const { return drawn_.load(); }          // jobs that drew (their context was current)
  // Milliseconds from Start until the last job was done (so far, while workers still run).
  double readyMs() const { return readyUs_.load() / 1000.0; }

private:
  std::vector<std::thread> threads_;
  int workers_ = 0;
  std::atomic<long long> readyUs_{0};
  std::atomic<int> left_{0}, drawn_{0};
};

} // namespace cs
