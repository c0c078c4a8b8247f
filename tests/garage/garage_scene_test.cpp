// The garage in the real menu scene: a double tap on the real confirm panel spends once, and
// a scripted first visit (fresh install, buy car 0, the main panel, paint and wheels bought,
// an event, back) leaves exactly the balance and keys the rules give, in a real save file.
#include <gtest/gtest.h>

#include "content/CarData.h"
#include "content/Scenes.h"
#include "content/bots/EventRun.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "frontend/MenuManager.h"
#include "frontend/OptionsManager.h"
#include "garage/CarSelector.h"
#include "garage/Customize.h"
#include "garage/CustomizeSelector.h"
#include "garage/PurchaseManager.h"
#include "garage/RotateCar.h"
#include "engine/core/Render.h"
#include "engine/physics/Physics.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "services/SqliteStore.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

namespace cs {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Menu {
  Engine& e;
  // A finger down on an object's middle in one frame and up in the next.
  void Tap(const std::string& name) {
    GameObject* o = e.Find(name);
    ASSERT_NE(o, nullptr) << name;
    ASSERT_TRUE(o->activeInHierarchy()) << name;
    Vec2 c[4];
    o->GetComponent<RectTransform>()->GetScreenCorners(c);
    Vec2 mid = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    e.input.PushPointer({7, PointerPhase::Down, mid});
    e.Frame(kFrame);
    e.input.PushPointer({7, PointerPhase::Up, mid});
    e.Frame(kFrame);
  }
  void Wait(float s = 0.8f) { e.RunSeconds(s, kFrame); }
  template <class T> T& Get() {
    T* t = e.FindObjectOfType<T>();
    EXPECT_NE(t, nullptr);
    return *t;
  }
  std::string Active() { return Get<MenuManager>().activePanel ? Get<MenuManager>().activePanel->name : ""; }
  void PassWelcome() {
    for (int i = 0; i < 4; ++i)
      if (GameObject* next = e.Find("WelcomeNextBTN"); next && next->activeInHierarchy()) {
        Tap("WelcomeNextBTN");
        Wait(0.5f);
      }
  }
};

TEST(GarageScene, ADoubleTapOnTheConfirmPanelSpendsOnce) {
  Engine e(4);
  MemoryStore store(&e.log);
  ServicesOf(e).SetStore(store);
  ASSERT_TRUE(RegisterScenes(e));
  e.LoadSceneNow(scenes::kMainMenu);
  Menu m{e};
  m.Wait();
  EXPECT_EQ(m.Active(), "GaragePanel");
  m.PassWelcome();
  m.Tap("BuyBTN");
  m.Wait();
  ASSERT_EQ(m.Active(), "ConfirmPanel");
  EXPECT_EQ(e.Find("PriceText")->GetComponent<Text>()->text, "10000");
  e.log.Clear();
  m.Tap("ConfirmBTN");
  m.Tap("ConfirmBTN"); // the panel is still closing
  m.Wait();
  EXPECT_EQ(m.Get<PurchaseManager>().coinBalance, 500);
  EXPECT_EQ(store.GetInt(keys::kCoinBalance), 500);
  EXPECT_EQ(e.log.Count("[garage] no purchase is waiting; the confirmation is ignored"), 1);
  EXPECT_EQ(m.Active(), "GaragePanel");
}

// The main panel's "COINS n" is the wallet's balance: after the first car is bought (10500 -
// 10000), after a watched advert, in the language chosen meanwhile, and never a saved value
// the wallet refuses (below zero).
TEST(GarageScene, TheMainPanelShowsTheWalletsBalanceAfterEveryChange) {
  Engine e(4);
  MemoryStore store(&e.log);
  FakeAds ads;
  ServicesOf(e).SetStore(store);
  ServicesOf(e).SetAdverts(ads);
  ASSERT_TRUE(RegisterScenes(e));
  e.LoadSceneNow(scenes::kMainMenu);
  Menu m{e};
  m.Wait();
  m.PassWelcome();
  auto coins = [&]() -> std::string { // the main panel is hidden on a first run: look at every object
    for (GameObject* o : e.objects())
      if (o->name == "CoinBalanceText") return o->GetComponent<Text>()->text;
    return "(none)";
  };
  EXPECT_EQ(coins(), "COINS 10500");
  m.Tap("BuyBTN");
  m.Wait();
  m.Tap("ConfirmBTN");
  m.Wait();
  ads.ready = true;
  m.Wait(1.0f);
  m.Tap("FreeCoinsBTN");
  m.Wait();
  ASSERT_TRUE(ads.Deliver(AdResult::Finished));
  m.Tap("GarageMainMenuBTN");
  m.Wait();
  ASSERT_EQ(m.Active(), "MainPanel");
  EXPECT_EQ(coins(), "COINS 1500");
  OptionsManager& options = m.Get<OptionsManager>();
  for (int i = 0; i < 3; ++i) options.ChangeLanguage(); // english -> chinese -> japanese -> german
  EXPECT_EQ(coins(), "MÜNZEN 1500");

  store.SetInt(keys::kCoinBalance, -40);
  e.LoadSceneNow(scenes::kMainMenu);
  m.Wait();
  EXPECT_EQ(coins(), "MÜNZEN 0");
  EXPECT_EQ(store.GetInt(keys::kCoinBalance), 0);
}

TEST(GarageScene, AScriptedFirstVisitLeavesTheBalanceAndKeysTheRulesGiveInARealSaveFile) {
  TempDir dir;
  const std::string path = dir.File("save.db");
  std::string paint;
  int32_t reward = 0;
  {
    Engine e(6);
    SqliteStore store(path, e.log);
    FakeAds ads;
    ads.ready = true;
    ServicesOf(e).SetStore(store);
    ServicesOf(e).SetAdverts(ads);
    ASSERT_TRUE(RegisterScenes(e));
    e.LoadSceneNow(scenes::kMainMenu);
    Menu m{e};
    m.Wait();
    m.PassWelcome();
    // buy car 0
    m.Tap("BuyBTN");
    m.Wait();
    m.Tap("ConfirmBTN");
    m.Wait();
    EXPECT_EQ(store.GetInt(keys::kCoinBalance), 500);
    // a watched advert pays for the second part
    m.Tap("FreeCoinsBTN");
    m.Wait(0.2f);
    ASSERT_TRUE(ads.Deliver(AdResult::Finished));
    EXPECT_EQ(store.GetInt(keys::kCoinBalance), 1500);
    // the main panel and back to the garage
    m.Tap("GarageMainMenuBTN");
    m.Wait();
    ASSERT_EQ(m.Active(), "MainPanel");
    m.Tap("GarageBTN");
    m.Wait();
    ASSERT_EQ(m.Active(), "GaragePanel");
    m.Tap("CustomizeBTN");
    m.Wait();
    ASSERT_EQ(m.Active(), "CustomizePanel");
    // paint: colour 1 of the palette
    m.Tap("CustomizeRightBTN");
    paint = Customize::ColorToHex(m.Get<CustomizeSelector>().previewColor);
    m.Tap("CustomizeBuyBTN");
    m.Wait();
    m.Tap("ConfirmBTN");
    m.Wait();
    ASSERT_EQ(m.Active(), "CustomizePanel");
    // wheels: style 1 steps on from the cursor at 0; car 0's built-in style decides the offer
    m.Tap("WheelTabBTN");
    m.Tap("CustomizeRightBTN");
    if (m.Get<CustomizeSelector>().ShowingFitted()) m.Tap("CustomizeRightBTN");
    int32_t wheel = m.Get<CustomizeSelector>().wheelIndex;
    m.Tap("CustomizeBuyBTN");
    m.Wait();
    m.Tap("ConfirmBTN");
    m.Wait();
    EXPECT_EQ(store.GetInt(keys::kCoinBalance), 500);
    EXPECT_EQ(store.GetInt("car_0_wheel_style"), wheel);
    m.Tap("CustomizeBackBTN");
    m.Wait();
    m.Tap("GarageMainMenuBTN");
    m.Wait();
    // an event, driven by the bot, then back to the menu
    std::vector<EventRunResult> runs = RunBotEvent(e, "TheOval_Event_1", 1, 21);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_TRUE(runs[0].ok) << runs[0].error;
    reward = runs[0].coins;
    e.LoadSceneNow(scenes::kMainMenu);
    m.Wait();
    EXPECT_EQ(m.Active(), "MainPanel");
    EXPECT_EQ(m.Get<PurchaseManager>().coinBalance, 500 + reward);
    store.Flush();
  }
  // The save file, read by a fresh store.
  Log log;
  SqliteStore again(path, log);
  EXPECT_EQ(again.GetInt(keys::kCoinBalance), 500 + reward);
  EXPECT_EQ(again.GetInt("car_0_purchased"), 1);
  EXPECT_EQ(again.GetInt(keys::kFirstCar), 1);
  EXPECT_EQ(again.GetInt(keys::kSelectedCar), 0);
  EXPECT_EQ(again.GetString("car_0_primary"), paint);
  EXPECT_EQ(again.GetInt(keys::kBoughtPaint), 1);
  EXPECT_EQ(again.GetInt(keys::kBoughtWheels), 1);
  EXPECT_FALSE(again.HasKey(keys::kBoughtHood));
  EXPECT_FALSE(again.HasKey(keys::kBoughtSpoiler));
  for (int i = 1; i < 16; ++i) EXPECT_FALSE(again.HasKey(keys::CarKey(i, keys::kPurchasedSuffix))) << i;
}

// An owned car 0 in bought paint and parts, as a returning player's save holds it.
void OwnedCarZero(MemoryStore& store) {
  store.SetInt(keys::kFirstCar, 1);
  store.SetInt("car_0_purchased", 1);
  store.SetInt(keys::kSelectedCar, 0);
  store.SetString("car_0_primary", "269EF2");
  store.SetInt("car_0_wheel_style", 2);
  store.SetInt("car_0_hood_style", 1);
  store.SetInt("car_0_spoiler_style", 3);
}

TEST(GarageScene, TheShowcasesPosedWheelsTurnAboutTheirOwnCentresAndStayOnTheCar) {
  Engine e(5);
  MemoryStore store(&e.log);
  ServicesOf(e).SetStore(store);
  OwnedCarZero(store);
  ASSERT_TRUE(RegisterScenes(e));
  e.LoadSceneNow(scenes::kMainMenu);
  Menu m{e};
  m.Wait(2.0f); // the front wheels turn about 60 degrees, the rear ones several turns
  GameObject* car = m.Get<MenuManager>().showcaseCar;
  ASSERT_NE(car, nullptr);
  ASSERT_TRUE(car->activeInHierarchy());
  int wheels = 0;
  for (Transform* base : car->transform().children()) {
    const std::string& n = base->gameObject().name;
    if (n.rfind("WheelBase_", 0) != 0) continue;
    ++wheels;
    Transform* mount = base->GetChild(0);
    ASSERT_NE(mount, nullptr) << n;
    ASSERT_EQ(mount->childCount(), 1) << n << ": one fitted wheel";
    const MeshRenderer* wheel = mount->GetChild(0)->gameObject().GetComponent<MeshRenderer>();
    ASSERT_NE(wheel, nullptr) << n;
    // A wheel that spins or steers off its centre would swing away from the car.
    EXPECT_LT(glm::length(wheel->worldBounds().center() - base->position()), 0.02f) << n;
    const bool front = n == "WheelBase_FL" || n == "WheelBase_FR";
    EXPECT_LT(Angle(base->localRotation, Euler(0, front ? MenuManager::kFrontWheelTurn : 0, 0)), 0.01f) << n;
  }
  EXPECT_EQ(wheels, 4);
}

TEST(GarageScene, EachModeTabSwingsTheCarToShowItsPart) {
  Engine e(5);
  MemoryStore store(&e.log);
  ServicesOf(e).SetStore(store);
  OwnedCarZero(store);
  ASSERT_TRUE(RegisterScenes(e));
  e.LoadSceneNow(scenes::kMainMenu);
  Menu m{e};
  m.Wait();
  m.Tap("GarageBTN");
  m.Wait();
  m.Tap("CustomizeBTN");
  m.Wait();
  ASSERT_EQ(m.Active(), "CustomizePanel");
  RotateCar& rotator = m.Get<RotateCar>();
  EXPECT_TRUE(rotator.doRotate) << "paint turns the car";
  struct {
    const char* tab;
    bool spins;
    float yaw;
  } tabs[] = {{"WheelTabBTN", false, 90}, {"SpoilerTabBTN", false, 0}, {"HoodTabBTN", false, 180}, {"PaintTabBTN", true, 0}};
  for (const auto& t : tabs) {
    m.Tap(t.tab);
    m.Wait(0.6f);
    EXPECT_EQ(rotator.doRotate, t.spins) << t.tab;
    if (!t.spins) {
      EXPECT_LT(Angle(rotator.transform().localRotation, Euler(0, t.yaw, 0)), 0.5f) << t.tab;
    }
  }
}

} // namespace
} // namespace cs

