/*
 * Loads an event scene in an offscreen runtime, lets a bot drive it to the end panel and saves a
 * picture at each stage, the last from the main menu. The stages share one engine, so each picture
 * depends on the steps before it. The assertions cover opening the runtime and capturing frames,
 * not what the pictures show.
 */
#include "render_fixture.h"
#include "content/BotDriver.h"
#include "content/Scenes.h"
#include "engine/render/Screenshot.h"
#include "events/EventManager.h"
#include "platform/MemoryStore.h"
namespace cs {
TEST(ZzOvalProbe, Shots) {
  Engine e(2);
  MemoryStore store;
  e.services.Set<IStore>(&store);
  RegisterScenes(e);
  DesktopRuntime rt{e};
  ASSERT_TRUE(rt.Open(rendertest::OffscreenOptions(1280, 720))) << rt.error();
  auto shot = [&](const char* f) { Screenshot s; ASSERT_TRUE(rt.CaptureFrame(s)); std::string err; WritePng(std::string("/tmp/probe/") + f, s, err); };
  const char* ev = getenv("PROBE_EVENT") ? getenv("PROBE_EVENT") : "TheOval_Event_1";
  e.LoadSceneNow(ev);
  for (int i = 0; i < 20; ++i) e.Frame(1 / 60.f);
  shot("a_start.png");
  auto* em = e.FindObjectOfType<EventManager>();
  em->Begin();
  e.CreateObject("Bot").AddComponent<BotDriver>();
  for (int i = 0; i < 60; ++i) e.Frame(1 / 60.f);
  shot("b_ready.png");
  for (int i = 0; i < 60 * 5; ++i) e.Frame(1 / 60.f);
  shot("c_drive.png");
  em->TogglePause();
  e.Frame(1 / 60.f);
  shot("d_pause.png");
  em->TogglePause();
  // Stops once the end panel is active, or after 3600 frames, one simulated minute.
  for (int i = 0; i < 60 * 60 && !(em->endPanel->activeSelf()); ++i) e.Frame(1 / 60.f);
  for (int i = 0; i < 100; ++i) e.Frame(1 / 60.f);
  shot("e_end.png");
  e.LoadScene("MainMenu");
  e.Frame(1 / 60.f);
  for (int i = 0; i < 10; ++i) e.Frame(1 / 60.f);
  shot("f_menu.png");
}
}
