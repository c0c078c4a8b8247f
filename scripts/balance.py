#!/usr/bin/env python3
"""Balance figures: plays every event with the bot, headless, many times, and checks the
rules the events' targets, star counts and coins must meet.

    scripts/balance.py [--tracks TheOval,Monument] [--cars 0|all|0,3,7] [--seeds 1,2,3]
                       [--jobs N] [--out docs/balance] [--build build] [--data data] [--derive]

With --derive it first plays car 0 with the default and the sharp profile, derives every
event's targets and coins from those runs (The Oval's events keep theirs), writes them into
data/events/*.json and <out>/derived.md, and then plays the checks below with them.

Each run is one `countersteer --headless --bot --event NAME --car N --seed S
--bot-profile P` with a fresh save file. Profiles: "default" (the bot as it is), "sharp"
(a driver who drifts well), "still" (holds the brake, never steers) and "cutter" (cuts
across the bends). Writes every run to <out>/runs.csv and the figures and checks to
<out>/summary.md; exits 1 when a check fails.

Checks:
  bronze     the default bot earns at least bronze on every event with car 0, every seed
  platinum   the sharp profile reaches platinum on at least one event of every track
  still      no event is won by standing still (the still profile earns nothing)
  cutter     no event is won by cutting the track (the cutter profile earns nothing)
  duration   car 0's default runs last 30 to 90 s of game time (The Oval's events, kept as
             they were made, are shown but not held to it)
  drift      every car tried clears the 45 % drift gate on every event (default profile)
  coins      coins per medal grow from track to track, and a player who takes bronze on
             every event of the first three tracks can buy the second car (10000 coins)
             with what is left of the starting 10500 after the first car

How targets are derived (per event, from car 0's runs over the seeds; angle and line are
taken to whole numbers as the results do):
  one star     within reach of every car's default runs, with a margin for seeds not
               played: angle lowest - 1, line highest + 1, time slowest + 2, style 1 drift
               begun (so every car that clears the drift gate takes bronze)
  three stars  what the sharp driver reaches on all but its worst seed: angle its second
               lowest, line and time its second highest, style its second most drifts begun
               (the results also ask 70 % drift for three style stars, 55 % for two)
  two stars    half way between the default's median and the three-star target
Star counts per medal stay 3 / 6 / 9 / 11. Coins: bronze on track k (k = 1 for the track
after The Oval) pays 560 + 240 k, times 0.9, 0.95, 1, 1.05, 1.1 for events 1 to 5; silver,
gold and platinum pay 1.5, 2.5 and 4 times bronze. So bronze on every event of Monument and
TheKey (4000 + 5200) with The Oval's 720 and the 500 left after the first car buys the second.
"""
import argparse
import concurrent.futures
import csv
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# The event picker's order of the tracks; a track opens when the one before has five medals.
TRACK_ORDER = ["TheOval", "Monument", "TheKey", "Creature", "Serpent", "Capital"]
TIERS = ["incomplete", "bronze", "silver", "gold", "platinum"]
START_BALANCE, CAR_PRICE = 10500, 10000
DRIFT_GATE = 45.0


def find_scenes(node):
    """Every event scene name in an event file, whatever its layout."""
    out = []
    if isinstance(node, dict):
        for k, v in node.items():
            if k == "scene" and isinstance(v, str):
                out.append(v)
            else:
                out.extend(find_scenes(v))
    elif isinstance(node, list):
        for v in node:
            out.extend(find_scenes(v))
    return out


def find_coins(node, scene=None, out=None):
    """scene -> {tier: coins} from the event files' "coins" blocks."""
    if out is None:
        out = {}
    if isinstance(node, dict):
        scene = node.get("scene", scene) if isinstance(node.get("scene"), str) else scene
        coins = node.get("coins")
        if scene and isinstance(coins, dict):
            out[scene] = {t: coins[t] for t in TIERS[1:] if isinstance(coins.get(t), (int, float))}
        for v in node.values():
            find_coins(v, scene, out)
    elif isinstance(node, list):
        for v in node:
            find_coins(v, scene, out)
    return out


