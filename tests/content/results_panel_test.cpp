// The end panel explains its stars: what each category measured against its targets, the run
// time and drift share, why a run was not judged; and the results map draws the path the car
// drove, coloured by the car's own drift flags.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "content/bots/BotDriver.h"
#include "content/bots/EventRun.h"
#include "content/screens/ResultsPanel.h"
#include "content/screens/TrackHud.h"
#include "engine/core/Engine.h"
#include "events/EventManager.h"
#include "events/RunTrace.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {
namespace {

// Matches anywhere in the text, so "5" is also found inside "15"; callers that need a tighter
// match add a neighbouring space or sign to the part.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Finished {
  Engine e{5};
  MemoryStore store;
  EventManager* em = nullptr;
  ResultsPanel* panel = nullptr;
  RunTrace* trace = nullptr;
  EventRunResult result;
  // Plays a whole event before the test body starts. The language and the store are set before the
  // scene is loaded, because the captions follow the stored language; the lookups come after the
  // run, so the tests read the panel and the judgement as the run left them.
  Finished(const char* event, const std::function<void(BotDriver&)>& setUp, const char* language = "english") {
    store.SetString(keys::kLanguage, language);
    ServicesOf(e).SetStore(store);
    EXPECT_TRUE(RegisterScenes(e));
    e.LoadSceneNow(event);
    result = PlayLoadedEvent(e, event, setUp);
    em = e.FindObjectOfType<EventManager>();
    panel = e.FindObjectOfType<ResultsPanel>();
    trace = e.FindObjectOfType<RunTrace>();
  }
};

TEST(ResultsPanel, AJudgedRunShowsEachValueAgainstItsTargets) {
  Finished f("TheOval_Event_2", {});
  ASSERT_TRUE(f.result.ok) << f.result.error;
  ASSERT_TRUE(f.em && f.panel);
  // The values and stars below are read from the judgement, so an unjudged run ends the test here.
  ASSERT_TRUE(f.em->judgement.judged);
  EXPECT_TRUE(f.panel->filled) << "filled in as the panel shows";
  const RunJudgement& j = f.em->judgement;
  struct Case {
    Category category;
    std::string value;
    StarTargets targets;
  } cases[] = {
      {Category::Angle, ResultsPanel::FormatValue(j.angle), {f.em->angleTarget1, f.em->angleTarget2, f.em->angleTarget3}},
      {Category::Line, ResultsPanel::FormatValue(j.line), {f.em->lineTarget1, f.em->lineTarget2, f.em->lineTarget3}},
      {Category::Speed, ResultsPanel::FormatValue(j.time), {f.em->speedTarget1, f.em->speedTarget2, f.em->speedTarget3}},
      {Category::Style, std::to_string(j.initiations), {f.em->styleTarget1, f.em->styleTarget2, f.em->styleTarget3}},
  };
  // The category's enum value is the index into detailTexts, so the order of the two must stay in
  // step.
  for (const Case& c : cases) {
    const std::string& shown = f.panel->detailTexts[size_t(c.category)]->text;
    SCOPED_TRACE(shown);
    // One space is enough because the value may open the text or follow a label; a value with
    // other characters on both sides does not count.
    EXPECT_TRUE(Has(shown, c.value + " ") || Has(shown, " " + c.value)) << "the measured value";
    // Targets are compared by their whole part: a target of 38.5 would be looked up as "38".
    for (float target : {c.targets.one, c.targets.two, c.targets.three})
      EXPECT_TRUE(Has(shown, std::to_string(int(target)))) << "target " << target;
  }
  EXPECT_TRUE(Has(f.panel->detailTexts[size_t(Category::Style)]->text, "AT 55%"));
  const std::string& summary = f.panel->summaryText->text;
  EXPECT_TRUE(Has(summary, TrackHud::FormatRunTime(j.runTime))) << summary;
  // The cast cuts the fraction and does not round, so a share of 61.9 is expected as "61%".
  EXPECT_TRUE(Has(summary, std::to_string(int(j.driftPercentage)) + "%")) << summary;
  EXPECT_FALSE(f.panel->reasonText->gameObject().activeSelf()) << "a judged run needs no reason";
}

