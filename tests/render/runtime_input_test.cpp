// SDL events through the runtime's input backend: keys, mouse, touch fingers, focus and
// quit, on an offscreen window.
#include <gtest/gtest.h>

#include <SDL.h>

#include "render_fixture.h"

namespace cs {
namespace {

using namespace rendertest;

// Each test gets a fresh engine and an offscreen runtime of 640 x 360, and plays the user by
// pushing made-up events onto SDL's queue. Key, Mouse and Finger only queue; nothing reaches the
// engine until Poll lets the runtime drain the queue into engine.input and hands back the pointer
// events. Key state stays in engine.input between polls, and EndFrame has to be called to end the
// "went down" and "went up" marks of a frame.
struct RuntimeInput : ::testing::Test {
  Engine engine;
  // Declared after the engine it refers to, so it is destroyed first.
  DesktopRuntime runtime{engine};
  void SetUp() override { ASSERT_TRUE(runtime.Open(OffscreenOptions(640, 360))) << runtime.error(); }

  void Key(SDL_Keycode k, bool down, bool repeat = false) {
    // SDL_PushEvent copies the event, so a local is enough; the braces zero the fields that are
    // not set here.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }
  void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union and x and y sit at different places in its motion and button members,
    // so the member filled in must match the type.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.which = which;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = button;
      e.button.which = which;
    }
    SDL_PushEvent(&e);
  }
  // x and y are fractions of the window from 0 to 1 with y down, as SDL reports touches, not
  // pixels.
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  std::vector<PointerEvent> Poll() {
    runtime.PollInput(engine);
    return engine.input.TakePointerEvents();
  }
};

TEST_F(RuntimeInput, GameKeysGoDownAndUp) {
  struct Case {
    SDL_Keycode sdl;
    // Qualified because inside the fixture plain Key names the helper method; before "::" only
    // types and namespaces are looked up, so Key::A still works.
    cs::Key key;
  };
  const Case cases[] = {{SDLK_a, Key::A},         {SDLK_z, Key::Z},         {SDLK_ESCAPE, Key::Escape},
                        {SDLK_SPACE, Key::Space}, {SDLK_RETURN, Key::Return}, {SDLK_LEFT, Key::Left},
                        {SDLK_RIGHT, Key::Right}, {SDLK_UP, Key::Up},       {SDLK_DOWN, Key::Down},
                        {SDLK_p, Key::P},         {SDLK_r, Key::R},         {SDLK_m, Key::M}};
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sdl));
    Key(c.sdl, true);
    Poll();
    EXPECT_TRUE(engine.input.GetKeyDown(c.key));
    EXPECT_TRUE(engine.input.GetKey(c.key));
    // Without this the first press would still read as new and the auto-repeat check below would
    // fail.
    engine.input.EndFrame();
    Key(c.sdl, true, /*repeat=*/true); // auto-repeat is not a new press
    Poll();
    EXPECT_FALSE(engine.input.GetKeyDown(c.key));
    EXPECT_TRUE(engine.input.GetKey(c.key));
    Key(c.sdl, false);
    Poll();
    EXPECT_TRUE(engine.input.GetKeyUp(c.key));
    EXPECT_FALSE(engine.input.GetKey(c.key));
    engine.input.EndFrame();
  }
}

TEST_F(RuntimeInput, F11TogglesFullscreenAndEscapeLeavesIt) {
  ASSERT_FALSE(runtime.fullscreen());
  Key(SDLK_F11, true);
  Poll();
  EXPECT_TRUE(engine.input.GetKeyDown(Key::F11)) << "the game sees F11 too";
  Key(SDLK_F11, false);
  Poll();
  // Checked only after F11 was seen by the game, so that part is tested on every driver.
  if (!runtime.fullscreen()) GTEST_SKIP() << "this video driver cannot go fullscreen";
  engine.input.EndFrame();
  Key(SDLK_ESCAPE, true);
  Poll();
  EXPECT_FALSE(runtime.fullscreen());
  EXPECT_FALSE(engine.input.GetKey(Key::Escape)) << "the press that leaves fullscreen is not the game's";
  // The release and the new press go through one poll in this order, so the second press counts as
  // a fresh one.
  Key(SDLK_ESCAPE, false);
  Key(SDLK_ESCAPE, true);
  Poll();
  EXPECT_TRUE(engine.input.GetKeyDown(Key::Escape)) << "in a window, Escape is the game's again";
}