def load_events(data_dir):
    """track -> [scene names], coins per scene, from data/events/*.json."""
    tracks, coins = {}, {}
    for f in sorted((data_dir / "events").glob("*.json")):
        try:
            j = json.loads(f.read_text())
        except (OSError, ValueError) as e:
            print(f"balance: {f}: skipped ({e})", file=sys.stderr)
            continue
        for s in find_scenes(j):
            if "Tutorial" in s:
                continue  # the tutorial is practice: no medal rules, no coins
            track = s.split("_Event_")[0]
            tracks.setdefault(track, [])
            if s not in tracks[track]:
                tracks[track].append(s)
        coins.update({k: v for k, v in find_coins(j).items() if "Tutorial" not in k})
    order = [t for t in TRACK_ORDER if t in tracks] + sorted(t for t in tracks if t not in TRACK_ORDER)
    return {t: tracks[t] for t in order}, coins


def count_cars(data_dir):
    n = 0
    while (data_dir / "cars" / f"car_{n}.json").exists():
        n += 1
    return n


def parse_line(line):
    f = {}
    for word in line.split():
        if "=" in word:
            k, v = word.split("=", 1)
            f[k] = v
    return f


def play(binary, event, car, profile, seed):
    with tempfile.TemporaryDirectory(prefix="balance_") as d:
        cmd = [str(binary), "--headless", "--bot", "--event", event, "--runs", "1", "--seed", str(seed),
               "--car", str(car), "--bot-profile", profile, "--store", os.path.join(d, "save.db")]
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
    lines = [l for l in p.stdout.splitlines() if l.startswith("event=")]
    f = parse_line(lines[-1]) if lines else {"error": (p.stderr.strip() or "no result line")[:200]}
    row = {"event": event, "car": car, "profile": profile, "seed": seed}
    if "error" in f:
        row.update(finished=0, medal="incomplete", stars=0, angle=0, line=0, speed=0, style=0, coins=0, time="",
                   drift="", avgAngle="", avgLine="", initiations="", error=f["error"].replace(",", ";"))
    else:
        row.update(finished=1, medal=f["medal"], stars=int(f["stars"]), angle=int(f["angle"]), line=int(f["line"]),
                   speed=int(f["speed"]), style=int(f["style"]), coins=int(f["coins"]), time=float(f["time"]),
                   drift=float(f["drift"]), avgAngle=float(f.get("avgAngle", "nan")),
                   avgLine=float(f.get("avgLine", "nan")), initiations=int(f.get("initiations", 0)), error="")
    return row


def tier(row):
    return TIERS.index(row["medal"]) if row["medal"] in TIERS else 0


KEEP_AS_AUTHORED = {"TheOval"}  # its events stay as they were made by hand
MEDAL_STARS = {"bronze": 3, "silver": 6, "gold": 9, "platinum": 11}
EVENT_FACTOR = [0.9, 0.95, 1.0, 1.05, 1.1]


def half_even(v):
    """Whole number as the results take it: halves to the even neighbour."""
    return int(round(v))


def track_coins(k, number):
    """Coins per medal of event `number` (1..5) on track k of the picker's order (k >= 1)."""
    bronze = (560 + 240 * k) * EVENT_FACTOR[number - 1]
    r10 = lambda v: int(round(v / 10.0)) * 10
    return {"bronze": r10(bronze), "silver": r10(bronze * 1.5), "gold": r10(bronze * 2.5), "platinum": r10(bronze * 4)}


def derive_targets(default_rows, sharp_rows, every_car_rows):
    """Star targets of one event from car 0's default and sharp runs and every car's default
    runs (see the module's notes)."""
    good = lambda rows: [r for r in rows if r["finished"] and not math.isnan(r["avgAngle"]) and not math.isnan(r["avgLine"])]
    d, p, c = good(default_rows), good(sharp_rows), good(default_rows + every_car_rows)
    if not d or not p or len(c) < len(default_rows + every_car_rows):
        return None
    def second(values, best_high):
        v = sorted(values, reverse=not best_high)  # worst first
        return v[1] if len(v) > 1 else v[0]
    da = [half_even(r["avgAngle"]) for r in d]
    pa = [half_even(r["avgAngle"]) for r in p]
    dl = [half_even(r["avgLine"]) for r in d]
    pl = [half_even(r["avgLine"]) for r in p]
    dt = [half_even(r["time"]) for r in d]
    pt = [half_even(r["time"]) for r in p]
    pn = [r["initiations"] for r in p]
    dn = [r["initiations"] for r in d]
    ca = [half_even(r["avgAngle"]) for r in c]
    cl = [half_even(r["avgLine"]) for r in c]
    ct = [half_even(r["time"]) for r in c]
    a1 = max(1, min(ca) - 1)
    a3 = max(a1 + 1, second(pa, True))
    a2 = min(a3, max(a1 + 1, math.ceil((statistics.median(da) + a3) / 2)))
    l1 = max(cl) + 1
    l3 = max(1, min(l1 - 1, second(pl, False)))
    l2 = max(l3, min(l1 - 1, math.floor((statistics.median(dl) + l3) / 2)))
    s1 = max(ct) + 2
    s3 = min(s1 - 1, second(pt, False))
    s2 = max(s3, min(s1 - 1, math.floor((statistics.median(dt) + s3) / 2)))
    st3 = max(1, second(pn, False))
    st2 = max(st3, math.ceil((statistics.median(dn) + st3) / 2))
    return {"angle": [a1, a2, a3], "line": [l1, l2, l3], "speed": [s1, s2, s3], "style": [1, st2, st3]}


