#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, in stages:
#   release   the whole suite (CTest) on the release build (g++)
#   content   countersteer --check-content on the release build: every data file read, every
#             scene built headless for a frame, one line per problem
#   sanitize  the engine, physics, UI, audio, store, driving, event and content tests again
#             under AddressSanitizer and UndefinedBehaviorSanitizer (g++, debug), and a bot
#             run of the game executable built the same way
#   clang     the whole suite built with clang, instrumented for fuzzing (address and
#             undefined-behaviour sanitizers on)
#   fuzz      each fuzz target of the clang build for a short fixed time on its seed corpus
#   bench     a short smoke run of the benchmarks, so they keep building and running
#
#   scripts/test.sh [--werror] [STAGE...]     (no stage: all of them, in this order)
#
# --werror turns warnings into errors (CI does). FUZZ_SECONDS sets each fuzz target's time
# (default 6). A stage is a function below named stage_<name>; add one there and to STAGES.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
STAGES=(release content sanitize clang fuzz bench)

werror=OFF
chosen=()
for a in "$@"; do
  case "$a" in
    --werror) werror=ON ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *)
      if [[ " ${STAGES[*]} " != *" $a "* ]]; then echo "test.sh: unknown stage '$a' (stages: ${STAGES[*]})"; exit 2; fi
      chosen+=("$a") ;;
  esac
done
[ ${#chosen[@]} -gt 0 ] || chosen=("${STAGES[@]}")

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Prints a stage's heading and, when it ends, its wall time.
stage_started=0
begin() { stage_started=$SECONDS; echo "== $*"; }
took() { echo "   ($((SECONDS - stage_started)) s)"; }

# Targets of a build tree that exist among the ones named (folders without tests yet form none).
known_targets() {
  local dir=$1; shift
  local known; known=$(cmake --build "$dir" --target help)
  for t in "$@"; do if grep -qx "\.\.\. $t" <<<"$known"; then echo "$t"; fi; done
}

stage_release() {
  begin "build (release, g++)"
  "$here/scripts/build.sh" -DCS_WERROR="$werror" "${launcher[@]}"
  took
  begin "tests (release)"
  (cd "$here/build" && ctest --output-on-failure -j"$jobs" --timeout 900)
  took
}

stage_content() {
  [ -x "$here/build/countersteer" ] || "$here/scripts/build.sh" -DCS_WERROR="$werror" "${launcher[@]}"
  begin "content check (countersteer --check-content)"
  "$here/build/countersteer" --check-content
  took
}

stage_sanitize() {
  begin "build (address + undefined sanitizers, g++)"
  cmake -S "$here" -B "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DCS_SANITIZE=ON -DCS_BUILD_GAME=ON \
    -DCS_BUILD_BENCH=OFF -DCS_WERROR="$werror" "${launcher[@]}" >/dev/null
  mapfile -t san_targets < <(known_targets "$here/build-asan" tests_engine_core tests_engine_physics tests_engine_ui \
    tests_engine_audio tests_platform tests_services tests_driving tests_events tests_frontend tests_content)
  [ ${#san_targets[@]} -gt 0 ] || { echo "no sanitizer test targets found"; exit 1; }
  cmake --build "$here/build-asan" -j"$jobs" --target "${san_targets[@]}" countersteer
  took
  begin "tests (sanitizers)"
  (cd "$here/build-asan" && ctest --output-on-failure -j"$jobs" --timeout 900 -R "^($(IFS='|'; echo "${san_targets[*]/#tests_/}"))(\\.[0-9]+)?\$")
  took
  begin "bot run of the game (sanitizers)"
  local tmp; tmp=$(mktemp -d)
  "$here/build-asan/countersteer" --headless --bot --event TheOval_Event_1 --store "$tmp/save.db"
  rm -rf "$tmp"
  took
}

stage_clang() {
  begin "build (clang, instrumented for fuzzing)"
  cmake -S "$here" -B "$here/build-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_COMPILER=clang -DCS_FUZZ=ON -DCS_BUILD_BENCH=OFF -DCS_WERROR="$werror" "${launcher[@]}" >/dev/null
  cmake --build "$here/build-clang" -j"$jobs"
  took
  begin "tests (clang)"
  (cd "$here/build-clang" && ctest --output-on-failure -j"$jobs" --timeout 900 -E '^render$')
  # Mesa's software driver, loaded by the render tests, leaks a little of its own on unload;
  # every other check stays on for them.
  if [ -x "$here/build-clang/tests/tests_render" ]; then
    (cd "$here/build-clang" && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ctest --output-on-failure --timeout 900 -R '^render$')
  fi
  took
}

stage_fuzz() {
  [ -d "$here/build-clang/fuzz" ] || stage_clang
  begin "fuzz (${FUZZ_SECONDS:-6} s a target)"
  "$here/fuzz/run.sh" "$here/build-clang" "${FUZZ_SECONDS:-6}"
  took
}

stage_bench() {
  if [ ! -x "$here/build/bench/countersteer_bench" ]; then
    echo "== benchmarks: not built (run the release stage first)"
    return
  fi
  begin "benchmarks (smoke run)"
  "$here/build/bench/countersteer_bench" --benchmark_min_time=0.01 >/dev/null
  echo "benchmarks ran"
  took
}

"$here/scripts/setup.sh"
for s in "${chosen[@]}"; do "stage_$s"; done
echo "== all tests passed (${SECONDS} s)"
