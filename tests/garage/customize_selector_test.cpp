// The customization screen on a hand-built car in a garage: modes and their offers, the
// 499 / 500 gate, previews put back, purchases written once, cursors kept within the car's
// own lists, and the hot-boy check.
#include "GarageFixture.h"
#include "engine/ui/UI.h"
#include "garage/CarSelector.h"
#include "garage/CustomizeSelector.h"
#include "garage/PurchaseManager.h"
#include "garage/RotateCar.h"
#include "platform/StoreKeys.h"

namespace cs::gtest {
namespace {

using Mode = CustomizeSelector::PreviewMode;

// Build puts two cars, the wallet, the picker, the rotator and the screen into one scene. The
// tests then call the screen's methods directly and read the result through these raw pointers.
// The engine owns the objects, so the pointers hold only until the next Build clears the scene.
struct ScreenTest : GarageFixture {
  PurchaseManager* wallet = nullptr;
  CarSelector* picker = nullptr;
  CustomizeSelector* screen = nullptr;
  RotateCar* rotator = nullptr;
  Image* buyImg = nullptr;
  Image *paintHi = nullptr, *wheelHi = nullptr, *spoilerHi = nullptr, *hoodHi = nullptr;
  Text* price = nullptr;
  std::vector<Customize*> cars;

