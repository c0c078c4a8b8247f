#!/usr/bin/env python3
"""One table of costs per track:

    scripts/bench_tracks.py [--build build] [--frames 600] [--out FILE.md]

  load ms      BM_TrackLoad: the scene of the track's second event rebuilt (CPU time; goal < 100)
  game/CPU s   BM_TrackEvent: that event played by the bot, game seconds per CPU second, scene
               loaded (goal > 1000)
  frame p50/p99  `countersteer --event E --bot --bench-frames N --size 1280x720` in the offscreen
               software renderer with the bot driving, wall clock (goal p99 < 16.7 ms)
  peak MB      the largest resident size of that rendered run (goal < 150)

The machine may be shared: the load average (1 minute) is written beside each figure, taken
when the figure was measured.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TRACKS = ["TheOval", "Monument", "TheKey", "Creature", "Serpent", "Capital"]


def load():
    return os.getloadavg()[0]


def gbench(binary, name):
    out = subprocess.run([str(binary), f"--benchmark_filter=^{name}/", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    return {int(b["name"].split("/")[1]): b for b in json.loads(out)["benchmarks"]}


def rendered(game, event, frames):
    with tempfile.TemporaryDirectory(prefix="bench_tracks_") as d:
        cmd = ["/usr/bin/time", "-v", str(game), "--event", event, "--bot", "--bench-frames", str(frames),
               "--size", "1280x720", "--store", os.path.join(d, "save.db")]
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
        p = subprocess.run(cmd, capture_output=True, text=True, env=env)
    frame = re.search(r"^\s*frame\s+p50\s+([0-9.]+) ms\s+p99\s+([0-9.]+) ms", p.stdout, re.M)
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr)
    if not frame:
        return None, None, (p.stderr.strip().splitlines() or ["no figures"])[-1]
    return (float(frame.group(1)), float(frame.group(2))), (int(peak.group(1)) / 1024 if peak else None), None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=str(ROOT / "build"))
    ap.add_argument("--frames", type=int, default=600)
    ap.add_argument("--out", default="")
    a = ap.parse_args()
    bench = Path(a.build) / "bench" / "countersteer_bench"
    game = Path(a.build) / "countersteer"
    for f in (bench, game):
        if not f.exists():
            sys.exit(f"bench_tracks: {f} not found; build first")

    l0 = load()
    loads = gbench(bench, "BM_TrackLoad")
    l1 = load()
    events = gbench(bench, "BM_TrackEvent")
    l2 = load()
    rows = ["| track | load ms (load avg) | game/CPU s (load avg) | frame p50 / p99 ms (load avg) | peak MB |",
            "|---|---|---|---|---|"]
    for k, track in enumerate(TRACKS):
        ld, ev = loads.get(k), events.get(k)
        lr = load()
        frame, peak, err = rendered(game, f"{track}_Event_2", a.frames)
        load_ms = f"{ld['cpu_time']:.1f} ({(l0 + l1) / 2:.1f})" if ld else "–"
        rate = f"{ev['game_per_cpu']:.0f} ({(l1 + l2) / 2:.1f})" if ev and "game_per_cpu" in ev else "–"
        fr = f"{frame[0]:.1f} / {frame[1]:.1f} ({lr:.1f})" if frame else f"– ({err})"
        pk = f"{peak:.0f}" if peak else "–"
        rows.append(f"| {track} | {load_ms} | {rate} | {fr} | {pk} |")
    text = "\n".join(rows) + "\n"
    print(text)
    if a.out:
        Path(a.out).write_text(text)


if __name__ == "__main__":
    main()
