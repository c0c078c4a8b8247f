// The coin wallet (balance, reminders, free coins, the one-confirmation rule), the car picker
// (controls while stepping and on opening, buy / cancel / select, the collector check) and
// the rotator's views.
#include <limits>
#include <utility>

#include "GarageFixture.h"
#include "engine/ui/UI.h"
#include "events/Scoring.h"
#include "garage/CarSelector.h"
#include "garage/PurchaseManager.h"
#include "garage/RotateCar.h"
#include "platform/StoreKeys.h"

namespace cs::gtest {
namespace {

using PT = PurchaseManager::PurchaseType;

// Holds the wallet's two reminder panels so that a test can look at them after a frame. The store
// outlives each wallet, which is how a later MakeWallet stands for the next visit.
struct WalletTest : GarageFixture {
  GameObject* customizationPanel = nullptr;
  GameObject* vehiclePanel = nullptr;
  PurchaseManager* MakeWallet() {
    // The wallet's fields are filled in before the batch ends. Tests read the balance and its text
    // right after this returns, without running a frame, so the start-up code must have run by
    // then and must have found the text assigned.
    e.BeginBatch();
    GameObject& o = e.CreateObject("PurchaseManager");
    customizationPanel = &e.CreateObject("CustomizationReminder");
    vehiclePanel = &e.CreateObject("VehicleReminder");
    customizationPanel->SetActive(false);
    vehiclePanel->SetActive(false);
    PurchaseManager& w = o.AddComponent<PurchaseManager>();
    w.customizationReminderPanel = customizationPanel;
    w.vehicleReminderPanel = vehiclePanel;
    w.coinBalanceText = &e.CreateObject("Coins").AddComponent<Text>();
    e.EndBatch();
    return &w;
  }
  // The panels go together with the wallet because MakeWallet creates new ones. Saved keys are
  // left alone, so counts and targets carry over to the next load.
  void Unload(PurchaseManager* w) {
    e.DestroyImmediate(w->gameObject());
    e.DestroyImmediate(*customizationPanel);
    e.DestroyImmediate(*vehiclePanel);
  }
};

TEST_F(WalletTest, FreshInstallStartsWith10500CountersAt0AndTargetsOf2Or3) {
  // The first targets are drawn at random, so one run could hit the right range by luck. Each seed
  // starts from an emptied store and must again give 2 or 3.
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    store.DeleteAll();
    e.random = Random(seed);
    PurchaseManager* w = MakeWallet();
    EXPECT_EQ(w->coinBalance, 10500);
    EXPECT_EQ(store.GetInt(keys::kCoinBalance), 10500);
    EXPECT_EQ(w->coinBalanceText->text, "10500");
    EXPECT_EQ(store.GetInt(keys::kCustomizationReminderCount), 0);
    EXPECT_EQ(store.GetInt(keys::kVehicleReminderCount), 0);
    for (auto k : {keys::kCustomizationReminderTarget, keys::kVehicleReminderTarget}) {
      EXPECT_GE(store.GetInt(k), 2);
      EXPECT_LE(store.GetInt(k), 3);
    }
    Unload(w);
  }
}

TEST_F(WalletTest, RemindersShowAtTheirThresholdsExactlyAndDrawTheNextTargetFrom5To9) {
  // Each threshold is tried one coin below and exactly on it: 499 and 500 for customization, 9999
  // and 10000 for vehicles. At 10000 both reminders are due together.
  struct Case {
    int32_t balance;
    bool customization, vehicle;
  } cases[] = {{499, false, false}, {500, true, false}, {9999, true, false}, {10000, true, true}};
  for (const Case& c : cases) {
    store.DeleteAll();
    store.SetInt(keys::kCoinBalance, c.balance);
    // Fixing both targets at 2 takes the random first draw out of the test, so the load on which a
    // reminder falls due is known.
    store.SetInt(keys::kCustomizationReminderTarget, 2);
    store.SetInt(keys::kVehicleReminderTarget, 2);
    // counts 0, 1, 2: due on the third load
    for (int load = 0; load < 3; ++load) {
      PurchaseManager* w = MakeWallet();
      Frame();
      bool due = load == 2;
      EXPECT_EQ(customizationPanel->activeSelf(), due && c.customization) << c.balance << " load " << load;
      EXPECT_EQ(vehiclePanel->activeSelf(), due && c.vehicle) << c.balance << " load " << load;
      // Showing a reminder restarts its count at 0 and draws a new target from 5 to 9, which is
      // saved as well as held in the field. One dismissal must close both panels, which matters in
      // the 10000 row.
      if (due && c.customization) {
        EXPECT_EQ(store.GetInt(keys::kCustomizationReminderCount), 0);
        EXPECT_GE(w->customizationReminderTarget, 5);
        EXPECT_LE(w->customizationReminderTarget, 9);
        EXPECT_EQ(store.GetInt(keys::kCustomizationReminderTarget), w->customizationReminderTarget);
        w->DismissReminder();
        EXPECT_FALSE(customizationPanel->activeSelf());
        EXPECT_FALSE(vehiclePanel->activeSelf());
      }
      Unload(w);
    }
  }
}

// Values the game never writes: a balance below zero, a count below zero, a target outside
// 2..9 or of the wrong type. Each is logged and read as the game would have it; hostile
// counters do not bring up both reminders at once.
TEST_F(WalletTest, HostileSavedBalancesAndRemindersFallBackToWhatTheGameWrites) {
  // wantCount is the count after one load. A sound count of 0 with target 5 becomes 1, while -7
  // ends at 0 with its target kept. An unusable target is redrawn and the count restarts, so count
  // 3 with target 10 ends at count 0 and target 2 or 3.
  struct Case {
    const char* label;
    int32_t balance, count, target;
    bool targetAsText;
    int32_t wantBalance, wantCount;
    bool redrawn;
  } cases[] = {
      {"negative balance", -5, 0, 5, false, 0, 1, false},
      {"lowest balance", std::numeric_limits<int32_t>::min(), 0, 5, false, 0, 1, false},
      {"negative count", 20000, -7, 5, false, 20000, 0, false},
      {"target below zero", std::numeric_limits<int32_t>::max(), 99, -4, false, std::numeric_limits<int32_t>::max(), 0,
       true},
      {"target 0", 20000, 99, 0, false, 20000, 0, true},
      {"target 1", 20000, 99, 1, false, 20000, 0, true},
      {"target 10", 20000, 3, 10, false, 20000, 0, true},
      {"target as text", 20000, 99, 0, true, 20000, 0, true},
  };
  for (const Case& c : cases) {
    store.DeleteAll();
    e.log.Clear();
    store.SetInt(keys::kCoinBalance, c.balance);
    // Both reminders get the same values. In the 20000 rows the balance passes both thresholds, so
    // only the handling of the counters keeps the panels closed.
    for (auto [countKey, targetKey] : {std::pair{keys::kCustomizationReminderCount, keys::kCustomizationReminderTarget},
                                       std::pair{keys::kVehicleReminderCount, keys::kVehicleReminderTarget}}) {
      store.SetInt(countKey, c.count);
      // The text "2" would be a valid target as a number, so this row shows that the stored type
      // matters and not just the value.
      if (c.targetAsText) store.SetString(targetKey, "2");
      else store.SetInt(targetKey, c.target);
    }
    PurchaseManager* w = MakeWallet();
    Frame();
    EXPECT_EQ(w->coinBalance, c.wantBalance) << c.label;
    EXPECT_EQ(store.GetInt(keys::kCoinBalance), c.wantBalance) << c.label;
    EXPECT_EQ(w->coinBalanceText->text, std::to_string(c.wantBalance)) << c.label;
    EXPECT_FALSE(customizationPanel->activeSelf()) << c.label;
    EXPECT_FALSE(vehiclePanel->activeSelf()) << c.label;
    // One reminder is checked through its field and the other through the store. As both were
    // given the same input, the same expected count fits both.
    EXPECT_EQ(w->customizationReminderCount, c.wantCount) << c.label;
    EXPECT_EQ(store.GetInt(keys::kVehicleReminderCount), c.wantCount) << c.label;
    for (auto k : {keys::kCustomizationReminderTarget, keys::kVehicleReminderTarget}) {
      const int32_t t = store.GetInt(k);
      // A replaced target comes from the first-install range of 2 to 3, not from the 5 to 9 used
      // after a reminder has been shown.
      if (c.redrawn) {
        EXPECT_TRUE(t == 2 || t == 3) << c.label << ": " << t;
      } else {
        EXPECT_EQ(t, c.target) << c.label;
      }
    }
    EXPECT_TRUE(e.log.ContainsSubstring("[garage] the saved")) << c.label << ": no line says why";
    Unload(w);
  }
}

// The vehicle count of 4 is already past its target of 3, so only the balance holds the reminder
// back. The advert lifts 9500 by 1000 to 10500, over the 10000 needed, and the panel must open
// during the same visit without another load.
TEST_F(WalletTest, AHeldBackReminderShowsWhenAWatchedAdvertLiftsTheBalance) {
  store.SetInt(keys::kCoinBalance, 9500);
  store.SetInt(keys::kVehicleReminderCount, 4);
  store.SetInt(keys::kVehicleReminderTarget, 3);
  ads.ready = true;
  PurchaseManager* w = MakeWallet();
  Frame();
  EXPECT_FALSE(vehiclePanel->activeSelf());
  EXPECT_TRUE(w->buttonActive);
  w->FreeCoins();
  // Comparing the whole list also proves that one press asked for exactly one advert.
  EXPECT_EQ(ads.shown, std::vector<std::string>{"rewardedVideo"});
  Frame();
  ASSERT_TRUE(ads.Deliver(AdResult::Finished));
  EXPECT_EQ(w->coinBalance, 10500);
  EXPECT_EQ(store.GetInt(keys::kCoinBalance), 10500);
  EXPECT_EQ(w->coinBalanceText->text, "10500");
  // The payment is visible as soon as the result is delivered, but the panel is checked after one
  // more frame, since the wallet has to look at the new balance again.
  Frame();
  EXPECT_TRUE(vehiclePanel->activeSelf());
}

TEST_F(WalletTest, TheFreeCoinsOfferOpensOncePerVisitAndOnlyAFinishedAdvertPays) {
  struct Case {
    AdResult result;
    int32_t paid;
  } cases[] = {{AdResult::Finished, 1000}, {AdResult::Skipped, 0}, {AdResult::Failed, 0}};
  for (const Case& c : cases) {
    store.DeleteAll();
    // Readiness is reset before the wallet exists, because the previous row left it true and the
    // button would then open on the first frame.
    ads.ready = false;
    PurchaseManager* w = MakeWallet();
    Frame();
    EXPECT_FALSE(w->buttonActive); // not ready: the button stays closed
    ads.ready = true;
    Frame();
    EXPECT_TRUE(w->buttonActive);
    w->FreeCoins();
    ASSERT_TRUE(ads.Deliver(c.result));
    EXPECT_EQ(w->coinBalance, 10500 + c.paid);
    // The list of shown adverts grows across the rows, so the check compares with the size at this
    // point and not with a fixed number.
    size_t shown = ads.shown.size();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(ads.shown.size(), shown); // not offered again this visit
    EXPECT_TRUE(w->buttonActive);
    Unload(w);
  }
}

// The balance starts at 2147483637, where adding 1000 would overflow a 32-bit int. It must stop at
// 2147483647, and the comparison with AddCoins ties the wallet to the same rule as event rewards.
TEST_F(WalletTest, CoinAdditionsSaturateLikeTheEventReward) {
  store.SetInt(keys::kCoinBalance, std::numeric_limits<int32_t>::max() - 10);
  PurchaseManager* w = MakeWallet();
  w->OnAdvertResult(AdResult::Finished);
  EXPECT_EQ(w->coinBalance, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(w->coinBalance, AddCoins(std::numeric_limits<int32_t>::max() - 10, 1000));
}

// A car costs 10000 and a customization 500. A request leaves one purchase waiting, the first
// confirmation uses it up, and each confirmation that does nothing logs one line. Three presses on
// a customization therefore spend 500 once and log two lines.
TEST_F(WalletTest, AConfirmationActsOnceForAWaitingPurchaseAndNeverBelowZero) {
  struct Case {
    int32_t balance;
    PT type;
    bool request;
    int confirms;
    int32_t after;
    int ignoredLines;
  } cases[] = {
      {10500, PT::Car, true, 2, 500, 1},            // double press: spent once
      {10500, PT::Customization, true, 3, 10000, 2}, // triple press: spent once
      {9999, PT::Car, true, 1, 9999, 1},             // short of the price: nothing
      {600, PT::Customization, false, 1, 600, 1},    // nothing waiting: nothing
  };
  for (const Case& c : cases) {
    store.DeleteAll();
    store.SetInt(keys::kCoinBalance, c.balance);
    PurchaseManager* w = MakeWallet();
    // Cleared after the wallet is built, so lines logged during start-up do not count as ignored
    // confirmations.
    e.log.Clear();
    if (c.request) w->RequestPurchase(c.type);
    else w->purchaseType = c.type;
    for (int i = 0; i < c.confirms; ++i) w->ConfirmPurchase();
    EXPECT_EQ(w->coinBalance, c.after) << c.balance;
    EXPECT_EQ(store.GetInt(keys::kCoinBalance), c.after);
    EXPECT_EQ(int(e.log.Lines().size()), c.ignoredLines) << c.balance;
    Unload(w);
  }
}

// --- the car picker ----------------------------------------------------------------------

struct PickerTest : GarageFixture {
  PurchaseManager* wallet = nullptr;
  CarSelector* picker = nullptr;
  GameObject *drive = nullptr, *buy = nullptr, *customize = nullptr, *mainMenu = nullptr, *base = nullptr,
             *top = nullptr;
  Button* buyBtn = nullptr;

  // Rebuilds the scene but keeps the store, so saved cars and coins have to be set before this
  // call to count as the state on opening. The closing frame lets the picker run once before a
  // test looks at it.
  void Open(int cars = 4) {
    ClearScene();
    e.BeginBatch();
    wallet = &e.CreateObject("PurchaseManager").AddComponent<PurchaseManager>();
    GameObject& o = e.CreateObject("CarSelector");
    drive = &e.CreateObject("Drive");
    buy = &e.CreateObject("Buy");
    buyBtn = &buy->AddComponent<Button>();
    customize = &e.CreateObject("Customize");
    mainMenu = &e.CreateObject("MainMenu");
    base = &e.CreateObject("TableBase");
    top = &e.CreateObject("TableTop");
    // The main menu object is left out on purpose: it stays active, so finding it hidden later
    // proves that the picker hid it.
    for (GameObject* g : {drive, buy, customize, base, top}) g->SetActive(false);
    CarSelector& s = o.AddComponent<CarSelector>();
    for (int i = 0; i < cars; ++i) {
      GameObject& car = e.CreateObject("Car_" + std::to_string(i));
      car.SetActive(false);
      s.carModels.push_back(&car);
    }
    s.driveObj = drive;
    s.buyObj = buy;
    s.buyBtn = buyBtn;
    s.customizeObj = customize;
    s.mainMenuObj = mainMenu;
    s.tableBase = base;
    s.tableTop = top;
    e.EndBatch();
    picker = &s;
    Frame();
  }
  // Returns the index of the active car, or -1 when none is active. Finding a second one is
  // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
  int Shown() const {
    int shown = -1;
    for (size_t i = 0; i < picker->carModels.size(); ++i)
      if (picker->carModels[i]->activeSelf()) {
        EXPECT_EQ(shown, -1) << "two cars shown";
        shown = int(i);
      }
    return shown;
  }
};

TEST_F(PickerTest, FreshInstallOpensOnCar0WithAnEnabledBuyControlAndNoWayBack) {
  Open();
  EXPECT_EQ(store.GetInt(keys::kSelectedCar), 0);
  // A selected car of 0 must really be written on opening, not just come back as a default for a
  // key that is absent.
  EXPECT_TRUE(store.HasKey(keys::kSelectedCar));
  EXPECT_FALSE(mainMenu->activeSelf());
  picker->EnableCycle();
  EXPECT_EQ(Shown(), 0);
  EXPECT_TRUE(base->activeSelf() && top->activeSelf());
  EXPECT_TRUE(buy->activeSelf());
  // The fresh balance of 10500 covers the 10000 for a car, so the control can be pressed straight
  // away.
  EXPECT_TRUE(buyBtn->interactable);
  EXPECT_FALSE(drive->activeSelf());
  EXPECT_FALSE(customize->activeSelf());
}

// At 9999, one coin short, the two paths differ: opening keeps the buy control visible but
// disabled, while stepping to a car takes it off the screen. Sharing one rule between them would
// break one half of this test.
TEST_F(PickerTest, OpeningGreysTheBuyControlWhenShortButSteppingHidesIt) {
  store.SetInt(keys::kCoinBalance, 9999);
  Open();
  picker->EnableCycle();
  EXPECT_TRUE(buy->activeSelf());
  EXPECT_FALSE(buyBtn->interactable);
  picker->CycleRight();
  EXPECT_FALSE(buy->activeSelf());
  EXPECT_FALSE(buyBtn->interactable);
}

// Cars 0 and 2 are owned, 2 is selected, and the balance is exactly the price, so 10000 must count
// as enough. Starting from car 2, the steps visit 3, 0, 3 and 2, which crosses the end of the
// four-car list in both directions.
TEST_F(PickerTest, SteppingSetsTheControlsByTheShownCarAndWrapsBothWays) {
  store.SetInt(keys::kFirstCar, 1);
  store.SetInt("car_0_purchased", 1);
  store.SetInt("car_2_purchased", 1);
  store.SetInt(keys::kSelectedCar, 2);
  store.SetInt(keys::kCoinBalance, 10000);
  Open(4);
  picker->EnableCycle();
  EXPECT_EQ(Shown(), 2);
  struct Step {
    int delta;
    int car;
    bool drive, buy, customize;
  } steps[] = {
      {+1, 3, false, true, false},  // not owned, affordable
      {+1, 0, true, false, false},  // owned, not selected (wrapped right)
      {-1, 3, false, true, false},  // wrapped left
      {-1, 2, false, false, true},  // owned and selected
  };
  for (const Step& s : steps) {
    if (s.delta > 0) picker->CycleRight();
    else picker->CycleLeft();
    EXPECT_EQ(Shown(), s.car);
    EXPECT_EQ(drive->activeSelf(), s.drive) << s.car;
    EXPECT_EQ(buy->activeSelf(), s.buy) << s.car;
    EXPECT_EQ(customize->activeSelf(), s.customize) << s.car;
  }
  // Turning stepping off leaves the current car on show; it only makes the next step do nothing.
  picker->DisableCycle();
  picker->CycleRight();
  EXPECT_EQ(Shown(), 2); // stepping is off
}

// Buy only leaves a request with the wallet. The confirmation spends the coins and also has to
// reach the picker, which saves car 1 as owned and selected, records the first car and updates the
// controls.
TEST_F(PickerTest, BuyingMakesTheCarSelectedAndRevealsTheWayBackSelectingCostsNothing) {
  Open(3);
  picker->EnableCycle();
  picker->CycleRight();
  picker->Buy();
  EXPECT_EQ(wallet->purchaseType, PT::Car);
  EXPECT_EQ(wallet->coinBalance, 10500); // nothing spent yet
  wallet->ConfirmPurchase();
  EXPECT_EQ(wallet->coinBalance, 500);
  EXPECT_EQ(store.GetInt("car_1_purchased"), 1);
  EXPECT_EQ(store.GetInt(keys::kSelectedCar), 1);
  EXPECT_EQ(store.GetInt(keys::kFirstCar), 1);
  EXPECT_TRUE(mainMenu->activeSelf());
  EXPECT_TRUE(customize->activeSelf());
  EXPECT_FALSE(buy->activeSelf());

  // Ownership is written to the store after the picker has opened. The drive control appearing on
  // the next step shows that the picker looks it up then and does not rely on what it read at
  // opening.
  store.SetInt("car_0_purchased", 1);
  picker->CycleLeft();
  EXPECT_TRUE(drive->activeSelf());
  picker->Select();
  EXPECT_EQ(store.GetInt(keys::kSelectedCar), 0);
  EXPECT_EQ(wallet->coinBalance, 500);
  EXPECT_TRUE(customize->activeSelf());
}

// Browsing stops at car 2, but car 0 is still the saved selection. Cancelling must drop the
// waiting request so that the late confirmation finds nothing, and reopening must start from the
// saved car, not from where browsing ended.
TEST_F(PickerTest, CancellingChangesNothingAndReopeningShowsTheSelectedCar) {
  Open(4);
  picker->EnableCycle();
  picker->CycleRight();
  picker->CycleRight();
  picker->Buy();
  wallet->CancelPurchase();
  wallet->ConfirmPurchase(); // a late tap after the cancel
  EXPECT_EQ(wallet->coinBalance, 10500);
  EXPECT_FALSE(store.HasKey("car_2_purchased"));
  EXPECT_EQ(store.GetInt(keys::kSelectedCar), 0);
  picker->DisableSelector();
  EXPECT_EQ(Shown(), -1);
  EXPECT_FALSE(base->activeSelf());
  picker->EnableCycle();
  EXPECT_EQ(Shown(), 0);
}

TEST_F(PickerTest, TheCollectorIsReportedWhenCars0To15AreAllOwned) {
  // Fifteen cars are one short of the set. The last row owns all sixteen but stores 2 for car 15,
  // and only the value 1 counts as owned there.
  struct Case {
    int owned; // cars 0 .. owned-1
    bool extraValue2;
    bool reported;
  } cases[] = {{16, false, true}, {15, false, false}, {16, true, false}};
  for (const Case& c : cases) {
    store.DeleteAll();
    // Reports pile up in the fake service, so one left from the first row would make the later
    // rows look reported.
    gameServices.progress.clear();
    for (int i = 0; i < c.owned; ++i) store.SetInt(keys::CarKey(i, keys::kPurchasedSuffix), 1);
    if (c.extraValue2) store.SetInt("car_15_purchased", 2);
    Open(4); // the range is fixed, whatever the list holds
    bool reported = false;
    for (auto& p : gameServices.progress)
      if (p.achievementId == "achievement_the_collector" && p.percent == 100.0) reported = true;
    EXPECT_EQ(reported, c.reported) << c.owned;
  }
}

// --- the rotator -------------------------------------------------------------------------

TEST_F(GarageFixture, TheRotatorReachesEveryViewWithin0_6SecondsAndResumesFromWhereItIs) {
  GameObject& stand = e.CreateObject("CarDisplay");
  RotateCar& r = stand.AddComponent<RotateCar>();
  r.rotateSpeed = 45;
  struct View {
    void (RotateCar::*op)();
    float yaw;
  } views[] = {{&RotateCar::FrontView, 180}, {&RotateCar::RearView, 0}, {&RotateCar::SideView, 90}};
  // The starts of 0 and 180 already match the rear and front views, so the turn must also cope
  // with no distance to cover. From 271, the shorter way to 0 or 90 runs through 360.
  for (float start : {0.0f, 37.0f, 180.0f, 271.0f}) {
    for (const View& v : views) {
      stand.transform().localRotation = Euler(0, start, 0);
      (r.*v.op)();
      // Choosing a view ends the free spin, which would otherwise keep moving the stand off its
      // target.
      EXPECT_FALSE(r.doRotate);
      for (int i = 0; i < 36; ++i) Frame(); // 0.6 s
      EXPECT_LT(Angle(stand.transform().rotation(), Euler(0, v.yaw, 0)), 0.1f) << start << " -> " << v.yaw;
    }
  }
  // a view reached stays; RotateView spins on from it
  r.SideView();
  // Forty frames are more than the 36 allowed for a turn, so the stand is resting at 90 before the
  // spin resumes.
  for (int i = 0; i < 40; ++i) Frame();
  r.RotateView();
  Frame();
  float yaw = EulerAngles(stand.transform().rotation()).y;
  // One frame of 1/60 s at 45 degrees a second adds 0.75, giving 90.75. The tolerance of 0.05 is
  // far smaller than that step, so a stand that stayed still or jumped back to an earlier angle
  // would fail.
  EXPECT_NEAR(yaw, 90 + 45 * kFrame, 0.05f);
}

} // namespace
} // namespace cs::gtest
