// A small scene rendered offscreen at 1280x720 and checked pixel by pixel: a ground, a
// painted box "car" and a blue box to its right, a camera behind them, a light casting a
// shadow, and a canvas with the seven language names and a few images.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

// stb comes in as a system header, so its own warnings stay out of ours.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include "engine/ui/UI.h"
#include "render_fixture.h"

namespace cs {
namespace {

using namespace rendertest;

constexpr int kW = 1280, kH = 720;
const Vec3 kEye{0, 4, -10};
constexpr float kPitch = 15, kFov = 60;
const char* kLines[] = {"ENGLISH", "中文", "日本語", "DEUTSCH", "한국어", "FRANÇAIS", "ESPAÑOL",
                        "\U0010FFFD\U0010FFFD\U0010FFFD"}; // last: a character no font has

RectTransform& AddRect(Engine& e, Transform* parent, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
  GameObject& o = e.CreateObject("ui", parent);
  auto& rt = o.AddComponent<RectTransform>();
  rt.anchorMin = rt.anchorMax = anchor;
  rt.pivot = pivot;
  rt.anchoredPosition = pos;
  rt.sizeDelta = size;
  return rt;
}

Image& AddImage(Engine& e, Transform* parent, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size, Color c) {
  auto& img = AddRect(e, parent, anchor, pivot, pos, size).gameObject().AddComponent<Image>();
  img.color = c;
  return img;
}

struct SceneShot : ::testing::Test {
  static inline Engine* engine = nullptr;
  static inline DesktopRuntime* runtime = nullptr;
  static inline Screenshot shot;
  static inline bool opened = false;
  static inline std::string why;
  static inline std::vector<Text*> lines;
  static inline Vec2 spriteCenter, enabledCenter, disabledCenter, rotatedCenter, sortedCenter;

  static void SetUpTestSuite() {
    engine = new Engine();
    runtime = new DesktopRuntime(*engine);
    opened = runtime->Open(OffscreenOptions(kW, kH));
    why = runtime->error();
    if (!opened) return;
    Engine& e = *engine;
    e.renderSettings.fogStart = 200;
    e.renderSettings.fogEnd = 800;

    GameObject& cam = e.CreateObject("Main Camera");
    cam.transform().localPosition = kEye;
    cam.transform().localRotation = Euler(kPitch, 0, 0);
    cam.AddComponent<Camera>().fieldOfView = kFov;
    // A second, lower-depth camera looking the other way must not be the one drawn.
    GameObject& other = e.CreateObject("Track Camera");
    other.transform().localPosition = {0, 4, 30};
    other.transform().localRotation = Euler(0, 180, 0);
    other.AddComponent<Camera>().depth = -1;

    GameObject& sun = e.CreateObject("Sun");
    sun.transform().localRotation = Euler(45, 90, 0); // shines down and towards +x
    sun.AddComponent<Light>();

    AddBox(e, "Ground", {0, -0.1f, 50}, {200, 0.2f, 400}, {0.42f, 0.6f, 0.36f, 1});
    // The car body is built white, so its paint comes from "_PriColor".
    GameObject& car = AddBox(e, "Car", {0, 0.6f, 0}, {1.8f, 1.2f, 4}, {1, 1, 1, 1});
    car.GetComponent<MeshRenderer>()->material.SetColor("_PriColor", {0.9f, 0.12f, 0.1f, 1});
    AddBox(e, "BlueBox", {4, 0.5f, 2}, {1, 1, 1}, {0.1f, 0.2f, 0.9f, 1});

    GameObject& canvasObj = e.CreateObject("Canvas");
    canvasObj.AddComponent<Canvas>().referenceResolution = {float(kW), float(kH)};
    Transform* canvas = &canvasObj.transform();
    AddImage(e, canvas, {0, 1}, {0, 1}, {10, -10}, {420, 60.0f * std::size(kLines) + 20}, {0.08f, 0.08f, 0.12f, 1});
    for (size_t i = 0; i < std::size(kLines); ++i) {
      RectTransform& rt = AddRect(e, canvas, {0, 1}, {0, 1}, {20, -20 - 60.0f * float(i)}, {400, 56});
      Text& t = rt.gameObject().AddComponent<Text>();
      t.text = kLines[i];
      t.fontSize = 40;
      t.alignment = TextAnchor::MiddleLeft;
      lines.push_back(&t);
    }

    // A black panel on the right holding a sprite, two buttons and a turned square.
    Image& panel = AddImage(e, canvas, {1, 1}, {1, 1}, {-10, -10}, {420, 420}, {0, 0, 0, 1});
    Transform* p = &panel.transform();
    auto sprite = std::make_shared<Sprite>();
    sprite->name = "quads";
    sprite->width = sprite->height = 2;
    sprite->rgba = {255, 0, 0, 255, 0, 255, 0, 255,       // top row: red, green
                    0, 0, 255, 255, 255, 255, 255, 255}; // bottom row: blue, white
    AddImage(e, p, {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, 100}, {100, 100}, {1, 1, 1, 1}).sprite = sprite;
    Image& enabled = AddImage(e, p, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 100}, {80, 80}, {1, 1, 1, 1});
    enabled.gameObject().AddComponent<Button>();
    Image& disabled = AddImage(e, p, {0.5f, 0.5f}, {0.5f, 0.5f}, {150, 100}, {80, 80}, {1, 1, 1, 1});
    disabled.gameObject().AddComponent<Button>().interactable = false;
    Image& turned = AddImage(e, p, {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -100}, {100, 100}, {1, 1, 1, 1});
    turned.transform().localRotation = AngleAxis(45, {0, 0, 1});

