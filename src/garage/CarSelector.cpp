/*
 * Runs the garage view around one shared index, the car on display. Awake loads it from the stored
 * selection, Step moves it while canCycle is set, and Select or ConfirmPurchase writes it back to
 * the store. Ownership and selection are read from the store each time they are needed, so the
 * buttons follow what was last saved. Buying takes two calls: Buy files the request and opens the
 * confirm panel, and ConfirmPurchase records the result.
 */
#include "garage/CarSelector.h"

#include "frontend/MenuManager.h"
#include "frontend/OptionsManager.h"
#include "garage/PurchaseManager.h"
#include "platform/IGameServices.h"
#include "platform/IHaptics.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {
void SetShown(GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
} // namespace

GameObject* CarSelector::Model(int32_t car) {
  if (car < 0 || car >= int32_t(carModels.size())) return nullptr;
  GameObject*& slot = carModels[size_t(car)];
  // slot is a reference into carModels, so the built car is kept there and later calls reuse it.
  if (!slot && buildModel) slot = &buildModel(car);
  return slot;
}

bool CarSelector::Owned(int32_t car) const {
  return ServicesOf(engine()).store().GetInt(keys::CarKey(car, keys::kPurchasedSuffix)) == 1;
}
bool CarSelector::IsSelected(int32_t car) const {
  return ServicesOf(engine()).store().GetInt(keys::kSelectedCar) == car;
}

void CarSelector::Awake() {
  IStore& store = ServicesOf(engine()).store();
  if (!store.HasKey(keys::kSelectedCar)) store.SetInt(keys::kSelectedCar, 0);
  index = store.GetInt(keys::kSelectedCar);
  if (index < 0 || index >= int32_t(carModels.size())) {
    if (!carModels.empty())
      engine().log.Warning("[garage] selectedCar " + std::to_string(index) + " is not in the car list; showing car 0");
    // Only the local index falls back to 0; the stored selection is left as it was.
    index = 0;
  }
  menuManager = engine().FindObjectOfType<MenuManager>();
  purchaseManager = engine().FindObjectOfType<PurchaseManager>();
  myAudio = GetComponent<AudioSource>();
  // The key is absent until ConfirmPurchase writes it, and that method also shows this object
  // again.
  if (!store.HasKey(keys::kFirstCar)) SetShown(mainMenuObj, false);
}

void CarSelector::OnEnable() { OptionsManager::OnFeedbackChanged.Subscribe(this, &CarSelector::ChangeFeedback); }
// The notification is static and holds a raw pointer to this component, so the pair must be
// removed before the component goes away.
void CarSelector::OnDisable() { OptionsManager::OnFeedbackChanged.Unsubscribe(this, &CarSelector::ChangeFeedback); }
// The notification carries no value, so the local copy is flipped rather than set.
void CarSelector::ChangeFeedback() { feedback = !feedback; }

void CarSelector::Start() {
  Services& s = ServicesOf(engine());
  // A second try for partners that Awake did not find.
  if (!menuManager) menuManager = engine().FindObjectOfType<MenuManager>();
  if (!purchaseManager) purchaseManager = engine().FindObjectOfType<PurchaseManager>();
  // An absent key leaves haptics on.
  if (s.store().HasKey(keys::kFeedback) && s.store().GetInt(keys::kFeedback) == 0) feedback = false;
  // The collector check runs over the fixed range 0..15, whatever the list holds.
  int owned = 0;
  for (int i = 0; i < kCollectorCars; ++i)
    if (s.store().HasKey(keys::CarKey(i, keys::kPurchasedSuffix)) && Owned(i)) ++owned;
  if (owned == kCollectorCars) s.gameServices().ReportProgress(s.gameServiceIds().achievement_the_collector, 100.0);
}

