#!/usr/bin/env bash
# Runs the fuzz targets of a clang build made with -DCS_FUZZ=ON, each for a fixed time on its
# seed corpus (the shipped data files it reads, and fuzz/corpus/<kind>/). Fails on the first
# finding; the input that caused it is kept in BUILD/fuzz/findings/.
#
#   fuzz/run.sh BUILD SECONDS [TARGET...]      e.g. fuzz/run.sh build-clang 600 fuzz_track
#
# New inputs that reach new code are kept in BUILD/fuzz/corpus-<target>/, so a longer local
# run goes on from where the last one stopped.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: fuzz/run.sh BUILD SECONDS [TARGET...]}" && pwd)
seconds=${2:?usage: fuzz/run.sh BUILD SECONDS [TARGET...]}
shift 2

# Each target and where its seeds are.
declare -A seeds=(
  [fuzz_car]="$here/data/cars"
  [fuzz_track]="$here/data/tracks"
  [fuzz_event]="$here/data/events"
  [fuzz_sound]="$here/data/sounds"
  [fuzz_service_ids]="$here/data/services"
  [fuzz_texts]="$here/data/texts"
  [fuzz_replay]="$here/fuzz/corpus/replay"
  [fuzz_store]="$here/fuzz/corpus/store"
  [fuzz_bests]="$here/fuzz/corpus/bests"
  [fuzz_profile]="$here/fuzz/corpus/profile"
  [fuzz_json]="$here/data/events $here/data/tracks $here/data/texts $here/data/cars"
)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(printf '%s\n' "${!seeds[@]}" | sort)

findings="$build/fuzz/findings"
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  exe="$build/fuzz/$t"
  [ -x "$exe" ] || { echo "fuzz: $t is not built in $build"; exit 1; }
  [ -n "${seeds[$t]:-}" ] || { echo "fuzz: $t has no seed corpus listed in fuzz/run.sh"; exit 1; }
  work="$build/fuzz/corpus-$t"
  mkdir -p "$work"
  dict=()
  case "$t" in fuzz_store|fuzz_profile) ;; *) dict=(-dict="$here/fuzz/json.dict") ;; esac
  log="$build/fuzz/$t.log"
  # New inputs go to the first folder; the seeds are only read. One input may take 20 s at
  # most and 2 GB of memory, beyond which it is a finding too.
  if ! "$exe" "$work" ${seeds[$t]} "${dict[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/$t-" -print_final_stats=1 >"$log" 2>&1; then
    echo "fuzz: $t FOUND A FAULT (input kept in $findings/); its log:"
    tail -n 60 "$log"
    exit 1
  fi
  echo "fuzz: $t clean: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs in ${seconds} s"
done
