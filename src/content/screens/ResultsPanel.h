#pragma once
// The end panel's explanations, filled in once when the panel shows: beside each category's
// stars the value the results measured and the category's three targets, the run time and
// the drift share, and, for a run that was not judged, why in words. And the results map:
// the track's road and driving line in plan view with the path the car drove over them,
// coloured where the car was drifting, so a player sees where the line was lost. It only
// reads the run's judgement (EventManager::judgement) and its trace.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/UI.h"
#include "events/Scoring.h"

namespace cs {

class EventManager;
class RunTrace;
class Spline;

class ResultsPanel : public Component {
public:
  Ref<EventManager> eventManager;
  Ref<RunTrace> trace;
  Ref<Spline> centreLine;   // "CentreLine", found on the first frame when unset
  Ref<Spline> drivingLine;  // "DrivingLine", likewise
  float roadWidth = 16;     // world units, edge to edge

  std::array<Text*, kCategoryCount> detailTexts{}; // in the results' order
  // The text table's, with {value}, {one}, {two}, {three} (and {p2}, {p3} for style).
  std::array<std::string, kCategoryCount> detailFormats{};
  // Shown instead for a category nothing measured in this run (the tutorial samples no angle
  // and has no line), where the format would read "AVERAGE -".
  std::string notMeasuredText = "-";
  Text* summaryText = nullptr;
  std::string summaryFormat = "{time} {percent}%"; // with {time} and {percent}
  Text* reasonText = nullptr;                      // shown only when the run was not judged
  std::string reasonFormat = "{percent}% < {gate}%"; // with {percent} and {gate}
  RectTransform* map = nullptr;                    // the map's area

  Color roadColor{0.32f, 0.33f, 0.36f, 1};
  Color lineColor{1, 1, 1, 0.8f};
  Color driftColor{1, 0.55f, 0.1f, 1};
  Color gripColor{0.3f, 0.65f, 1, 1};

  bool filled = false;               // the panel has been filled in
  std::vector<Image*> pathSegments;  // one per pair of trace points; segment i takes point i's flag

  void Start() override;
  void LateUpdate() override; // fills in the panel the frame it shows

  void Fill();
  // A measured value as the panel shows it: a whole number, or "-" when there is none.
  static std::string FormatValue(float value);
  // The whole drift percent as the screens show it: rounded down, 0 when there is none.
  static int WholePercent(float driftPercentage);

private:
  void DrawMap();
};

} // namespace cs
