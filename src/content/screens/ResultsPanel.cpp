/*
 * Turns a finished run's judgement and trace into the end panel's texts and map. LateUpdate polls
 * until EventManager's end panel is active, then calls Fill once. Fill writes the category
 * details, the summary and the reason from one judgement, and ends with DrawMap, which fits the
 * centre line and the driven path into the map's area and lays them out as thin rotated images.
 * The judgement and the trace must therefore be complete before the panel is switched on, because
 * nothing here fills it a second time.
 */
#include "content/screens/ResultsPanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "content/screens/TrackHud.h"
#include "engine/core/Engine.h"
#include "engine/core/Render.h"
#include "engine/spline/Spline.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTheme.h"
#include "events/EventManager.h"
#include "events/RunTrace.h"
#include "platform/TextTable.h"

namespace cs {

namespace {

// Targets as authored: the shortest text that reads back the same ("9", "2.5").
std::string FormatTarget(float v) {
  if (!std::isfinite(v)) return "-";
  char buf[32];
  // to_chars writes no terminating zero, so the string's end is taken from r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

} // namespace

std::string ResultsPanel::FormatValue(float v) {
  if (!std::isfinite(v)) return "-";
  return std::to_string(long(std::lround(v)));
}

// The negated test also turns NaN into 0, which the cast to int could not take. Above the range,
// 130 gives 100.
int ResultsPanel::WholePercent(float p) {
  if (!(p > 0)) return 0;
  return int(std::min(p, 100.0f)); // rounded down: 44.9 never reads as the 45 it has not reached
}

void ResultsPanel::Start() {
  if (!centreLine)
    if (GameObject* o = engine().Find("CentreLine")) centreLine = o->GetComponent<Spline>();
  if (!drivingLine)
    if (GameObject* o = engine().Find("DrivingLine")) drivingLine = o->GetComponent<Spline>();
}

void ResultsPanel::LateUpdate() {
  EventManager* em = eventManager.get();
  if (filled || !em || !em->endPanel || !em->endPanel->activeInHierarchy()) return;
  Fill();
}

// The manager is dereferenced unchecked: LateUpdate has tested it, and a direct caller must have
// set it.
void ResultsPanel::Fill() {
  filled = true;
  const EventManager& em = *eventManager;
  const RunJudgement& j = em.judgement;
  const EventTargets targets = em.Targets();
  // The index is shared with detailTexts, detailFormats and the targets, so this order is fixed.
  // The third category is measured by its time and the fourth by its initiations.
  const float values[kCategoryCount] = {j.angle, j.line, j.time, float(j.initiations)};
  for (int c = 0; c < kCategoryCount; ++c) {
    Text* t = detailTexts[size_t(c)];
    if (!t) continue;
    if (!std::isfinite(values[c])) {
      t->text = notMeasuredText;
      continue;
    }
    const StarTargets& st = targets[Category(c)];
    t->text = FillText(detailFormats[size_t(c)], {{"value", FormatValue(values[c])},
                                                  {"one", FormatTarget(st.one)},
                                                  {"two", FormatTarget(st.two)},
                                                  {"three", FormatTarget(st.three)},
                                                  {"p2", FormatTarget(kStyleTwoStarShare)},
                                                  {"p3", FormatTarget(kStyleThreeStarShare)}});
  }
  const std::string percent = std::to_string(WholePercent(j.driftPercentage));
  if (summaryText)
    summaryText->text = FillText(summaryFormat, {{"time", TrackHud::FormatRunTime(j.runTime)}, {"percent", percent}});
  if (reasonText) {
    reasonText->text = FillText(reasonFormat, {{"percent", percent}, {"gate", TrackHud::GateText()}});
    reasonText->gameObject().SetActive(!j.judged);
  }
  DrawMap();
}

void ResultsPanel::DrawMap() {
  if (!map) return;
  const Spline* centre = centreLine.get();
  const std::vector<TracePoint> none;
  const std::vector<TracePoint>& path = trace ? trace->points : none;
  Bounds b;
  bool any = false;
  auto take = [&](Vec3 p) {
    if (!any) b.min = b.max = p;
    b.Encapsulate(p);
    any = true;
  };
  if (centre)
    for (const auto& s : centre->polyline()) take(s.position);
  for (const TracePoint& p : path) take(p.position);
  if (!any) return;
  // The box holds centre-line points, so half the road is added on each side, plus 2 units: 10 for
  // a 16-wide road.
  const float margin = roadWidth * 0.5f + 2;
  const float spanX = b.size().x + 2 * margin, spanZ = b.size().z + 2 * margin;
  const Vec2 area = map->sizeDelta;
  // One scale for both axes keeps the track's shape. An area of 500 by 560 and spans of 250 by 400
  // give ratios of 2 and 1.4, and 1.4 is used.
  const float scale = std::min(area.x / std::max(spanX, 1.0f), area.y / std::max(spanZ, 1.0f));
  const Vec3 mid = b.center();
  // Plan view the way the chase camera sees the world: x to the right, z up the screen.
  auto toMap = [&](Vec3 p) { return Vec2((p.x - mid.x) * scale, (p.z - mid.z) * scale); };

  Engine& e = engine();
  e.BeginBatch();
  int count = 0;
  auto segment = [&](Vec2 a, Vec2 c, float thickness, Color color) -> Image* {
    Vec2 d = c - a;
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Points that coincide on the map, as when the car stands still, have no direction to draw, so
    // the caller gets null.
    if (length < 1e-3f) return nullptr;
    GameObject& o = theme::AddUiObject(e, map->transform(), "MapSegment_" + std::to_string(count++));
    Vec2 at = (a + c) * 0.5f;
    // The extra half thickness reaches a quarter past each end and closes the gaps at bends.
    PlaceRect(o, {0.5f, 0.5f}, at, {length + thickness * 0.5f, thickness});
    o.transform().localRotation = AngleAxis(std::atan2(d.y, d.x) * kRad2Deg, vec3::forward);
    Image& img = o.AddComponent<Image>();
    img.color = color;
    img.raycastTarget = false;
    return &img;
  };
  // The road, then its driving line dashed, every few world units.
  auto along = [&](const Spline& line, float step, float thickness, Color color, bool dashed) {
    const float length = line.Length();
    if (!(length > 0)) return;
    // A 900-unit line at step 6 gives 150 pieces; very short lines still get 8, and very long ones
    // stop at 400.
    const int n = std::clamp(int(length / step), 8, 400);
    for (int i = 0; i < n; ++i) {
      if (dashed && (i & 1)) continue;
      segment(toMap(line.Evaluate(float(i) / float(n))), toMap(line.Evaluate(float(i + 1) / float(n))), thickness, color);
    }
  };
  if (centre) along(*centre, 6, std::max(roadWidth * scale, 2.0f), roadColor, false);
  if (const Spline* racing = drivingLine.get()) along(*racing, 4, 2, lineColor, true);
  pathSegments.clear();
  // Writing i + 1 < size keeps an empty path out, where size() - 1 would wrap round. Null segments
  // are stored too, so that index i still matches trace point i.
  for (size_t i = 0; i + 1 < path.size(); ++i)
    pathSegments.push_back(segment(toMap(path[i].position), toMap(path[i + 1].position), 5,
                                   path[i].drifting ? driftColor : gripColor));
  e.EndBatch();
}

} // namespace cs
