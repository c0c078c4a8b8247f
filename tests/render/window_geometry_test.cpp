// The window's real drawable size and the pointer mapping that follows it: the mapping as a
// table, and a real X window without a window manager (a private Xvfb server, clicks sent
// through XTest by xdotool), where a fullscreen request is never carried out and SDL reports
// a size the window does not have.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/ui/EventSystem.h"
#include "engine/ui/UiBuild.h"
#include "render_fixture.h"

namespace cs {
namespace {

using namespace rendertest;

// Two buttons in opposite corners of a screen canvas, each counting its clicks.
struct CornerButtons {
  int topLeft = 0, bottomRight = 0;
  Button* tl = nullptr;
  Button* br = nullptr;

  void Build(Engine& e) {
    GameObject& root = e.CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().referenceResolution = {1920, 1080};
    ButtonStyle red;
    red.color = {1, 0, 0, 1};
    red.anchor = {0, 1};
    tl = &AddButton(e, root.transform(), "TopLeft", "", {150, -100}, {300, 200}, red);
    ButtonStyle blue;
    blue.color = {0, 0, 1, 1};
    blue.anchor = {1, 0};
    br = &AddButton(e, root.transform(), "BottomRight", "", {-150, 100}, {300, 200}, blue);
    br->isCancel = true; // Escape presses it
    tl->AddListener([this] { ++topLeft; });
    br->AddListener([this] { ++bottomRight; });
    e.RunPendingStarts();
  }
};

TEST(WindowGeometry, TheSurfaceSizeWinsAndSdlGivesOnlyTheHighDpiScale) {
  struct Case {
    const char* what;
    int sdlWindowW, sdlWindowH, sdlDrawableW, sdlDrawableH, surfaceW, surfaceH;
    int drawableW, drawableH;
    float pixelsPerPoint;
    Vec2 click, screen; // a mouse position in window points and where it lands
  };
  const Case cases[] = {
      {"a plain window", 1280, 720, 1280, 720, 1280, 720, 1280, 720, 1, {10, 20}, {10, 700}},
      {"resized by the user", 800, 600, 800, 600, 800, 600, 800, 600, 1, {10, 20}, {10, 580}},
      {"fullscreen not carried out: SDL says the display's size", 1920, 1080, 1920, 1080, 1280, 720, 1280, 720, 1,
       {10, 20}, {10, 700}},
      {"high DPI, twice as many pixels as points", 1280, 720, 2560, 1440, 2560, 1440, 2560, 1440, 2, {10, 20},
       {20, 1400}},
      {"the window system cannot tell: SDL's size", 1024, 768, 1024, 768, 0, 0, 1024, 768, 1, {0, 0}, {0, 768}},
      {"SDL has no size yet", 0, 0, 0, 0, 640, 360, 640, 360, 1, {0, 360}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowGeometry g = WindowGeometry::From(c.sdlWindowW, c.sdlWindowH, c.sdlDrawableW, c.sdlDrawableH, c.surfaceW,
                                            c.surfaceH);
    EXPECT_EQ(g.drawableW, c.drawableW);
    EXPECT_EQ(g.drawableH, c.drawableH);
    EXPECT_FLOAT_EQ(g.pixelsPerPoint, c.pixelsPerPoint);
    EXPECT_EQ(g.PointToScreen(c.click.x, c.click.y), c.screen);
  }
}

TEST(WindowGeometry, AfterTheDrawableSizeChangesAClickLandsOnTheButtonDrawnThere) {
  Engine e;
  CornerButtons buttons;
  buttons.Build(e);
  struct Case {
    const char* what;
    WindowGeometry geometry;
    Vec2 nearTopLeft, nearBottomRight; // window points, 20 in from each corner of the real window
  };
  const Case cases[] = {
      {"1280x720", WindowGeometry::From(1280, 720, 1280, 720, 1280, 720), {20, 20}, {1260, 700}},
      {"fullscreen 1920x1080", WindowGeometry::From(1920, 1080, 1920, 1080, 1920, 1080), {20, 20}, {1900, 1060}},
      {"fullscreen refused, SDL believing 1920x1080", WindowGeometry::From(1920, 1080, 1920, 1080, 1280, 720),
       {20, 20}, {1260, 700}},
      {"resized to 800x600", WindowGeometry::From(800, 600, 800, 600, 800, 600), {20, 20}, {780, 580}},
      {"high DPI 1280x720 points", WindowGeometry::From(1280, 720, 2560, 1440, 2560, 1440), {20, 20}, {1260, 700}},
  };
  int clicksTl = 0, clicksBr = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e.screen.width = c.geometry.drawableW;
    e.screen.height = c.geometry.drawableH;
    for (Vec2 p : {c.nearTopLeft, c.nearBottomRight}) {
      Vec2 s = c.geometry.PointToScreen(p.x, p.y);
      e.ui().Process({{0, PointerPhase::Down, s}, {0, PointerPhase::Up, s}});
    }
    EXPECT_EQ(buttons.topLeft, ++clicksTl);
    EXPECT_EQ(buttons.bottomRight, ++clicksBr);
  }
}

// --- a real X window, no window manager ---------------------------------------------------

bool OnPath(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// A private X server for one test, on the first free display number it finds itself.
class PrivateXServer {
public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) return false;
    char buf[32] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1); // written once the server takes clients
    close(fds[0]);
    if (n <= 0) return false;
    display_ = ":" + std::string(buf, size_t(n));
    while (!display_.empty() && (display_.back() == '\n' || display_.back() == ' ')) display_.pop_back();
    return true;
  }
  ~PrivateXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

// The environment as it was, restored when the test ends (the other tests use the
// offscreen driver).
struct SavedEnv {
  std::optional<std::string> display, driver;
  SavedEnv() {
    if (const char* d = std::getenv("DISPLAY")) display = d;
    if (const char* v = std::getenv("SDL_VIDEODRIVER")) driver = v;
  }
  ~SavedEnv() {
    display ? setenv("DISPLAY", display->c_str(), 1) : unsetenv("DISPLAY");
    driver ? setenv("SDL_VIDEODRIVER", driver->c_str(), 1) : unsetenv("SDL_VIDEODRIVER");
  }
};

TEST(DesktopWindow, WithoutAWindowManagerF11KeepsTheLayoutAndTheClicksOnTheRealWindow) {
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh installs them)";
  SavedEnv saved;
  std::optional<PrivateXServer> x; // outlives the window on it
  Engine engine;
  DesktopRuntime runtime(engine);
  RuntimeOptions o;
  o.width = 1280;
  o.height = 720;
  o.vsync = false;
  o.audio = false;
  o.title = "CountersteerWindowTest";
  unsetenv("SDL_VIDEODRIVER");
  // Other test runs on the machine start and stop X servers of their own; a display number
  // freed by one of them as ours took it can leave ours unreachable, so a refused server is
  // replaced (a few times) before the test gives up.
  for (int attempt = 0; attempt < 3 && !runtime.isOpen(); ++attempt) {
    x.emplace();
    if (!x->Start()) continue;
    setenv("DISPLAY", x->display().c_str(), 1);
    if (!runtime.Open(o) && !runtime.displayUnreachable()) break;
  }
  ASSERT_TRUE(runtime.isOpen()) << runtime.error();
  CornerButtons buttons;
  buttons.Build(engine);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
  };
  frames(10);
  const std::string xdo = "DISPLAY=" + x->display() + " xdotool ";
  std::string window = Shell(xdo + "search --name '^CountersteerWindowTest$' | head -n 1");
  while (!window.empty() && window.back() == '\n') window.pop_back();
  ASSERT_FALSE(window.empty()) << "the window is not on the X server";
  // The X server's own word on the window's size.
  auto xSize = [&](int& w, int& h) {
    std::string g = Shell(xdo + "getwindowgeometry " + window);
    size_t at = g.find("Geometry: ");
    return at != std::string::npos && std::sscanf(g.c_str() + at, "Geometry: %dx%d", &w, &h) == 2;
  };
  // Clicks 40 pixels in from two corners of the window as the X server has it, and the
  // colours drawn under them.
  auto clickCorners = [&](const char* when) {
    SCOPED_TRACE(when);
    frames(100); // past the runtime's settling time
    int w = 0, h = 0;
    ASSERT_TRUE(xSize(w, h));
    EXPECT_EQ(runtime.drawableWidth(), w);
    EXPECT_EQ(runtime.drawableHeight(), h);
    Screenshot shot;
    ASSERT_TRUE(runtime.CaptureFrame(shot));
    ASSERT_EQ(shot.width, w);
    EXPECT_GT(At(shot, 40, h - 40).r, 0.8f) << "the red button is drawn in the top-left corner";
    EXPECT_GT(At(shot, w - 40, 40).b, 0.8f) << "the blue button is drawn in the bottom-right corner";
    int tl = buttons.topLeft, br = buttons.bottomRight;
    Shell(xdo + "mousemove --window " + window + " 40 40 click 1");
    Shell(xdo + "mousemove --window " + window + " " + std::to_string(w - 40) + " " + std::to_string(h - 40) +
        " click 1");
    for (int i = 0; i < 200 && (buttons.topLeft == tl || buttons.bottomRight == br); ++i) {
      frames(1);
      usleep(5000);
    }
    EXPECT_EQ(buttons.topLeft, tl + 1);
    EXPECT_EQ(buttons.bottomRight, br + 1);
  };

  clickCorners("windowed");
  Shell(xdo + "windowfocus " + window);
  Shell(xdo + "key F11");
  for (int i = 0; i < 200 && !runtime.fullscreen(); ++i) {
    frames(1);
    usleep(5000);
  }
  ASSERT_TRUE(runtime.fullscreen()) << "F11 did not reach the runtime";
  clickCorners("after F11 (not carried out: no window manager)");
  // The request is given up once it has had time: windowed again, said once, and Escape is
  // the game's at once.
  EXPECT_FALSE(runtime.fullscreen());
  EXPECT_TRUE(engine.log.ContainsSubstring("Fullscreen: the window stays 1280x720"));
  const int cancels = buttons.bottomRight;
  Shell(xdo + "key Escape");
  for (int i = 0; i < 200 && buttons.bottomRight == cancels; ++i) {
    frames(1);
    usleep(5000);
  }
  EXPECT_EQ(buttons.bottomRight, cancels + 1) << "Escape pressed the cancel button";
  clickCorners("windowed again");
  Shell(xdo + "windowsize " + window + " 800 600");
  clickCorners("resized to 800x600");
}

} // namespace
} // namespace cs