void CarSelector::EnableCycle() {
  canCycle = true;
  if (GameObject* car = Model(index)) car->SetActive(true);
  SetShown(tableBase, true);
  SetShown(tableTop, true);
  if (Owned(index)) {
    SetShown(customizeObj, true);
    return;
  }
  SetShown(buyObj, true);
  SetShown(driveObj, false);
  // Without a purchase manager the button cannot be pressed.
  if (buyBtn) buyBtn->interactable = purchaseManager && purchaseManager->coinBalance >= PurchaseManager::kCarPrice;
  SetShown(customizeObj, false);
}

void CarSelector::CycleLeft() { Step(-1); }
void CarSelector::CycleRight() { Step(1); }

void CarSelector::Step(int delta) {
  if (!canCycle || carModels.empty()) return;
  if (myAudio && cycleBeep) myAudio->PlayOneShot(cycleBeep);
  Pulse();
  const int32_t n = int32_t(carModels.size());
  // Reads the list directly, since Model would build a car just to hide it.
  if (carModels[size_t(index)]) carModels[size_t(index)]->SetActive(false);
  // The remainder of a negative number is negative in C++, hence the added n: with 16 cars, 0 - 1
  // gives -1, then 15; 15 + 1 gives 0.
  index = ((index + delta) % n + n) % n;
  if (GameObject* car = Model(index)) car->SetActive(true);
  bool affordable = purchaseManager && purchaseManager->coinBalance >= PurchaseManager::kCarPrice;
  // A selected car offers customizing, an owned but unselected one offers driving, and one not
  // owned offers buying only if the balance covers the price.
  if (Owned(index)) {
    bool selected = IsSelected(index);
    SetShown(driveObj, !selected);
    SetShown(buyObj, false);
    SetShown(customizeObj, selected);
  } else {
    SetShown(driveObj, false);
    SetShown(buyObj, affordable);
    if (buyBtn) buyBtn->interactable = affordable;
    SetShown(customizeObj, false);
  }
}

void CarSelector::DisableCycle() { canCycle = false; }

void CarSelector::DisableSelector() {
  canCycle = false;
  // Entries not built yet are null and are skipped by SetShown.
  for (GameObject* car : carModels) SetShown(car, false);
  // A car that was only browsed is forgotten: the view reopens on the stored selection.
  index = ServicesOf(engine()).store().GetInt(keys::kSelectedCar);
  if (index < 0 || index >= int32_t(carModels.size())) index = 0;
  for (GameObject* o : {buyObj, driveObj, customizeObj, tableBase, tableTop}) SetShown(o, false);
}

void CarSelector::Select() {
  SetShown(buyObj, false);
  SetShown(driveObj, false);
  SetShown(customizeObj, true);
  ServicesOf(engine()).store().SetInt(keys::kSelectedCar, index);
  if (myAudio && confirm) myAudio->PlayOneShot(confirm);
  Pulse();
}

// Stores nothing itself. ConfirmPurchase acts on index as it stands when called, so index must not
// move in between.
void CarSelector::Buy() {
  if (priceText) priceText->text = std::to_string(PurchaseManager::kCarPrice);
  if (purchaseManager) purchaseManager->RequestPurchase(PurchaseManager::PurchaseType::Car);
  if (menuManager) menuManager->ConfirmMenu();
  Pulse();
}

// Marks the car at index as owned and selects it in the same step; coins are not touched here.
void CarSelector::ConfirmPurchase() {
  IStore& store = ServicesOf(engine()).store();
  store.SetInt(keys::CarKey(index, keys::kPurchasedSuffix), 1);
  store.SetInt(keys::kSelectedCar, index);
  SetShown(buyObj, false);
  SetShown(driveObj, false);
  SetShown(customizeObj, true);
  if (mainMenuObj && !mainMenuObj->activeSelf()) mainMenuObj->SetActive(true);
  store.SetInt(keys::kFirstCar, 1);
  Pulse();
}

void CarSelector::Pulse() {
  if (feedback) ServicesOf(engine()).haptics().Selection();
}

} // namespace cs