def derive(binary, data, tracks, seeds, jobs, out, cars, car_seeds):
    """Plays car 0 with the default and sharp profiles and the other cars with the default,
    and writes each event's targets and coins into its event file. Returns the lines of
    derived.md."""
    played = {t: evs for t, evs in tracks.items() if t not in KEEP_AS_AUTHORED}
    work = [(ev, 0, prof, s) for evs in played.values() for ev in evs for prof in ("default", "sharp") for s in seeds]
    work += [(ev, c, "default", s) for evs in played.values() for ev in evs for c in cars if c != 0 for s in car_seeds]
    print(f"balance: deriving from {len(work)} runs", file=sys.stderr)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        rows = list(pool.map(lambda j: play(binary, *j), work))
    by = defaultdict(list)
    for r in rows:
        by[(r["event"], r["profile"] if r["car"] == 0 else "other cars")].append(r)
    md = ["# Derived targets and coins", "",
          f"Written by `scripts/balance.py --derive` from {len(rows)} runs: car 0 with the default and the sharp "
          f"profile (seeds {','.join(map(str, seeds))}), cars {','.join(str(c) for c in cars if c != 0) or 'none'} with "
          f"the default (seeds {','.join(map(str, car_seeds))}); "
          "the rules are in the script's notes. Per event: the figures each category judged (lowest–highest over "
          "the seeds; angle and line as whole numbers) and the targets derived from them.", "",
          "| event | default angle | sharp angle | default line | sharp line | default time | sharp time "
          "| default drifts | sharp drifts | sharp drift % | targets angle / line / time / style | bronze coins |",
          "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    order = [t for t in TRACK_ORDER]
    for f in sorted((data / "events").glob("*.json")):
        j = json.loads(f.read_text())
        track = j.get("track")
        if track not in played:
            continue
        k = order.index(track) if track in order else len(order)
        for e in j.get("events", []):
            ev = e.get("scene")
            t = derive_targets(by[(ev, "default")], by[(ev, "sharp")], by[(ev, "other cars")])
            if t is None:
                md.append(f"| {ev} | not derived: a run did not finish or measured nothing |||||||||||")
                continue
            number = int(ev.rsplit("_", 1)[1])
            e["targets"] = t
            e["medals"] = dict(MEDAL_STARS)
            e["coins"] = track_coins(max(1, k), number)
            span = lambda rs, key, rnd=True: (f"{min(half_even(r[key]) if rnd else r[key] for r in rs)}–"
                                               f"{max(half_even(r[key]) if rnd else r[key] for r in rs)}")
            d, p = [r for r in by[(ev, "default")] if r["finished"]], [r for r in by[(ev, "sharp")] if r["finished"]]
            md.append(f"| {ev} | {span(d, 'avgAngle')} | {span(p, 'avgAngle')} | {span(d, 'avgLine')} | {span(p, 'avgLine')} "
                      f"| {span(d, 'time')} | {span(p, 'time')} | {span(d, 'initiations', False)} "
                      f"| {span(p, 'initiations', False)} | {min(r['drift'] for r in p):.0f}–{max(r['drift'] for r in p):.0f} "
                      f"| {t['angle']} / {t['line']} / {t['speed']} / {t['style']} | {e['coins']['bronze']} |")
        f.write_text(json.dumps(j, indent=2, ensure_ascii=False) + "\n")
    out.mkdir(parents=True, exist_ok=True)
    (out / "derived.md").write_text("\n".join(md) + "\n")
    return md


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=str(ROOT / "build"))
    ap.add_argument("--data", default=str(ROOT / "data"), help="the data folder the binary reads (its events and cars)")
    ap.add_argument("--tracks", default="", help="comma-separated; default: every track with an event file")
    ap.add_argument("--cars", default="all", help="cars for the drift check: all, or a list like 0,3,7")
    ap.add_argument("--seeds", default="1,2,3,4,5")
    ap.add_argument("--car-seeds", default="1,2", help="seeds of the every-car drift check")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--out", default=str(ROOT / "docs" / "balance"))
    ap.add_argument("--derive", action="store_true", help="derive the targets and coins first, then check them")
    a = ap.parse_args()

    data = Path(a.data)
    binary = Path(a.build) / "countersteer"
    if not binary.exists():
        sys.exit(f"balance: {binary} not found; build first (scripts/build.sh)")
    tracks, coins = load_events(data)
    if a.tracks:
        wanted = a.tracks.split(",")
        tracks = {t: tracks[t] for t in wanted if t in tracks}
    if not tracks:
        sys.exit("balance: no events to play")
    ncars = count_cars(data)
    cars = list(range(ncars)) if a.cars == "all" else [int(c) for c in a.cars.split(",")]
    seeds = [int(s) for s in a.seeds.split(",")]
    car_seeds = [int(s) for s in a.car_seeds.split(",")]
    if a.derive:
        derive(binary, data, tracks, seeds, a.jobs, Path(a.out), cars, car_seeds)
        _, coins = load_events(data)

    jobs = []
    for events in tracks.values():
        for ev in events:
            for prof in ("default", "sharp"):
                jobs += [(ev, 0, prof, s) for s in seeds]
            jobs += [(ev, 0, "still", seeds[0]), (ev, 0, "cutter", seeds[0])]
            jobs += [(ev, c, "default", s) for c in cars if c != 0 for s in car_seeds]
    print(f"balance: {len(jobs)} runs on {sum(len(e) for e in tracks.values())} events, {a.jobs} at a time",
          file=sys.stderr)
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for row in pool.map(lambda j: play(binary, *j), jobs):
            rows.append(row)

    out = Path(a.out)
    out.mkdir(parents=True, exist_ok=True)
    fields = ["event", "car", "profile", "seed", "finished", "medal", "stars", "angle", "line", "speed", "style",
              "coins", "time", "drift", "avgAngle", "avgLine", "initiations", "error"]
    with open(out / "runs.csv", "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=fields)
        w.writeheader()
        w.writerows(rows)

    by = defaultdict(list)
    for r in rows:
        by[(r["event"], r["car"], r["profile"])].append(r)

    failures = []
    md = ["# Balance figures", "",
          f"Written by `scripts/balance.py` from {len(rows)} headless bot runs "
          f"(seeds {a.seeds} for car 0; seeds {a.car_seeds} for the other cars). Every run: `runs.csv`.", ""]

    md += ["## Car 0 per event", "",
           "| event | default medals | default stars | time s | drift % | sharp medals | sharp best | still | cutter |",
           "|---|---|---|---|---|---|---|---|---|"]
    for track, events in tracks.items():
        for ev in events:
            d, s = by[(ev, 0, "default")], by[(ev, 0, "sharp")]
            st, cu = by[(ev, 0, "still")], by[(ev, 0, "cutter")]
            times = [r["time"] for r in d if r["finished"]]
            drifts = [r["drift"] for r in d if r["finished"]]
            rng = lambda v: f"{min(v):.1f}–{max(v):.1f}" if v else "–"
            med = lambda rs: "/".join(r["medal"][0].upper() if tier(r) else "-" for r in rs)
            best_sharp = max((tier(r) for r in s), default=0)
            show = lambda rs: ", ".join((r["medal"] if r["finished"] else "did not finish") for r in rs)
            stars = [r["stars"] for r in d]
            md.append(f"| {ev} | {med(d)} | {min(stars, default=0)}–{max(stars, default=0)} | {rng(times)} | {rng(drifts)} | {med(s)} "
                      f"| {TIERS[best_sharp]} | {show(st)} | {show(cu)} |")
            if any(tier(r) < 1 for r in d):
                failures.append(f"bronze: {ev}: car 0 default earns {', '.join(r['medal'] for r in d)}")
            if track not in KEEP_AS_AUTHORED and (any(t < 30 or t > 90 for t in times) or len(times) < len(d)):
                failures.append(f"duration: {ev}: car 0 default runs last {rng(times)} s (30–90 wanted)")
            if any(tier(r) > 0 for r in st):
                failures.append(f"still: {ev}: standing still earns {show(st)}")
            if any(tier(r) > 0 for r in cu):
                failures.append(f"cutter: {ev}: cutting the track earns {show(cu)}")
        plat = [ev for ev in events if any(tier(r) == 4 for r in by[(ev, 0, "sharp")])]
        if not plat:
            failures.append(f"platinum: {track}: the sharp profile reaches platinum on no event")
    md += ["", "Medals: B bronze, S silver, G gold, P platinum, - none; one letter per seed.", ""]

    others = [c for c in cars if c != 0]
    if others:
        md += ["## Every car, default profile: lowest drift % over the seeds (medal of the worst run)", "",
               "| car | " + " | ".join(ev for evs in tracks.values() for ev in evs) + " |",
               "|---|" + "---|" * sum(len(e) for e in tracks.values())]
        for c in [0] + others:
            cells = []
            for evs in tracks.values():
                for ev in evs:
                    rs = by[(ev, c, "default")]
                    fin = [r for r in rs if r["finished"]]
                    if not fin:
                        cells.append("did not finish")
                        failures.append(f"drift: {ev}: car {c} did not finish")
                        continue
                    worst = min(fin, key=lambda r: r["drift"])
                    cells.append(f"{worst['drift']:.1f} ({worst['medal']})")
                    if worst["drift"] < DRIFT_GATE or len(fin) < len(rs):
                        failures.append(f"drift: {ev}: car {c} drifts {worst['drift']:.1f} % (gate {DRIFT_GATE})")
            md.append(f"| {c} | " + " | ".join(cells) + " |")
        md.append("")

    # Economy, from the event files (every track, not only the ones played).
    all_tracks, _ = load_events(data)
    md += ["## Coins per medal by track (from the event files)", "",
           "| track | bronze | silver | gold | platinum | bronze on all five |", "|---|---|---|---|---|---|"]
    prev_max = None
    balance = START_BALANCE - CAR_PRICE
    order = [t for t in TRACK_ORDER if t in all_tracks]
    for i, t in enumerate(order):
        c = [coins.get(ev, {}) for ev in all_tracks[t]]
        span = {tr: (min(x.get(tr, 0) for x in c), max(x.get(tr, 0) for x in c)) for tr in TIERS[1:]}
        bronze_sum = sum(x.get("bronze", 0) for x in c)
        md.append(f"| {t} | " + " | ".join(f"{span[tr][0]}–{span[tr][1]}" for tr in TIERS[1:]) + f" | {bronze_sum} |")
        mean = statistics.mean(x.get("bronze", 0) for x in c) if c else 0
        if prev_max is not None and mean <= prev_max:
            failures.append(f"coins: {t}: bronze pays {mean:.0f} on average, no more than {order[i-1]} ({prev_max:.0f})")
        prev_max = mean
        if i < 3:
            balance += bronze_sum
    # For comparison: the coins of the medal car 0's default bot earns most often, per event played.
    earned = 0
    for t in order[:3]:
        for ev in tracks.get(t, []):
            rs = [r for r in by[(ev, 0, "default")] if r["finished"]]
            if rs:
                earned += int(statistics.median_low(r["coins"] for r in rs))
    md += ["", f"Car 0's default bot earns {earned} coins in one pass over the played events of the first three "
           f"tracks (median run per event)."]
    md += ["", f"After the first car ({START_BALANCE} − {CAR_PRICE}) and bronze on every event of the first "
           f"three tracks ({', '.join(order[:3])}) the balance is {balance} coins; the second car costs {CAR_PRICE}.", ""]
    if len(order) < 3:
        failures.append(f"coins: only {len(order)} track(s) have event files; the second car's check needs three")
    elif balance < CAR_PRICE:
        failures.append(f"coins: bronze on the first three tracks leaves {balance} coins, short of {CAR_PRICE} "
                        f"by {CAR_PRICE - balance}")

    md += ["## Checks", ""]
    md += [f"- FAIL {f}" for f in failures] if failures else ["- every check passes"]
    (out / "summary.md").write_text("\n".join(md) + "\n")
    print((out / "summary.md").read_text())
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
