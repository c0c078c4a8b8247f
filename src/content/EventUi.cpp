// Sections: pictures · builders · the track screen.
#include "content/EventUi.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "content/EventData.h"
#include "events/EventManager.h"

namespace cs {

// --- pictures ------------------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265359f;

// Rasterises a signed distance (picture units -1..1, y up, negative inside) into white
// pixels whose alpha is the coverage, with a grey `shade` for the inner distance bands.
Sprite Rasterise(const std::string& name, int w, int h, float (*sdf)(Vec2, float aspect), float (*shade)(Vec2, float)) {
  // One picture unit is half the height, so y spans -1..1 at any size while x spans
  // -aspect..aspect. A 192 x 64 picture has aspect 3 and 32 pixels per unit.
  Sprite s;
  s.name = name;
  s.width = w;
  s.height = h;
  s.rgba.resize(size_t(w) * size_t(h) * 4);
  float aspect = float(w) / float(h);
  float toPx = float(h) * 0.5f;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      // Samples at pixel centres. Row 0 is the top of the picture, so y is flipped to point up: in
      // a 64-high picture row 0 samples y = 1 - 0.5/32, about 0.98.
      Vec2 p(((float(col) + 0.5f) / toPx - aspect), 1.0f - (float(row) + 0.5f) / toPx);
      // The distance is turned into pixels, giving an edge ramp one pixel wide: a centre on the
      // outline gets 0.5 (alpha 128), a quarter pixel inside 0.75 (alpha 191), and half a pixel or
      // more inside is opaque. This needs an sdf in true picture units; a scaled one would blur or
      // harden the edge.
      float cover = std::clamp(0.5f - sdf(p, aspect) * toPx, 0.0f, 1.0f);
      // Without a shade function the picture is plain white, so a tint shows unchanged.
      float g = shade ? shade(p, aspect) : 1.0f;
      unsigned char* d = &s.rgba[(size_t(row) * size_t(w) + size_t(col)) * 4];
      d[0] = d[1] = d[2] = static_cast<unsigned char>(std::lround(std::clamp(g, 0.0f, 1.0f) * 255.0f));
      d[3] = static_cast<unsigned char>(std::lround(cover * 255.0f));
    }
  s.version = 1;
  return s;
}

// Projects p onto the line through a and b and clamps to the segment, so beyond an end the
// distance is to that end point. The two points must differ, or the division is 0/0.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a;
  float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}