    // Two more canvases over the same spot: the higher sorting order wins, whatever the
    // order of creation.
    Image* sorted = nullptr;
    for (auto [order, color] : {std::pair{5, Color{1, 0, 0, 1}}, std::pair{2, Color{0, 1, 0, 1}}}) {
      GameObject& c = e.CreateObject("Sorted");
      c.AddComponent<Canvas>().sortingOrder = order;
      Image& img = AddImage(e, &c.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {350, 40}, {60, 60}, color);
      if (!sorted) sorted = &img;
    }

    e.RunPendingStarts();
    if (!runtime->CaptureFrame(shot)) {
      opened = false;
      why = runtime->error();
      return;
    }
    auto center = [](const Component& c) {
      Vec2 q[4];
      c.GetComponent<RectTransform>()->GetScreenCorners(q);
      return (q[0] + q[2]) * 0.5f;
    };
    spriteCenter = center(*p->GetChild(0)->gameObject().GetComponent<Image>());
    enabledCenter = center(enabled);
    disabledCenter = center(disabled);
    rotatedCenter = center(turned);
    sortedCenter = center(*sorted);
  }
  static void TearDownTestSuite() {
    delete runtime;
    delete engine;
    runtime = nullptr;
    engine = nullptr;
    lines.clear();
  }
  void SetUp() override { ASSERT_TRUE(opened) << "offscreen GL context: " << why; }

