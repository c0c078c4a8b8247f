// Sections: the event file · applying an event to its run.
#include "content/EventData.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "content/FieldReader.h"
#include "events/EventManager.h"
#include "platform/StoreKeys.h"

namespace cs {

using content::FieldReader;
using content::json;
using Range = FieldReader::Range;

// --- event file ----------------------------------------------------------------------------

float EventData::RunLaps() const {
  float gap = direction == TravelDirection::Forward ? finishAt - startAt : startAt - finishAt;
  gap -= std::floor(gap);
  return gap + float(laps - 1);
}

namespace {

// Shortest share of a lap between two points of the loop.
float LoopGap(float a, float b) {
  float g = std::abs(a - b);
  g -= std::floor(g);
  return std::min(g, 1.0f - g);
}

// Higher is better for the angle: the targets rise from one star to three. Lower is better
// for the line and the time: they fall.
enum class Order { Rising, Falling, Free };

void ReadTargets(FieldReader& r, const json& obj, const std::string& path, const char* key, StarTargets& out, Order order) {
  const json* a = r.Array(obj, path, key, 3);
  if (!a) return;
  std::string p = FieldReader::Join(path, key);
  if (a->size() != 3) return r.Fail(p, "must hold 3 numbers (one, two and three stars)");
  float v[3] = {0, 0, 0};
  for (size_t i = 0; i < 3 && r.ok(); ++i) {
    std::string pi = p + "[" + std::to_string(i) + "]";
    if (!(*a)[i].is_number()) return r.Fail(pi, "must be a number");
    double d = (*a)[i].get<double>();
    if (!std::isfinite(d)) return r.Fail(pi, "must be a finite number");
    if (d < 0) return r.Fail(pi, "must not be negative");
    if (d > 10000) return r.Fail(pi, "must be at most 10000");
    v[i] = float(d);
  }
  if (order == Order::Rising && !(v[0] <= v[1] && v[1] <= v[2])) return r.Fail(p, "must rise from one star to three");
  if (order == Order::Falling && !(v[0] >= v[1] && v[1] >= v[2])) return r.Fail(p, "must fall from one star to three");
  out = {v[0], v[1], v[2]};
}

// "<Track>_Event_<n>" with n from 1 to 5.
bool EventNumber(const std::string& scene, const std::string& track, int& n) {
  std::string prefix = track + "_Event_";
  if (scene.size() != prefix.size() + 1 || scene.compare(0, prefix.size(), prefix) != 0) return false;
  char c = scene.back();
  if (c < '1' || c > '0' + keys::kEventsPerTrack) return false;
  n = c - '0';
  return true;
}

void ReadEvent(FieldReader& r, const json& e, const std::string& p, const std::string& track, EventData& ev) {
  r.String(e, p, "scene", ev.scene);
  if (r.ok() && !EventNumber(ev.scene, track, ev.number))
    r.Fail(p + ".scene", "must be \"" + track + "_Event_\" followed by 1 to " + std::to_string(keys::kEventsPerTrack));
  r.String(e, p, "title", ev.title);
  r.String(e, p, "summary", ev.summary, true);

  if (const json* s = r.Object(e, p, "start")) {
    std::string sp = p + ".start";
    r.Number(*s, sp, "at", ev.startAt, Range::NonNegative);
    if (r.ok() && ev.startAt >= 1) r.Fail(sp + ".at", "must be a share of a lap, below 1");
    std::string dir;
    r.String(*s, sp, "direction", dir);
    if (r.ok()) {
      if (dir == "forward")
        ev.direction = TravelDirection::Forward;
      else if (dir == "reverse")
        ev.direction = TravelDirection::Reverse;
      else
        r.Fail(sp + ".direction", "must be \"forward\" or \"reverse\"");
    }
  }
  if (const json* f = r.Object(e, p, "finish")) {
    std::string fp = p + ".finish";
    r.Number(*f, fp, "at", ev.finishAt, Range::NonNegative);
    if (r.ok() && ev.finishAt >= 1) r.Fail(fp + ".at", "must be a share of a lap, below 1");
    r.Integer(*f, fp, "laps", ev.laps, 1, 20);
    // The car must not start inside the finish volume or just in front of it.
    if (r.ok() && LoopGap(ev.startAt, ev.finishAt) < 0.02f)
      r.Fail(fp + ".at", "must lie at least 0.02 of a lap away from the start");
  }
  if (const json* t = r.Object(e, p, "targets")) {
    std::string tp = p + ".targets";
    ReadTargets(r, *t, tp, "angle", ev.angle, Order::Rising);
    ReadTargets(r, *t, tp, "line", ev.line, Order::Falling);
    ReadTargets(r, *t, tp, "speed", ev.speed, Order::Falling);
    ReadTargets(r, *t, tp, "style", ev.style, Order::Free);
  }
  if (const json* m = r.Object(e, p, "medals")) {
    std::string mp = p + ".medals";
    int b = 0, s = 0, g = 0, pl = 0;
    r.Integer(*m, mp, "bronze", b, 0, 12);
    r.Integer(*m, mp, "silver", s, 0, 12);
    r.Integer(*m, mp, "gold", g, 0, 12);
    r.Integer(*m, mp, "platinum", pl, 0, 12);
    if (r.ok() && !(b <= s && s <= g && g <= pl)) r.Fail(mp, "must rise from bronze to platinum");
    ev.bronze = b, ev.silver = s, ev.gold = g, ev.platinum = pl;
  }
  if (const json* c = r.Object(e, p, "coins")) {
    std::string cp = p + ".coins";
    int b = 0, s = 0, g = 0, pl = 0;
    r.Integer(*c, cp, "bronze", b, 0, 1000000);
    r.Integer(*c, cp, "silver", s, 0, 1000000);
    r.Integer(*c, cp, "gold", g, 0, 1000000);
    r.Integer(*c, cp, "platinum", pl, 0, 1000000);
    ev.bronzeCoins = b, ev.silverCoins = s, ev.goldCoins = g, ev.platinumCoins = pl;
  }
  if (const json* t = r.Object(e, p, "tints")) {
    std::string tp = p + ".tints";
    r.Rgba(*t, tp, "incomplete", ev.incompleteColor);
    r.Rgba(*t, tp, "bronze", ev.bronzeColor);
    r.Rgba(*t, tp, "silver", ev.silverColor);
    r.Rgba(*t, tp, "gold", ev.goldColor);
    r.Rgba(*t, tp, "platinum", ev.platinumColor);
  }
}

} // namespace

bool ParseEventSet(const std::string& text, const std::string& file, EventSet& out, std::string& error) {
  return content::ParseDataFile(text, file, out, error, [](FieldReader& r, const json& root, EventSet& set) {
    r.String(root, "", "track", set.track);
    // The track's name picks its file in data/tracks/, so it must not be a path.
    if (r.ok() && set.track.find_first_of("/\\.") != std::string::npos) r.Fail("track", "must be a track name, not a path");
    if (const json* a = r.Array(root, "", "events", 1)) {
      std::set<std::string> seen;
      for (size_t i = 0; i < a->size() && r.ok(); ++i) {
        std::string p = "events[" + std::to_string(i) + "]";
        if (!(*a)[i].is_object()) {
          r.Fail(p, "must be an object");
          break;
        }
        EventData ev;
        ev.track = set.track;
        ReadEvent(r, (*a)[i], p, set.track, ev);
        if (r.ok() && !seen.insert(ev.scene).second) r.Fail(p + ".scene", "must not repeat an earlier event");
        set.events.push_back(std::move(ev));
      }
    }
  });
}

bool LoadEventSet(const std::string& path, EventSet& out, std::string& error) {
  return content::LoadDataFile(path, out, error, ParseEventSet);
}
// --- applying an event to its run ----------------------------------------------------------

void ApplyEvent(const EventData& ev, EventManager& em) {
  em.angleTarget1 = ev.angle.one, em.angleTarget2 = ev.angle.two, em.angleTarget3 = ev.angle.three;
  em.lineTarget1 = ev.line.one, em.lineTarget2 = ev.line.two, em.lineTarget3 = ev.line.three;
  em.speedTarget1 = ev.speed.one, em.speedTarget2 = ev.speed.two, em.speedTarget3 = ev.speed.three;
  em.styleTarget1 = ev.style.one, em.styleTarget2 = ev.style.two, em.styleTarget3 = ev.style.three;
  em.platinum = ev.platinum, em.gold = ev.gold, em.silver = ev.silver, em.bronze = ev.bronze;
  em.incompleteColor = ev.incompleteColor, em.bronzeColor = ev.bronzeColor, em.silverColor = ev.silverColor;
  em.goldColor = ev.goldColor, em.platinumColor = ev.platinumColor;
  em.bronzeCoins = ev.bronzeCoins, em.silverCoins = ev.silverCoins, em.goldCoins = ev.goldCoins;
  em.platinumCoins = ev.platinumCoins;
}

} // namespace cs