namespace cs {
namespace {

TEST(GarageScene, TheCaptionNamesTheCarOnTheStandAsThePickerSteps) {
  Engine e(5);
  MemoryStore store(&e.log);
  ServicesOf(e).SetStore(store);
  OwnedCarZero(store);
  ASSERT_TRUE(RegisterScenes(e));
  e.LoadSceneNow(scenes::kMainMenu);
  Menu m{e};
  m.Wait();
  m.Tap("GarageBTN");
  m.Wait();
  auto name = [&] { return e.Find("GarageCarNameText")->GetComponent<Text>()->text; };
  auto count = [&] { return e.Find("GarageCarCountText")->GetComponent<Text>()->text; };
  std::vector<CarData> list = LoadCarList(e.dataDir, e.log);
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(name(), list[0].name);
  EXPECT_EQ(count(), "1 / 16");
  m.Tap("GarageLeftBTN"); // wraps to the last car
  EXPECT_EQ(name(), list[15].name);
  EXPECT_EQ(count(), "16 / 16");
  m.Tap("GarageRightBTN");
  m.Tap("GarageRightBTN");
  EXPECT_EQ(name(), list[1].name);
  EXPECT_EQ(count(), "2 / 16");
}

} // namespace
} // namespace cs

namespace cs {
namespace {

// The screen rectangle of a UI object.
struct ScreenRect {
  float left, bottom, right, top;
};
ScreenRect RectOf(GameObject& o) {
  Vec2 c[4];
  o.GetComponent<RectTransform>()->GetScreenCorners(c);
  ScreenRect r{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const Vec2& p : c) r = {std::min(r.left, p.x), std::min(r.bottom, p.y), std::max(r.right, p.x), std::max(r.top, p.y)};
  return r;
}

TEST(GarageScene, TwoRemindersDueAtOnceStandOneAboveTheOtherAndOneStandsInTheMiddle) {
  struct Case {
    bool customization, vehicle;
  } cases[] = {{true, true}, {true, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.customization ? "customization " : "") + (c.vehicle ? "vehicle" : ""));
    Engine e(5);
    MemoryStore store(&e.log);
    ServicesOf(e).SetStore(store);
    OwnedCarZero(store);
    store.SetInt(keys::kCoinBalance, 12000);
    // A reminder is due when its count (stored + 1 on this load) reaches its target.
    store.SetInt("customizationReminderCount", c.customization ? 5 : 0);
    store.SetInt("customizationReminderTarget", c.customization ? 2 : 9);
    store.SetInt("vehicleReminderCount", c.vehicle ? 5 : 0);
    store.SetInt("vehicleReminderTarget", c.vehicle ? 2 : 9);
    ASSERT_TRUE(RegisterScenes(e));
    e.LoadSceneNow(scenes::kMainMenu);
    Menu m{e};
    m.Wait();
    GameObject* upper = e.Find("CustomizationReminderCard");
    GameObject* lower = e.Find("VehicleReminderCard");
    ASSERT_EQ(upper != nullptr, c.customization);
    ASSERT_EQ(lower != nullptr, c.vehicle);
    const float middle = e.screen.height * 0.5f;
    if (upper && lower) {
      EXPECT_GT(RectOf(*upper).bottom, RectOf(*lower).top) << "the cards do not overlap";
      EXPECT_FALSE(e.Find("VehicleReminderShade")) << "the screen dims once";
      EXPECT_TRUE(e.Find("CustomizationReminderShade"));
    } else {
      GameObject* card = upper ? upper : lower;
      const ScreenRect r = RectOf(*card);
      EXPECT_NEAR((r.bottom + r.top) * 0.5f, middle, 1.0f) << "a single card stands in the middle";
    }
    m.Tap(upper ? "CustomizationReminderDismissBTN" : "VehicleReminderDismissBTN");
    EXPECT_FALSE(e.Find("CustomizationReminderCard"));
    EXPECT_FALSE(e.Find("VehicleReminderCard"));
  }
}

// A player who left before buying a first car comes back to the welcome overlay: reminders
// due then wait until its pages are passed instead of stacking over it.
TEST(GarageScene, RemindersDueOnAFirstRunWaitForTheWelcomeOverlay) {
  Engine e(5);
  MemoryStore store(&e.log);
  ServicesOf(e).SetStore(store);
  store.SetInt("customizationReminderCount", 1);
  store.SetInt("customizationReminderTarget", 2);
  store.SetInt("vehicleReminderCount", 1);
  store.SetInt("vehicleReminderTarget", 2);
  ASSERT_TRUE(RegisterScenes(e));
  e.LoadSceneNow(scenes::kMainMenu);
  Menu m{e};
  m.Wait();
  ASSERT_TRUE(e.Find("WelcomeNextBTN"));
  EXPECT_FALSE(e.Find("CustomizationReminderCard"));
  EXPECT_FALSE(e.Find("VehicleReminderCard"));
  EXPECT_EQ(store.GetInt("customizationReminderCount"), 2) << "still due";
  m.PassWelcome();
  m.Wait();
  EXPECT_FALSE(e.Find("WelcomeNextBTN"));
  EXPECT_TRUE(e.Find("CustomizationReminderCard"));
  EXPECT_TRUE(e.Find("VehicleReminderCard"));
}

TEST(GarageScene, TheStandBuildsEachCarOnceWhenTheGarageFirstShowsIt) {
  Engine e(4);
  MemoryStore store(&e.log);
  ServicesOf(e).SetStore(store);
  ASSERT_TRUE(RegisterScenes(e));
  e.LoadSceneNow(scenes::kMainMenu);
  Menu m{e};
  m.Wait();
  m.PassWelcome();
  CarSelector& picker = m.Get<CarSelector>();
  ASSERT_GT(picker.carModels.size(), 3u);
  auto built = [&] {
    std::vector<size_t> out;
    for (size_t i = 0; i < picker.carModels.size(); ++i)
      if (picker.carModels[i]) out.push_back(i);
    return out;
  };
  EXPECT_EQ(built(), std::vector<size_t>{0}) << "only the shown car is built";
  GameObject* first = picker.carModels[0];
  m.Tap("GarageRightBTN");
  m.Tap("GarageRightBTN");
  m.Tap("GarageLeftBTN");
  m.Tap("GarageLeftBTN");
  EXPECT_EQ(built(), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(picker.carModels[0], first) << "a car shown again is the one built before";
  for (size_t i : built()) {
    GameObject& car = *picker.carModels[i];
    EXPECT_EQ(car.activeSelf(), i == 0) << i;
    EXPECT_EQ(car.transform().parent(), &e.Find("CarDisplay")->transform()) << i;
    EXPECT_NE(car.GetComponent<Customize>(), nullptr) << i;
    for (Rigidbody* rb : car.GetComponentsInChildren<Rigidbody>(true)) EXPECT_TRUE(rb->isKinematic()) << i;
  }
}

} // namespace
} // namespace cs