TEST_F(RuntimeInput, MouseIsPointerZeroInPixelsWithYUpAndMovesOnlyWhileHeld) {
  Mouse(SDL_MOUSEMOTION, 10, 10); // no button: not a pointer event
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 50);
  Mouse(SDL_MOUSEMOTION, 120, 60);
  Mouse(SDL_MOUSEBUTTONDOWN, 120, 60, SDL_BUTTON_RIGHT); // a second button: still one pointer
  Mouse(SDL_MOUSEBUTTONUP, 120, 60, SDL_BUTTON_LEFT);
  Mouse(SDL_MOUSEBUTTONUP, 130, 70, SDL_BUTTON_RIGHT);
  Mouse(SDL_MOUSEMOTION, 140, 80);
  // Seven events make three: the pointer goes down with the first button and up with the last, so
  // the left button's release gives nothing while the right is still held. y is turned over by the
  // height of 360: 50 becomes 310, 60 becomes 300 and 70 becomes 290.
  auto ev = Poll();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].pointerId, 0);
  EXPECT_EQ(ev[0].phase, PointerPhase::Down);
  EXPECT_EQ(ev[0].position, Vec2(100, 360 - 50));
  EXPECT_EQ(ev[1].phase, PointerPhase::Move);
  EXPECT_EQ(ev[1].position, Vec2(120, 300));
  EXPECT_EQ(ev[2].phase, PointerPhase::Up);
  EXPECT_EQ(ev[2].position, Vec2(130, 290));
  // Mouse events that SDL makes up from touches are not a second pointer.
  Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  EXPECT_TRUE(Poll().empty());
}

TEST_F(RuntimeInput, EachFingerIsItsOwnPointer) {
  Finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f);
  Finger(SDL_FINGERDOWN, 99, 0.75f, 0.25f);
  Finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f);
  Finger(SDL_FINGERUP, 77, 0.5f, 0.5f);
  Finger(SDL_FINGERDOWN, 55, 0.1f, 0.9f); // takes the freed slot
  Finger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f); // never went down: ignored
  auto ev = Poll();
  struct Want {
    int id;
    PointerPhase phase;
    Vec2 pos;
  };
  // Finger ids start at 1 because 0 is the mouse, and a new finger takes the lowest free one: 77
  // gets 1, 99 gets 2, and 55 gets 1 again after 77 lifts. Positions are x * 640 and (1 - y) *
  // 360, so (0.75, 0.25) becomes (480, 270).
  const Want want[] = {{1, PointerPhase::Down, {160, 180}}, {2, PointerPhase::Down, {480, 270}},
                       {1, PointerPhase::Move, {320, 180}}, {1, PointerPhase::Up, {320, 180}},
                       {1, PointerPhase::Down, {64, 36}}};
  ASSERT_EQ(ev.size(), std::size(want));
  for (size_t i = 0; i < ev.size(); ++i) {
    EXPECT_EQ(ev[i].pointerId, want[i].id) << i;
    EXPECT_EQ(ev[i].phase, want[i].phase) << i;
    EXPECT_NEAR(ev[i].position.x, want[i].pos.x, 0.01f) << i;
    EXPECT_NEAR(ev[i].position.y, want[i].pos.y, 0.01f) << i;
  }
}

TEST_F(RuntimeInput, LosingFocusReleasesKeysAndPointers) {
  Key(SDLK_z, true);
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
  // Takes the two Down events away, so that the later poll returns only the releases.
  Poll();
  ASSERT_TRUE(engine.input.GetKey(Key::Z));
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  // No key, button or finger release was pushed: the runtime makes them up itself, the mouse
  // before the finger. Otherwise whatever was held would stay held, as its real release may go to
  // another window.
  auto ev = Poll();
  EXPECT_FALSE(engine.input.GetKey(Key::Z));
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].pointerId, 0);
  EXPECT_EQ(ev[0].phase, PointerPhase::Up);
  EXPECT_EQ(ev[1].pointerId, 1);
  EXPECT_EQ(ev[1].phase, PointerPhase::Up);
}

TEST_F(RuntimeInput, WithoutAPadTheStickRestsAndRumbleDoesNothing) {
  // Set away from rest first, so the checks below show that a poll overwrites both values even
  // with no pad open.
  engine.input.stick = {0.5f, 0.5f};
  engine.input.gamepadBrake = true;
  Poll();
  EXPECT_EQ(engine.input.stick, Vec2(0, 0));
  EXPECT_FALSE(engine.input.gamepadBrake);
  EXPECT_FALSE(runtime.hasGamepad());
  EXPECT_FALSE(runtime.Rumble(1, 1, 100));
}

TEST_F(RuntimeInput, ClosingTheWindowAsksTheEngineToQuit) {
  EXPECT_FALSE(engine.QuitRequested());
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  // A whole frame instead of Poll, which shows that the engine's own loop reads the runtime's
  // events.
  engine.Frame(1.0f / 60);
  EXPECT_TRUE(engine.QuitRequested());
  // The fixture still destroys the runtime afterwards, so closing it early must leave it fit to be
  // destroyed.
  runtime.Close();
  EXPECT_EQ(engine.renderer(), nullptr) << "a closed runtime leaves the engine headless";
}

} // namespace
} // namespace cs