TEST(ResultsPanel, ARunThatWasNotJudgedSaysWhyInItsLanguage) {
  // A real run that hardly slides, then a table of drift shares on the same panel.
  Finished f("TheOval_Event_2", [](BotDriver& b) { b.maxSlip = 4; b.tapAngle = 1000; });
  ASSERT_TRUE(f.result.ok) << f.result.error;
  ASSERT_FALSE(f.em->judgement.judged) << f.em->judgement.driftPercentage;
  EXPECT_TRUE(f.panel->reasonText->gameObject().activeSelf());
  EXPECT_EQ(f.panel->reasonText->text, "Drifted " + std::to_string(int(f.em->judgement.driftPercentage)) +
                                           " % of the run: at least 45 % is needed");
  // The rows sit around the limit. 44.99 must read 44, since rounding would tell the player that
  // 45 is not enough; exactly 45 is judged. NAN must be caught before it becomes a whole number,
  // because that conversion is undefined in C++, and reads as 0.
  struct Case {
    float percent;
    bool judged;
    const char* reason;
  } cases[] = {
      {38.4f, false, "Drifted 38 % of the run: at least 45 % is needed"},
      {44.99f, false, "Drifted 44 % of the run: at least 45 % is needed"},
      {NAN, false, "Drifted 0 % of the run: at least 45 % is needed"},
      {45, true, nullptr},
  };
  for (const Case& c : cases) {
    // Overwriting the judgement and filling again replaces a new run per row. The last row also
    // proves that Fill hides a reason that the earlier rows had shown.
    f.em->judgement.driftPercentage = c.percent;
    f.em->judgement.judged = IsJudged(c.percent);
    ASSERT_EQ(f.em->judgement.judged, c.judged);
    f.panel->Fill();
    EXPECT_EQ(f.panel->reasonText->gameObject().activeSelf(), !c.judged) << c.percent;
    // A judged row has no expected reason, and a null pointer must not be compared with a string.
    if (c.reason) {
      EXPECT_EQ(f.panel->reasonText->text, c.reason);
    }
  }

  // The same gentle driving in an engine and store of its own, so only the language differs from
  // the first run.
  Finished zh("TheOval_Event_2", [](BotDriver& b) { b.maxSlip = 4; b.tapAngle = 1000; }, "chinese");
  ASSERT_TRUE(zh.result.ok) << zh.result.error;
  EXPECT_EQ(zh.panel->reasonText->text,
            "漂移仅占全程 " + std::to_string(int(zh.em->judgement.driftPercentage)) + "%：至少需要 45%");
  EXPECT_TRUE(Has(zh.panel->detailTexts[size_t(Category::Speed)]->text, "秒"));
}

TEST(ResultsPanel, TheMapColoursThePathByTheCarsDriftFlags) {
  Finished f("TheOval_Event_2", {});
  ASSERT_TRUE(f.result.ok) << f.result.error;
  ASSERT_TRUE(f.trace);
  const std::vector<TracePoint>& points = f.trace->points;
  ASSERT_GT(points.size(), 20u) << "a few points a second through the run";
  // Each segment joins two neighbouring points, so 21 points give 20 segments.
  ASSERT_EQ(f.panel->pathSegments.size(), points.size() - 1);
  // drifting counts points, while driftSegments and gripSegments count drawn segments. The share
  // at the end uses the points: 30 drifting of 50 gives 60, which must lie within 8 of the judged
  // percentage.
  int drifting = 0, drawn = 0, driftSegments = 0, gripSegments = 0;
  for (size_t i = 0; i < points.size(); ++i) drifting += points[i].drifting;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const Image* seg = f.panel->pathSegments[i];
    // A skipped segment keeps its null slot, so index i still names the point where the segment
    // starts, and that point's flag decides the colour.
    if (!seg) continue; // the car stood still
    ++drawn;
    EXPECT_EQ(seg->color, points[i].drifting ? f.panel->driftColor : f.panel->gripColor) << "segment " << i;
    (points[i].drifting ? driftSegments : gripSegments)++;
  }
  // Without this bound a map of mostly null segments would pass, as the loop skips them.
  EXPECT_GT(drawn, int(points.size()) / 2);
  EXPECT_GT(driftSegments, 0);
  EXPECT_GT(gripSegments, 0);
  // The flags are the car's own: their share is the drift share the results judged.
  EXPECT_NEAR(100.0f * float(drifting) / float(points.size()), f.em->judgement.driftPercentage, 8.0f);
}

} // namespace
} // namespace cs