// A five-pointed star, point up: distance to its ten edges, negative inside.
float StarSdf(Vec2 p, float) {
  Vec2 v[10];
  for (int i = 0; i < 10; ++i) {
    // Even corners are the points and odd ones the notches, 36 degrees apart, starting straight up
    // at 90 degrees.
    float r = (i & 1) ? 0.42f : 0.95f;
    float a = kPi * 0.5f + float(i) * kPi / 5.0f;
    v[i] = Vec2(std::cos(a), std::sin(a)) * r;
  }
  float d = 1e9f;
  bool inside = false;
  // j trails i by one corner and starts at 9, so the first pass handles the closing edge from
  // corner 9 to corner 0.
  for (int i = 0, j = 9; i < 10; j = i++) {
    d = std::min(d, SegmentDistance(p, v[j], v[i]));
    // Even-odd test: each edge crossed by a ray from p towards +x flips `inside`. The two strict
    // comparisons differ only when the edge's ends have different heights, so a level edge is
    // skipped and the division never meets zero.
    if (((v[i].y > p.y) != (v[j].y > p.y)) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      inside = !inside;
  }
  // The loop finds an unsigned distance, and the crossing count gives its sign. At the middle of
  // the star the nearest outline points are the notches, so the result is -0.42.
  return inside ? -d : d;
}

// Radius 0.95 leaves 0.05 units free around the disc, about 6 pixels in the 256-pixel medal, so
// the soft edge is not cut off by the border.
float DiscSdf(Vec2 p, float) { return glm::length(p) - 0.95f; }
// A raised rim and a dimple star: lighter and darker greys that the tint colours alike.
float MedalShade(Vec2 p, float a) {
  float r = glm::length(p);
  if (r > 0.8f) return 0.82f;
  // Multiplying p by 1.7 shrinks the star: its points reach 0.95 / 1.7, about 0.56, well within
  // the rim that starts at 0.8. Only the sign is used here, so the scaled distance does no harm.
  if (StarSdf(p * 1.7f, a) < 0) return 1.0f;
  return 0.9f;
}

// Distance to a box with rounded corners: the box is shrunk by the radius, measured, then grown
// again. The length term covers points outside the shrunk box, the min term those inside it. With
// aspect 3 the right edge is at x = 2.98: there q.x is 0.45, and 0.45 - 0.45 gives 0.
float RoundedSdf(Vec2 p, float aspect) {
  const float radius = 0.45f;
  Vec2 half(aspect - 0.02f, 0.98f);
  Vec2 q = glm::abs(p) - half + Vec2(radius);
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

} // namespace

// The pictures never change, so each is drawn once and shared by every scene load.
std::shared_ptr<const Sprite> StarSprite() {
  static const auto sprite = std::make_shared<const Sprite>(Rasterise("result_star", 128, 128, StarSdf, nullptr));
  return sprite;
}

std::shared_ptr<const Sprite> MedalSprite() {
  static const auto sprite = std::make_shared<const Sprite>(Rasterise("medal", 256, 256, DiscSdf, MedalShade));
  return sprite;
}

namespace {

std::shared_ptr<const Sprite> ButtonSprite() {
  static const auto sprite = std::make_shared<const Sprite>(Rasterise("button", 192, 64, RoundedSdf, nullptr));
  return sprite;
}

constexpr int kUiLayer = 5;
const Color kPanelColor{0.06f, 0.07f, 0.09f, 0.88f};
const Color kGo{0.2f, 0.68f, 0.32f, 1};
const Color kNeutral{0.26f, 0.3f, 0.38f, 1};
const Color kGoldish{0.86f, 0.62f, 0.12f, 1};
const Color kWhite{1, 1, 1, 1};
const Color kMuted{0.7f, 0.74f, 0.8f, 1};

GameObject& UiObject(Engine& e, const std::string& name, Transform& parent) {
  GameObject& o = e.CreateObject(name, &parent);
  o.layer = kUiLayer;
  return o;
}

GameObject& Panel(Engine& e, Transform& parent, const std::string& name, Vec2 position, Vec2 size, Color color) {
  GameObject& o = UiObject(e, name, parent);
  PlaceRect(o, {0.5f, 0.5f}, position, size);
  o.AddComponent<Image>().color = color;
  return o;
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char. It
  // works byte by byte, so multi-byte UTF-8 letters are not converted as letters.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

} // namespace

// --- builders ------------------------------------------------------------------------------

ButtonStyle GameButton(Color color, float fontSize) {
  ButtonStyle style;
  style.color = color;
  style.sprite = ButtonSprite();
  style.fontSize = fontSize;
  return style;
}

// --- the track screen ----------------------------------------------------------------------

EventUi BuildEventUi(Engine& e, EventManager& em, const EventData& ev) {
  EventUi ui;
  // Everything up to EndBatch is one batch, so the panels are already hidden and the run's fields
  // set when it closes. An early return added in between must close the batch too.
  e.BeginBatch();
  ui.hud = BuildDrivingHud(e);
  Transform& canvas = ui.hud.canvas->transform();
  // Each listener keeps its own copy of this reference and tests it on every press, so a button
  // that outlives the run does nothing. `op` must be an EventManager method without arguments or
  // result.
  Ref<EventManager> run(&em);
  auto bind = [run](Button& b, void (EventManager::*op)()) {
    b.AddListener([run, op] {
      if (run) (run.get()->*op)();
    });
  };

  // Start panel: a card in the middle, clear of the wheel and the brake.
  {
    GameObject& p = Panel(e, canvas, "StartPanel", {0, 40}, {900, 560}, kPanelColor);
    ui.startPanel = &p;
    Transform& pt = p.transform();
    AddLabel(e, pt, "TrackName", "THE OVAL", {0, 215}, {800, 60}, 36, {kMuted, true});
    AddLabel(e, pt, "EventTitle", Upper(ev.title), {0, 135}, {860, 100}, 72, {kWhite, true});
    AddLabel(e, pt, "EventSummary", ev.summary, {0, 50}, {860, 60}, 36, {kMuted});
    AddLabel(e, pt, "EventNumber", "EVENT " + std::to_string(ev.number) + " OF 5", {0, -20}, {860, 50}, 30, {kMuted});
    ui.beginButton = &AddButton(e, pt, "BeginBTN", "BEGIN", {0, -145}, {420, 130}, GameButton(kGo, 56));
    ui.startMenuButton = &AddButton(e, pt, "StartMenuBTN", "MENU", {0, -245}, {220, 60}, GameButton(kNeutral, 30));
    bind(*ui.beginButton, &EventManager::Begin);
    bind(*ui.startMenuButton, &EventManager::MainMenu);
  }

  // Countdown and finish captions.
  ui.readyText =
      &AddLabel(e, canvas, "ReadyText", "READY", {0, 160}, {900, 220}, 150, {Color{1, 0.86f, 0.2f, 1}, true});
  ui.goText =
      &AddLabel(e, canvas, "GoText", "GO!", {0, 160}, {900, 220}, 170, {Color{0.35f, 0.95f, 0.45f, 1}, true});
  ui.finishText = &AddLabel(e, canvas, "FinishText", "FINISH", {0, 160}, {1100, 220}, 150, {kWhite, true});
  // The three captions share one position, so they would overlap if more than one were shown at a
  // time.
  for (Text* t : {ui.readyText, ui.goText, ui.finishText}) t->gameObject().SetActive(false);

  // End panel: the four categories on the left, the medal and the coins on the right.
  {
    GameObject& p = Panel(e, canvas, "EndPanel", {0, 0}, {1400, 900}, kPanelColor);
    ui.endPanel = &p;
    Transform& pt = p.transform();
    AddLabel(e, pt, "ResultTitle", Upper(ev.title), {0, 370}, {1300, 90}, 60, {kWhite, true});
    const char* categories[4] = {"ANGLE", "LINE", "SPEED", "STYLE"};
    const char* names[4] = {"Angle", "Line", "Speed", "Style"};
    for (int c = 0; c < 4; ++c) {
      // Rows run downwards 120 apart: 230, 110, -10, -130.
      float y = 230 - 120 * float(c);
      AddLabel(e, pt, std::string(names[c]) + "Label", categories[c], {-470, y}, {300, 90}, 48,
               {kWhite, true, TextAnchor::MiddleLeft});
      for (int s = 0; s < 3; ++s) {
        GameObject& star = UiObject(e, std::string(names[c]) + "Star_" + std::to_string(s + 1), pt);
        // Star centres are at x = -200, -80 and 40; at 100 wide that leaves gaps of 20.
        PlaceRect(star, {0.5f, 0.5f}, {-200 + 120 * float(s), y}, {100, 100});
        Image& img = star.AddComponent<Image>();
        img.sprite = StarSprite();
        img.color = kUnearnedStar;
        img.raycastTarget = false;
        // The row order here must stay angle, line, speed, style, because the run's star fields
        // are filled by index at the end.
        ui.stars[size_t(c)][size_t(s)] = &img;
      }
    }
    GameObject& medal = UiObject(e, "MedalImage", pt);
    PlaceRect(medal, {0.5f, 0.5f}, {390, 150}, {260, 260});
    ui.medalImage = &medal.AddComponent<Image>();
    ui.medalImage->sprite = MedalSprite();
    ui.medalImage->raycastTarget = false;
    const char* tierNames[5] = {"IncompleteText", "BronzeText", "SilverText", "GoldText", "PlatinumText"};
    const char* tierWords[5] = {"INCOMPLETE", "BRONZE", "SILVER", "GOLD", "PLATINUM"};
    // All five captions lie on the same spot under the medal and start hidden. Both name arrays
    // and the assignments to the run below rely on the same order, from incomplete to platinum.
    for (int i = 0; i < 5; ++i) {
      ui.tierTexts[size_t(i)] =
          &AddLabel(e, pt, tierNames[i], tierWords[i], {390, -30}, {520, 80}, 56, {kWhite, true});
      ui.tierTexts[size_t(i)]->gameObject().SetActive(false);
    }
    AddLabel(e, pt, "CoinsEarnedLabel", "COINS EARNED", {280, -120}, {360, 60}, 36,
             {kMuted, false, TextAnchor::MiddleLeft});
    ui.coinsEarnedText = &AddLabel(e, pt, "CoinsEarnedText", "0", {560, -120}, {220, 60}, 44,
                                   {kGoldish, true, TextAnchor::MiddleRight});
    AddLabel(e, pt, "CoinBalanceLabel", "BALANCE", {280, -190}, {360, 60}, 36,
             {kMuted, false, TextAnchor::MiddleLeft});
    ui.coinBalanceText = &AddLabel(e, pt, "CoinBalanceText", "0", {560, -190}, {220, 60}, 44,
                                   {kWhite, true, TextAnchor::MiddleRight});
    // Four buttons of width 300 with centres 320 apart, from -480 to 480. Hiding one leaves its
    // gap, as the others are not moved.
    ui.doubleCoinsButton =
        &AddButton(e, pt, "DoubleCoinsBTN", "DOUBLE COINS", {-480, -340}, {300, 100}, GameButton(kGoldish, 34));
    ui.replayButton = &AddButton(e, pt, "ReplayBTN", "REPLAY", {-160, -340}, {300, 100}, GameButton(kNeutral, 38));
    ui.restartButton = &AddButton(e, pt, "RestartBTN", "RESTART", {160, -340}, {300, 100}, GameButton(kGo, 38));
    ui.menuButton = &AddButton(e, pt, "MenuBTN", "MENU", {480, -340}, {300, 100}, GameButton(kNeutral, 38));
    bind(*ui.doubleCoinsButton, &EventManager::DoubleCoins);
    bind(*ui.replayButton, &EventManager::ViewReplay);
    bind(*ui.restartButton, &EventManager::Restart);
    bind(*ui.menuButton, &EventManager::MainMenu);
    ui.doubleCoinsButton->gameObject().SetActive(false);
    ui.replayButton->gameObject().SetActive(false);
    p.SetActive(false);
  }

  // Pause overlay over the whole screen, on top of everything else.
  {
    // Created after the other canvas children, and no drawing order is set explicitly here, so
    // keep new canvas children above this block.
    GameObject& p = UiObject(e, "PausePanel", canvas);
    StretchRect(p);
    p.AddComponent<Image>().color = Color{0, 0, 0, 0.62f};
    ui.pausePanel = &p;
    Transform& pt = p.transform();
    AddLabel(e, pt, "PausedText", "PAUSED", {0, 260}, {900, 160}, 110, {kWhite, true});
    ui.resumeButton = &AddButton(e, pt, "ResumeBTN", "RESUME", {0, 70}, {520, 120}, GameButton(kGo));
    ui.pauseRestartButton = &AddButton(e, pt, "PauseRestartBTN", "RESTART", {0, -80}, {520, 120}, GameButton(kNeutral));
    ui.pauseMenuButton = &AddButton(e, pt, "PauseMenuBTN", "MENU", {0, -230}, {520, 120}, GameButton(kNeutral));
    // Resume and the driving screen's pause button call the same toggle, so one operation both
    // pauses and resumes.
    bind(*ui.resumeButton, &EventManager::TogglePause);
    bind(*ui.pauseRestartButton, &EventManager::Restart);
    bind(*ui.pauseMenuButton, &EventManager::MainMenu);
    p.SetActive(false);
  }

  // The pause button and the controls appear with the countdown.
  bind(*ui.hud.pauseButton, &EventManager::TogglePause);
  // Only the images are switched off, not their objects; the run receives these same three images
  // below.
  ui.hud.wheelImage->SetEnabled(false);
  ui.hud.brakeImage->SetEnabled(false);
  ui.hud.pauseImage->SetEnabled(false);

  // The run's fields.
  em.startPanel = ui.startPanel;
  em.endPanel = ui.endPanel;
  em.pausePanel = ui.pausePanel;
  // The run takes these two as objects rather than buttons, since each is shown or hidden as a
  // whole.
  em.doubleCoinsButton = &ui.doubleCoinsButton->gameObject();
  em.replayButton = &ui.replayButton->gameObject();
  em.readyText = ui.readyText;
  em.goText = ui.goText;
  em.finishText = ui.finishText;
  em.coinsEarnedText = ui.coinsEarnedText;
  em.coinBalanceText = ui.coinBalanceText;
  em.incompleteText = ui.tierTexts[0];
  em.bronzeText = ui.tierTexts[1];
  em.silverText = ui.tierTexts[2];
  em.goldText = ui.tierTexts[3];
  em.platinumText = ui.tierTexts[4];
  em.medalImage = ui.medalImage;
  em.wheelImage = ui.hud.wheelImage;
  em.brakeImage = ui.hud.brakeImage;
  em.pauseImage = ui.hud.pauseImage;
  em.angleStars = ui.stars[0];
  em.lineStars = ui.stars[1];
  em.speedStars = ui.stars[2];
  em.styleStars = ui.stars[3];
  e.EndBatch();
  return ui;
}

} // namespace cs
