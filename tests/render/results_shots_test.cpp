// The end panel with its explanations and its results map, rendered offscreen for a judged
// and a not-judged run in two languages (one of them CJK), and written to the test folder as
// PNGs (screens/results_<judged|notjudged>_<language>.png) to be looked at. The path is the
// driving line itself, drifting on every other stretch, so the map's colours show plainly.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/Scenes.h"
#include "content/screens/ResultsPanel.h"
#include "engine/core/Engine.h"
#include "engine/render/Screenshot.h"
#include "engine/spline/Spline.h"
#include "engine/ui/UiTheme.h"
#include "events/EventManager.h"
#include "events/RunTrace.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "render_fixture.h"

namespace cs {
namespace {

TEST(ResultsShots, JudgedAndNotJudgedInTwoLanguages) {
  for (const char* language : {"english", "korean"}) {
    for (bool judged : {true, false}) {
      SCOPED_TRACE(std::string(language) + (judged ? " judged" : " not judged"));
      Engine e(3);
      MemoryStore store;
      ServicesOf(e).SetStore(store);
      store.SetString(keys::kLanguage, language);
      ASSERT_TRUE(RegisterScenes(e));
      DesktopRuntime runtime(e);
      if (!runtime.Open(rendertest::OffscreenOptions(1280, 720))) GTEST_SKIP() << runtime.error();
      e.LoadSceneNow("TheOval_Event_1");
      EventManager* em = e.FindObjectOfType<EventManager>();
      ResultsPanel* panel = em ? em->endPanel->GetComponent<ResultsPanel>() : nullptr;
      RunTrace* trace = e.FindObjectOfType<RunTrace>();
      ASSERT_TRUE(em && panel && trace);
      const Spline& line = *e.Find("DrivingLine")->GetComponent<Spline>();
      for (int i = 0; i <= 100; ++i) trace->points.push_back({line.Evaluate(float(i) / 100) + Vec3(1.5f, 0, 0), (i / 12) % 2 == 0});
      RunFigures f;
      f.runTime = judged ? 19.6f : 21.3f;
      f.driftTime = f.runTime * (judged ? 0.62f : 0.384f);
      f.averageAngle = 13.4f;
      f.averageDistance = 4.6f;
      f.initiations = 2;
      em->judgement = JudgeRun(f, em->Targets());
      em->startPanel->SetActive(false);
      em->endPanel->SetActive(true);
      (judged ? em->bronzeText : em->incompleteText)->gameObject().SetActive(true);
      for (int k = 0; k < em->judgement.Earned(Category::Angle); ++k) em->angleStars[size_t(k)]->color = theme::kEarnedStar;
      for (int k = 0; k < em->judgement.Earned(Category::Speed); ++k) em->speedStars[size_t(k)]->color = theme::kEarnedStar;
      e.Frame(1.0f / 60);
      ASSERT_TRUE(panel->filled);
      EXPECT_EQ(panel->reasonText->gameObject().activeSelf(), !judged);
      Screenshot shot;
      ASSERT_TRUE(runtime.CaptureFrame(shot)) << runtime.error();
      EXPECT_GT(rendertest::Busy(shot), 0.05);
      const std::filesystem::path dir = rendertest::ScreensDir();
      std::string error;
      EXPECT_TRUE(WritePng((dir / (std::string("results_") + (judged ? "judged_" : "notjudged_") + language + ".png")).string(),
                           shot, error))
          << error;
    }
  }
}

} // namespace
} // namespace cs
