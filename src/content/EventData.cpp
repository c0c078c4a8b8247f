// Sections: the event file · applying an event to its run.
#include "content/EventData.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/DataReader.h"
#include "events/EventManager.h"
#include "platform/SceneNames.h"
#include "platform/StoreKeys.h"

namespace cs {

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

constexpr float kMaxTarget = 10000; // far above any angle, distance, time or count a run reaches

// Higher is better for the angle: the targets rise from one star to three. Lower is better
// for the line and the time: they fall.
enum class Order { Rising, Falling, Free };

void ReadTargets(DataObject& obj, const char* key, StarTargets& out, Order order) {
  DataList a = obj.List(key, 3, 3);
  if (!a) return;
  float v[3] = {0, 0, 0};
  for (size_t i = 0; i < 3; ++i) {
    if (!a.Number(i, v[i], -kMaxTarget, kMaxTarget)) return;
    if (v[i] < 0) return a.Fail(i, "must not be negative");
  }
  if (order == Order::Rising && !(v[0] <= v[1] && v[1] <= v[2])) return obj.Fail(key, "must rise from one star to three");
  if (order == Order::Falling && !(v[0] >= v[1] && v[1] >= v[2])) return obj.Fail(key, "must fall from one star to three");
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

bool PlainName(const std::string& name) {
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return !name.empty();
}

// A share of a lap, 0 up to (not including) 1.
void ReadShare(DataObject& o, float& out) {
  float v = 0;
  if (!o.Number("at", v, 0.0f, kMaxTarget)) return;
  if (v >= 1) return o.Fail("at", "must be a share of a lap, below 1");
  out = v;
}

void ReadEvent(DataObject& e, const std::string& track, EventData& ev) {
  if (e.String("scene", ev.scene, {64})) {
    if (scenes::IsTutorial(ev.scene)) {
      // A tutorial is no picker event: any plain name that says it is a tutorial.
      if (!PlainName(ev.scene)) e.Fail("scene", "must hold only letters, digits and '_'");
      ev.number = 1;
    } else if (!EventNumber(ev.scene, track, ev.number)) {
      e.Fail("scene", "must be \"" + track + "_Event_\" followed by 1 to " + std::to_string(keys::kEventsPerTrack) +
                          ", or a tutorial's name (holding \"Tutorial\")");
    }
  }
  e.String("title", ev.title, {128});
  e.String("summary", ev.summary, {256, true});

  if (DataObject s = e.Object("start")) {
    ReadShare(s, ev.startAt);
    s.Choice("direction", ev.direction, {{"forward", TravelDirection::Forward}, {"reverse", TravelDirection::Reverse}});
  }
  if (DataObject f = e.Object("finish")) {
    ReadShare(f, ev.finishAt);
    f.Number("laps", ev.laps, 1, 20);
    // The car must not start inside the finish volume or just in front of it.
    if (e.reader()->ok() && LoopGap(ev.startAt, ev.finishAt) < 0.02f) f.Fail("at", "must lie at least 0.02 of a lap away from the start");
  }
  if (DataObject t = e.Object("targets")) {
    ReadTargets(t, "angle", ev.angle, Order::Rising);
    ReadTargets(t, "line", ev.line, Order::Falling);
    ReadTargets(t, "speed", ev.speed, Order::Falling);
    ReadTargets(t, "style", ev.style, Order::Free);
  }
  if (DataObject m = e.Object("medals")) {
    int32_t b = 0, s = 0, g = 0, pl = 0;
    m.Number("bronze", b, 0, 12);
    m.Number("silver", s, 0, 12);
    m.Number("gold", g, 0, 12);
    m.Number("platinum", pl, 0, 12);
    if (e.reader()->ok() && !(b <= s && s <= g && g <= pl)) e.Fail("medals", "must rise from bronze to platinum");
    ev.bronze = b, ev.silver = s, ev.gold = g, ev.platinum = pl;
  }
  if (DataObject c = e.Object("coins")) {
    c.Number("bronze", ev.bronzeCoins, 0, 1000000);
    c.Number("silver", ev.silverCoins, 0, 1000000);
    c.Number("gold", ev.goldCoins, 0, 1000000);
    c.Number("platinum", ev.platinumCoins, 0, 1000000);
  }
  if (DataObject t = e.Object("tints")) {
    t.ColorText("incomplete", ev.incompleteColor, Alpha::Allowed);
    t.ColorText("bronze", ev.bronzeColor, Alpha::Allowed);
    t.ColorText("silver", ev.silverColor, Alpha::Allowed);
    t.ColorText("gold", ev.goldColor, Alpha::Allowed);
    t.ColorText("platinum", ev.platinumColor, Alpha::Allowed);
  }
}

bool ReadEventSet(DataReader& r, EventSet& out, std::string& error) {
  EventSet set;
  set.file = r.file();
  if (r.ok()) {
    DataObject root = r.Root();
    // The track's name picks its file in data/tracks/, so it must not be a path.
    if (root.String("track", set.track, {64}) && set.track.find_first_of("/\\.") != std::string::npos)
      root.Fail("track", "must be a track name, not a path");
    DataList a = root.List("events", 1, size_t(keys::kEventsPerTrack));
    std::set<std::string> seen;
    for (size_t i = 0; a && i < a.size() && r.ok(); ++i) {
      DataObject e = a.Object(i);
      if (!e) break;
      EventData ev;
      ev.track = set.track;
      ReadEvent(e, set.track, ev);
      if (r.ok() && !seen.insert(ev.scene).second) e.Fail("scene", "must not repeat an earlier event");
      set.events.push_back(std::move(ev));
    }
  } // unknown fields are refused here
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  out = std::move(set);
  error.clear();
  return true;
}

} // namespace

bool ParseEventSet(const std::string& text, const std::string& file, EventSet& out, std::string& error) {
  DataReader r(file);
  r.Parse(text);
  return ReadEventSet(r, out, error);
}

bool LoadEventSet(const std::string& path, EventSet& out, std::string& error) {
  DataReader r(path);
  r.Load();
  return ReadEventSet(r, out, error);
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