  // Car 0 has 5 wheels, car 1 only 3 (and 2 hoods).
  void Build(int32_t balance = 10500) {
    // Objects of an earlier Build go first, so a test may build in a loop. The store is not
    // cleared here; loops that need fresh keys call DeleteAll themselves.
    ClearScene();
    store.SetInt(keys::kCoinBalance, balance);
    // Car 1 passes its own built-in styles, all 0, because MakeCar's default hood style 2 would
    // lie outside a list of two hoods.
    cars = {&MakeCar(0, 5, 4, 5), &MakeCar(1, 3, 2, 5, {0.1f, 0.1f, 0.8f, 1}, 0, 0, 0)};
    // Components wake when the batch ends, so the screen finds its images, texts and colours
    // already assigned.
    e.BeginBatch();
    wallet = &e.CreateObject("PurchaseManager").AddComponent<PurchaseManager>();
    picker = &e.CreateObject("CarSelector").AddComponent<CarSelector>();
    for (Customize* c : cars) picker->carModels.push_back(&c->gameObject());
    rotator = &e.CreateObject("CarDisplay").AddComponent<RotateCar>();
    GameObject& o = e.CreateObject("CustomizeSelector");
    screen = &o.AddComponent<CustomizeSelector>();
    // Each image starts inactive, so one found active later was switched on by the screen.
    auto image = [&](const char* n) {
      Image& i = e.CreateObject(n).AddComponent<Image>();
      i.gameObject().SetActive(false);
      return &i;
    };
    paintHi = screen->paintHighlight = image("PaintHighlight");
    wheelHi = screen->wheelHighlight = image("WheelHighlight");
    spoilerHi = screen->spoilerHighlight = image("SpoilerHighlight");
    hoodHi = screen->hoodHighlight = image("HoodHighlight");
    buyImg = screen->buyImg = image("BuyImg");
    // The button sits on the image's own object, so hiding the image hides the button too.
    screen->buyButton = &buyImg->gameObject().AddComponent<Button>();
    price = screen->priceText = &e.CreateObject("Price").AddComponent<Text>();
    screen->confirmPriceText = &e.CreateObject("ConfirmPrice").AddComponent<Text>();
    // Red rises from 0 to 1 while green falls, so neighbouring entries differ. Blue stays at 0.5,
    // so no entry equals car 0's paint, whose blue is 0.1.
    for (int i = 0; i < 16; ++i) screen->availableColors.push_back({i / 15.0f, 1 - i / 15.0f, 0.5f, 1});
    e.EndBatch();
    Frame();
  }
  // An offer needs both the image and the price showing. Whether it can be pressed is a separate
  // matter, read from the button's interactable.
  bool Offered() const { return buyImg->gameObject().activeSelf() && price->gameObject().activeSelf(); }
};

TEST_F(ScreenTest, OpeningShowsTheFittedLookWithNoOfferAndTheModesView) {
  Build();
  EXPECT_EQ(screen->currMode, Mode::Paint);
  EXPECT_TRUE(paintHi->gameObject().activeSelf());
  screen->StartCustomize();
  EXPECT_EQ(screen->currCustomize, cars[0]);
  EXPECT_EQ(screen->previewColor, cars[0]->primaryDef);
  EXPECT_FALSE(Offered());
  EXPECT_FALSE(screen->buyButton->interactable);
  EXPECT_EQ(screen->confirmPriceText->text, "500");
  EXPECT_TRUE(rotator->doRotate);
  // a mode change does not move the rotator; the next opening gives the mode's view
  struct {
    void (CustomizeSelector::*tab)();
    float yaw;
  } tabs[] = {{&CustomizeSelector::WheelMode, 90}, {&CustomizeSelector::SpoilerMode, 0}, {&CustomizeSelector::HoodMode, 180}};
  for (auto& t : tabs) {
    // Taken before each tab call, because the start differs by round: the first begins spinning,
    // the later ones held at the previous mode's yaw.
    bool spinning = rotator->doRotate;
    Quat target = rotator->targetRot;
    (screen->*t.tab)();
    EXPECT_EQ(rotator->doRotate, spinning);
    EXPECT_EQ(rotator->targetRot, target);
    screen->StopCustomize();
    screen->StartCustomize();
    EXPECT_FALSE(rotator->doRotate);
    EXPECT_LT(Angle(rotator->targetRot, Euler(0, t.yaw, 0)), 0.01f);
  }
  // The loop ends in hood mode, so the highlights of the modes passed through must be off again.
  EXPECT_TRUE(hoodHi->gameObject().activeSelf());
  EXPECT_FALSE(paintHi->gameObject().activeSelf());
  EXPECT_FALSE(wheelHi->gameObject().activeSelf());
}

TEST_F(ScreenTest, EachModeOffersAChoiceThatDiffersFromTheFittedOneAndHidesTheOfferOnItAgain) {
  Build();
  screen->StartCustomize();
  struct Case {
    void (CustomizeSelector::*tab)();
    int count;    // choices on car 0
    int fitted;   // the fitted style's position (paint: none of the palette)
  } cases[] = {{&CustomizeSelector::WheelMode, 5, 1},
               {&CustomizeSelector::SpoilerMode, 5, 3},
               {&CustomizeSelector::HoodMode, 4, 2}};
  for (const Case& c : cases) {
    (screen->*c.tab)();
    // The tab call has just set currMode, which picks the cursor to watch.
    int32_t* cursor = screen->currMode == Mode::Wheel     ? &screen->wheelIndex
                      : screen->currMode == Mode::Spoiler ? &screen->spoilerIndex
                                                          : &screen->hoodIndex;
    *cursor = 0;
    // From 0, count steps visit each choice once and end back at 0. For the four hoods the cursor
    // reads 1, 2, 3, 0, and only step 2, the fitted hood, shows no offer.
    for (int step = 1; step <= c.count; ++step) {
      screen->CycleRight();
      EXPECT_EQ(*cursor, step % c.count);
      EXPECT_EQ(Offered(), step % c.count != c.fitted) << step;
    }
  }
  screen->PaintMode();
  screen->CycleRight();
  // The cursor moves before the colour is shown, so the first step gives entry 1, not entry 0.
  EXPECT_EQ(screen->previewColor, screen->availableColors[1]);
  EXPECT_EQ(PaintOf(cars[0]->bodyRenderer), screen->availableColors[1]);
  EXPECT_EQ(PaintOf(cars[0]->hoodRenderer), screen->availableColors[1]);
  EXPECT_TRUE(Offered());
}

TEST_F(ScreenTest, TheOfferCanBePressedFrom500CoinsOnly) {
  for (int32_t balance : {499, 500}) {
    // Clears the keys the first balance's cars wrote, so both balances meet the same fresh cars.
    store.DeleteAll();
    Build(balance);
    screen->StartCustomize();
    screen->WheelMode();
    screen->wheelIndex = 2;
    // Steps from 2 to wheel 3, which is not the fitted wheel 1. The offer therefore shows at 499
    // coins too, and only the button tells the balances apart.
    screen->CycleRight();
    EXPECT_TRUE(Offered());
    EXPECT_EQ(screen->buyButton->interactable, balance >= 500) << balance;
  }
}

TEST_F(ScreenTest, AModeChangeRestoresTheFittedLookAndHoodsThenWearTheFittedColour) {
  Build();
  screen->StartCustomize();
  screen->CycleRight(); // paint preview
  screen->HoodMode();
  Frame();
  EXPECT_EQ(PaintOf(cars[0]->bodyRenderer), cars[0]->primaryDef);
  EXPECT_EQ(screen->previewColor, cars[0]->primaryDef);
  screen->CycleRight();
  // The new hood must wear the fitted colour, not the paint preview dropped by the mode change.
  EXPECT_EQ(PaintOf(cars[0]->hoodRenderer), cars[0]->primaryDef);
  screen->StopCustomize(); // closing puts the fitted hood back
  // Parts taken off leave at the end of a frame; before that the mount could still list the
  // previewed hood.
  Frame();
  EXPECT_EQ(Children(cars[0]->hoodVisual), "Hood2");
}

TEST_F(ScreenTest, BuyingKeepsThePreviewWritesTheKeyAndTheFlagOnceCancelKeepsTheOffer) {
  Build();
  screen->StartCustomize();
  screen->HoodMode();
  screen->hoodIndex = 0;
  screen->CycleRight(); // Hood1
  screen->Select();
  EXPECT_EQ(wallet->purchaseType, PurchaseManager::PurchaseType::Customization);
  wallet->CancelPurchase();
  EXPECT_TRUE(Offered());
  Frame();
  EXPECT_EQ(Children(cars[0]->hoodVisual), "Hood1"); // the preview stays
  screen->Select();
  wallet->ConfirmPurchase();
  // The cancelled attempt cost nothing: 10500 - 500 = 10000.
  EXPECT_EQ(wallet->coinBalance, 10000);
  EXPECT_EQ(store.GetInt("car_0_hood_style"), 1);
  // The bought style becomes the fitted one, which is why the offer disappears while the cursor
  // stays on it.
  EXPECT_EQ(cars[0]->hoodStyleDef, 1);
  EXPECT_EQ(store.GetInt(keys::kBoughtHood), 1);
  EXPECT_FALSE(Offered());
  Frame();
  EXPECT_EQ(Children(cars[0]->hoodVisual), "Hood1");

  screen->PaintMode();
  screen->CycleRight();
  screen->CycleRight();
  screen->Select();
  wallet->ConfirmPurchase();
  EXPECT_EQ(store.GetString("car_0_primary"), Customize::ColorToHex(screen->availableColors[2]));
  EXPECT_EQ(store.GetInt(keys::kBoughtPaint), 1);
  // The value 7 is a marker: writing the flag again would turn it back into 1.
  store.SetInt(keys::kBoughtPaint, 7); // a flag already present is not written again
  // Moves on to colour 3, since colour 2 is now fitted and carries no offer.
  screen->CycleRight();
  screen->Select();
  wallet->ConfirmPurchase();
  EXPECT_EQ(store.GetInt(keys::kBoughtPaint), 7);
  // Three purchases in all: 10500 - 3 * 500 = 9000.
  EXPECT_EQ(wallet->coinBalance, 9000);
}

TEST_F(ScreenTest, CursorsCarriedFromALongerListStayWithinTheCurrentCarsListBothWays) {
  Build();
  screen->StartCustomize();
  screen->WheelMode();
  screen->wheelIndex = 4; // car 0's last wheel
  screen->StopCustomize();
  picker->index = 1; // car 1 has 3 wheels
  screen->StartCustomize();
  EXPECT_EQ(screen->currCustomize, cars[1]);
  struct Step {
    int delta;
    int cursor;
  } steps[] = {{+1, 2}, {+1, 0}, {-1, 2}, {-1, 1}, {-1, 0}, {-1, 2}};
  // The first step matches 4 + 1 = 5 and 5 % 3 = 2; limiting the cursor to 2 before stepping would
  // give 0 instead. The later steps cross both ends of the list.
  for (const Step& s : steps) {
    if (s.delta > 0) screen->CycleRight();
    else screen->CycleLeft();
    EXPECT_EQ(screen->wheelIndex, s.cursor);
    // No frame passes between steps, so removed wheels may still be listed. The six characters are
    // the first child's whole name, such as "Wheel2".
    EXPECT_EQ(Children(cars[1]->wheelVisuals[0]).substr(0, 6), "Wheel" + std::to_string(s.cursor));
  }
  screen->HoodMode();
  screen->hoodIndex = 3; // beyond car 1's two hoods
  // 3 - 1 = 2, and 2 % 2 = 0.
  screen->CycleLeft();
  EXPECT_EQ(screen->hoodIndex, 0);
}

TEST_F(ScreenTest, HotBoyIsReportedOnAMenuLoadOnceEveryKindWasBought) {
  struct Case {
    std::vector<std::string_view> flags;
    bool reported;
  } cases[] = {{{keys::kBoughtPaint, keys::kBoughtWheels, keys::kBoughtHood, keys::kBoughtSpoiler}, true},
               {{keys::kBoughtPaint, keys::kBoughtWheels, keys::kBoughtHood}, false}};
  for (const Case& c : cases) {
    // Without this the second case would still hold the spoiler flag of the first.
    store.DeleteAll();
    gameServices.progress.clear();
    // The flags must be stored before Build, because the report is expected from loading alone;
    // nothing on the screen is touched.
    for (auto f : c.flags) store.SetInt(f, 1);
    Build();
    bool reported = false;
    for (auto& p : gameServices.progress)
      if (p.achievementId == "achievement_hot_boy" && p.percent == 100.0) reported = true;
    EXPECT_EQ(reported, c.reported);
  }
}

} // namespace
} // namespace cs::gtest