  static Rgb PatchAt(Vec2 p, int r = 3) { return Patch(shot, int(p.x), int(p.y), r); }
  // Bright pixels inside a text line's rectangle, relative to the rectangle's corner.
  static std::set<std::pair<int, int>> GlyphMask(const Text& t) {
    Vec2 q[4];
    t.GetComponent<RectTransform>()->GetScreenCorners(q);
    std::set<std::pair<int, int>> mask;
    for (int y = int(q[0].y); y < int(q[2].y); ++y)
      for (int x = int(q[0].x); x < int(q[2].x); ++x)
        if (At(shot, x, y).luma() > 0.5f) mask.insert({x - int(q[0].x), y - int(q[0].y)});
    return mask;
  }
  static double Difference(const std::set<std::pair<int, int>>& a, const std::set<std::pair<int, int>>& b) {
    size_t both = 0;
    for (auto& p : a) both += b.count(p);
    size_t any = a.size() + b.size() - both;
    return any ? 1.0 - double(both) / double(any) : 0.0;
  }
};

TEST_F(SceneShot, PictureIsNotBlank) {
  ASSERT_EQ(shot.width, kW);
  ASSERT_EQ(shot.height, kH);
  double sum = 0, sum2 = 0;
  size_t n = 0;
  for (size_t i = 0; i < shot.rgba.size(); i += 4 * 7) {
    double l = 0.2126 * shot.rgba[i] + 0.7152 * shot.rgba[i + 1] + 0.0722 * shot.rgba[i + 2];
    sum += l;
    sum2 += l * l;
    ++n;
  }
  double mean = sum / double(n);
  EXPECT_GT(sum2 / double(n) - mean * mean, 400.0) << "pixel variance of a flat picture";
}

TEST_F(SceneShot, PaintedCarIsAheadAndTheBlueBoxOnTheRight) {
  // The rear face of the car, straight ahead below the middle of the screen.
  Vec2 rear = ProjectPitched({0, 0.6f, -2}, kEye, kPitch, kFov, kW, kH);
  Rgb car = PatchAt(rear);
  EXPECT_GT(car.r, 0.3f);
  EXPECT_GT(car.r, 2.5f * car.g);
  EXPECT_GT(car.r, 2.5f * car.b);
  // +x is to the right on screen (a mirrored picture would put it on the left).
  Vec2 blue = ProjectPitched({4, 0.5f, 1.5f}, kEye, kPitch, kFov, kW, kH);
  EXPECT_GT(blue.x, kW * 0.5f + 100);
  Rgb b = PatchAt(blue);
  EXPECT_GT(b.b, 2 * b.r);
  EXPECT_GT(b.b, 1.5f * b.g);
  Rgb mirrored = PatchAt({kW - blue.x, blue.y});
  EXPECT_LT(mirrored.b, 1.5f * mirrored.g);
  // Ground below, sky above the horizon in the camera's background colour.
  Rgb ground = PatchAt(ProjectPitched({-3, 0, -3}, kEye, kPitch, kFov, kW, kH));
  EXPECT_GT(ground.g, ground.r);
  EXPECT_GT(ground.g, ground.b);
  Rgb sky = PatchAt({kW * 0.5f, kH - 15.0f});
  EXPECT_NEAR(sky.r, 0.55f, 0.03f);
  EXPECT_NEAR(sky.g, 0.70f, 0.03f);
  EXPECT_NEAR(sky.b, 0.85f, 0.03f);
}

TEST_F(SceneShot, CarCastsAShadowAwayFromTheLight) {
  // The light shines towards +x: the ground just right of the car is in its shadow, the
  // ground just left of it is not.
  Rgb shade = PatchAt(ProjectPitched({1.5f, 0, 0}, kEye, kPitch, kFov, kW, kH), 2);
  Rgb lit = PatchAt(ProjectPitched({-1.5f, 0, 0}, kEye, kPitch, kFov, kW, kH), 2);
  Rgb open = PatchAt(ProjectPitched({3, 0, -4}, kEye, kPitch, kFov, kW, kH), 2);
  EXPECT_LT(shade.luma(), 0.75f * lit.luma());
  EXPECT_NEAR(lit.luma(), open.luma(), 0.05f) << "ground outside the shadow is evenly lit";
}

TEST_F(SceneShot, AStillSceneKeepsItsShadowMapUntilACasterMoves) {
  Screenshot first, still, moved, back;
  ASSERT_TRUE(runtime->CaptureFrame(first));
  ASSERT_TRUE(runtime->CaptureFrame(still));
  EXPECT_FALSE(runtime->renderer().stats().shadowMapDrawn) << "nothing moved, the map is kept";
  EXPECT_TRUE(still.rgba == first.rgba) << "a kept map draws the same picture";

  // The car steps a metre to the left: its shadow follows it at once.
  Transform& car = engine->Find("Car")->transform();
  const Vec3 at = car.localPosition;
  car.localPosition = at + Vec3(-1, 0, 0);
  ASSERT_TRUE(runtime->CaptureFrame(moved));
  EXPECT_TRUE(runtime->renderer().stats().shadowMapDrawn);
  const Vec2 oldShade = ProjectPitched({1.5f, 0, 0}, kEye, kPitch, kFov, kW, kH);
  EXPECT_GT(Patch(moved, int(oldShade.x), int(oldShade.y), 2).luma(), Patch(first, int(oldShade.x), int(oldShade.y), 2).luma() * 1.2f)
      << "the ground the car shaded before is lit now";

  // Back where it was: the same picture as before, with a freshly drawn map.
  car.localPosition = at;
  ASSERT_TRUE(runtime->CaptureFrame(back));
  EXPECT_TRUE(runtime->renderer().stats().shadowMapDrawn);
  EXPECT_TRUE(back.rgba == first.rgba);

  // Another mesh in the same place is drawn too (the car's, so that no new mesh is uploaded).
  MeshRenderer& mr = *engine->Find("BlueBox")->GetComponent<MeshRenderer>();
  const auto mesh = mr.mesh;
  mr.mesh = engine->Find("Car")->GetComponent<MeshRenderer>()->mesh;
  ASSERT_TRUE(runtime->CaptureFrame(back));
  EXPECT_TRUE(runtime->renderer().stats().shadowMapDrawn);
  mr.mesh = mesh;
  ASSERT_TRUE(runtime->CaptureFrame(back));
  EXPECT_TRUE(runtime->renderer().stats().shadowMapDrawn);
  EXPECT_TRUE(back.rgba == first.rgba);
}

TEST_F(SceneShot, EveryLanguageLineShowsItsOwnGlyphs) {
  ASSERT_EQ(lines.size(), std::size(kLines));
  std::vector<std::set<std::pair<int, int>>> masks;
  for (Text* t : lines) {
    masks.push_back(GlyphMask(*t));
    EXPECT_GT(masks.back().size(), 150u) << t->text;
  }
  for (size_t i = 0; i < masks.size(); ++i)
    for (size_t j = i + 1; j < masks.size(); ++j)
      EXPECT_GT(Difference(masks[i], masks[j]), 0.3) << lines[i]->text << " vs " << lines[j]->text;
  // Three-character names are not drawn as the three boxes of a missing character.
  const auto& boxes = masks.back();
  for (size_t i : {1u, 2u, 4u}) EXPECT_GT(Difference(masks[i], boxes), 0.5) << lines[i]->text;
}

TEST_F(SceneShot, ImagesHonourSpriteRowsTintsRotationAndSortingOrder) {
  // Sprite rows run from the top: red, green over blue, white.
  struct Quadrant {
    float dx, dy;
    Rgb expected;
  };
  const Quadrant quads[] = {{-25, 25, {1, 0, 0}}, {25, 25, {0, 1, 0}}, {-25, -25, {0, 0, 1}}, {25, -25, {1, 1, 1}}};
  for (const Quadrant& q : quads) {
    Rgb c = PatchAt(spriteCenter + Vec2(q.dx, q.dy), 2);
    EXPECT_NEAR(c.r, q.expected.r, 0.1f) << q.dx << "," << q.dy;
    EXPECT_NEAR(c.g, q.expected.g, 0.1f) << q.dx << "," << q.dy;
    EXPECT_NEAR(c.b, q.expected.b, 0.1f) << q.dx << "," << q.dy;
  }
  // A button's target graphic takes the button's tint: normal white, disabled grey at half
  // alpha over the black panel.
  EXPECT_GT(PatchAt(enabledCenter).luma(), 0.95f);
  EXPECT_NEAR(PatchAt(disabledCenter).luma(), 0.78f * 0.5f, 0.05f);
  // The square turned by 45 degrees reaches above its upright edge but not into its corner.
  EXPECT_GT(PatchAt(rotatedCenter + Vec2(0, 62), 1).luma(), 0.9f);
  EXPECT_LT(PatchAt(rotatedCenter + Vec2(42, 42), 1).luma(), 0.1f);
  // Sorting order 5 (red) above 2 (green).
  Rgb top = PatchAt(sortedCenter);
  EXPECT_GT(top.r, 0.9f);
  EXPECT_LT(top.g, 0.1f);
}

TEST_F(SceneShot, ThePngFileHoldsThePicture) {
  std::string path = TestOutputDir() + "/render_scene.png";
  std::string err;
  ASSERT_TRUE(WritePng(path, shot, err)) << err;
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  EXPECT_TRUE(std::equal(shot.rgba.begin(), shot.rgba.end(), data));
  stbi_image_free(data);

  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", shot, err));
  EXPECT_FALSE(WritePng(path, Screenshot{}, err));
}

TEST_F(SceneShot, AReducedRenderScaleKeepsThePictureAndTheTextSharp) {
  // The 3-D scene at half size, scaled up: the same picture, softer; the UI drawn over it at
  // full size, so every language line keeps its glyphs exactly.
  engine->screen.renderScale = 0.5f;
  Screenshot half;
  const bool got = runtime->CaptureFrame(half);
  engine->screen.renderScale = 1.0f;
  ASSERT_TRUE(got);
  ASSERT_EQ(half.width, kW);
  ASSERT_EQ(half.height, kH);
  double diff = 0;
  size_t n = 0;
  for (size_t i = 0; i < shot.rgba.size(); i += 4 * 5, ++n)
    for (int c = 0; c < 3; ++c) diff += std::abs(int(shot.rgba[i + size_t(c)]) - int(half.rgba[i + size_t(c)]));
  EXPECT_LT(diff / double(n * 3), 6.0) << "mean difference per channel, of 255";
  EXPECT_GT(diff / double(n * 3), 0.05) << "the scene was not drawn at half size";
  for (const Text* t : lines) {
    Vec2 q[4];
    t->GetComponent<RectTransform>()->GetScreenCorners(q);
    size_t same = 0, total = 0;
    for (int y = int(q[0].y); y < int(q[2].y); ++y)
      for (int x = int(q[0].x); x < int(q[2].x); ++x, ++total)
        same += (At(shot, x, y).luma() > 0.5f) == (At(half, x, y).luma() > 0.5f);
    EXPECT_GT(double(same), 0.97 * double(total)) << t->text;
  }
}

TEST_F(SceneShot, EachMeshIsUploadedOnceAndTheScreenIsFilledIn) {
  EXPECT_EQ(engine->screen.width, kW);
  EXPECT_EQ(engine->screen.height, kH);
  EXPECT_GE(engine->screen.dpi, 0.0f);
  size_t before = runtime->renderer().cachedMeshCount();
  EXPECT_EQ(before, 3u);
  Screenshot again;
  ASSERT_TRUE(runtime->CaptureFrame(again));
  EXPECT_EQ(runtime->renderer().cachedMeshCount(), before);
  EXPECT_EQ(runtime->renderer().stats().meshesDrawn, 3);
}

// A window opened for a reduced scene comes without a depth buffer of its own; switched to
// 100 % it still hides what is behind (the scene goes through its own target) and draws what
// a window opened at 100 % draws.
TEST(RenderScaleWindow, AWindowOpenedForAReducedSceneDrawsTheFullSceneWithDepthToo) {
  auto shotAt = [](float openedAt, Screenshot& out, bool& depth) {
    Engine e;
    e.screen.renderScale = openedAt;
    DesktopRuntime rt(e);
    if (!rt.Open(OffscreenOptions(320, 180))) return false;
    GameObject& cam = e.CreateObject("Main Camera");
    cam.transform().localPosition = {0, 2, -8};
    cam.AddComponent<Camera>();
    e.CreateObject("Sun").AddComponent<Light>();
    // The near box is drawn before the far one, which only depth keeps behind it.
    AddBox(e, "Near", {0, 1, 0}, {2, 2, 2}, {0.9f, 0.1f, 0.1f, 1});
    AddBox(e, "Far", {0, 1, 6}, {6, 6, 1}, {0.1f, 0.2f, 0.9f, 1});
    e.RunPendingStarts();
    depth = rt.renderer().windowHasDepth();
    Screenshot reduced;
    if (!rt.CaptureFrame(reduced)) return false;
    e.screen.renderScale = 1.0f;
    return rt.CaptureFrame(out);
  };
  Screenshot full, viaTarget;
  bool fullDepth = false, reducedDepth = true;
  ASSERT_TRUE(shotAt(1.0f, full, fullDepth));
  ASSERT_TRUE(shotAt(0.7f, viaTarget, reducedDepth));
  EXPECT_TRUE(fullDepth);
  EXPECT_FALSE(reducedDepth);
  ASSERT_EQ(full.rgba.size(), viaTarget.rgba.size());
  int worst = 0;
  for (size_t i = 0; i < full.rgba.size(); ++i) worst = std::max(worst, std::abs(int(full.rgba[i]) - int(viaTarget.rgba[i])));
  EXPECT_LE(worst, 1) << "largest difference of a channel, of 255";
  size_t red = 0;
  for (size_t i = 0; i < viaTarget.rgba.size(); i += 4) red += viaTarget.rgba[i] > 120 && viaTarget.rgba[i + 2] < 80;
  EXPECT_GT(red, viaTarget.rgba.size() / 4 / 50) << "the near red box is in front of the far blue one";
}

} // namespace
} // namespace cs
