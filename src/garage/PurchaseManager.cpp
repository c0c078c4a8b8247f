#include "garage/PurchaseManager.h"

#include <limits>

#include "events/Scoring.h"
#include "frontend/LocalizeText.h"
#include "frontend/MenuManager.h"
#include "frontend/OptionsManager.h"
#include "garage/CarSelector.h"
#include "garage/CustomizeSelector.h"
#include "platform/IHaptics.h"
#include "platform/IRewardedAds.h"
#include "platform/IStore.h"
#include "platform/IUiMotion.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {
void SetShown(GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
} // namespace

void PurchaseManager::Awake() {
  // 1.1 the balance (10500 on a fresh install)
  IStore& store = ServicesOf(engine()).store();
  if (store.HasKey(keys::kCoinBalance)) {
    coinBalance = store.GetInt(keys::kCoinBalance);
    // Spending is never let below zero, so a negative balance was not written by the game.
    if (coinBalance < 0) {
      engine().log.Warning("[garage] the saved balance " + std::to_string(coinBalance) +
                           " is below zero; it reads as 0");
      coinBalance = 0;
      store.SetInt(keys::kCoinBalance, 0);
    }
  } else {
    coinBalance = kStartBalance;
    store.SetInt(keys::kCoinBalance, kStartBalance);
  }
  ShowBalance();
  // 1.2 partners
  Engine& e = engine();
  customizeSelector = e.FindObjectOfType<CustomizeSelector>();
  carSelector = e.FindObjectOfType<CarSelector>();
  menuManager = e.FindObjectOfType<MenuManager>();
  // 1.3 reminders
  LoadReminder(keys::kCustomizationReminderCount, keys::kCustomizationReminderTarget, customizationReminderCount,
               customizationReminderTarget);
  LoadReminder(keys::kVehicleReminderCount, keys::kVehicleReminderTarget, vehicleReminderCount, vehicleReminderTarget);
  // 1.4 haptics
  if (store.HasKey(keys::kFeedback) && store.GetInt(keys::kFeedback) == 0) feedback = false;
}

void PurchaseManager::Start() {
  // Partners built after the wallet in the same scene are found now.
  Engine& e = engine();
  if (!customizeSelector) customizeSelector = e.FindObjectOfType<CustomizeSelector>();
  if (!carSelector) carSelector = e.FindObjectOfType<CarSelector>();
  if (!menuManager) menuManager = e.FindObjectOfType<MenuManager>();
}

void PurchaseManager::OnEnable() { OptionsManager::OnFeedbackChanged.Subscribe(this, &PurchaseManager::ChangeFeedback); }
void PurchaseManager::OnDisable() {
  OptionsManager::OnFeedbackChanged.Unsubscribe(this, &PurchaseManager::ChangeFeedback);
}
void PurchaseManager::ChangeFeedback() { feedback = !feedback; }

void PurchaseManager::LoadReminder(std::string_view countKey, std::string_view targetKey, int32_t& count,
                                   int32_t& target) {
  IStore& store = ServicesOf(engine()).store();
  count = 0;
  if (store.HasKey(countKey)) {
    int32_t stored = store.GetInt(countKey);
    if (stored < 0) {
      engine().log.Warning("[garage] the saved " + std::string(countKey) + " " + std::to_string(stored) +
                           " is below zero; counting starts again from 0");
      stored = -1;
    }
    count = stored == std::numeric_limits<int32_t>::max() ? stored : stored + 1;
  }
  bool fresh = !store.HasKey(targetKey);
  if (!fresh) {
    target = store.GetInt(targetKey);
    // The game only ever draws targets from 2 to 9: any other was not written by it, and the
    // count beside it means nothing either, so this reminder starts as on a fresh install.
    if (target < kFirstTargetMin || target > kLaterTargetMax) {
      engine().log.Warning("[garage] the saved " + std::string(targetKey) + " " + std::to_string(target) +
                           " is not from " + std::to_string(kFirstTargetMin) + " to " +
                           std::to_string(kLaterTargetMax) + "; the reminder counts again from 0");
      fresh = true;
      count = 0;
    }
  }
  store.SetInt(countKey, count);
  if (fresh) {
    target = engine().random.Range(kFirstTargetMin, kFirstTargetMax + 1);
    store.SetInt(targetKey, target);
  }
}

void PurchaseManager::CheckReminder(int32_t& count, int32_t& target, int32_t floor, GameObject* panel,
                                    std::string_view countKey, std::string_view targetKey) {
  if (count < target || coinBalance < floor) return;
  IStore& store = ServicesOf(engine()).store();
  SetShown(panel, true);
  count = 0;
  store.SetInt(countKey, 0);
  target = engine().random.Range(kLaterTargetMin, kLaterTargetMax + 1);
  store.SetInt(targetKey, target);
}

void PurchaseManager::Update() {
  Services& s = ServicesOf(engine());
  // 2.1 the free-coins offer, once per menu visit
  if (!buttonActive && s.adverts().IsReady(kRewardedPlacement)) {
    if (freeCoinsBTN) {
      freeCoinsBTN->SetActive(true);
      s.uiMotion().MotionOf(*freeCoinsBTN).Open();
    }
    buttonActive = true;
  }
  // A first run opens on the welcome overlay: a reminder waits until it has been paged
  // through rather than stacking over it (it then shows in the same visit, as a reminder held
  // back by the balance does).
  if (menuManager && menuManager->welcomeMotion && menuManager->welcomeMotion->State() != UiMotionState::Closed)
    return;
  // 2.2, 2.3
  CheckReminder(customizationReminderCount, customizationReminderTarget, kCustomizationReminderFloor,
                customizationReminderPanel, keys::kCustomizationReminderCount, keys::kCustomizationReminderTarget);
  CheckReminder(vehicleReminderCount, vehicleReminderTarget, kVehicleReminderFloor, vehicleReminderPanel,
                keys::kVehicleReminderCount, keys::kVehicleReminderTarget);
}

void PurchaseManager::RequestPurchase(PurchaseType type) {
  purchaseType = type;
  purchaseWaiting = true;
}

void PurchaseManager::ConfirmPurchase() {
  // The confirm button stays pressable while its panel closes: only the first confirmation
  // of a waiting purchase acts, and only when the balance covers it.
  int32_t price = PriceOf(purchaseType);
  if (!purchaseWaiting) {
    engine().log.Info("[garage] no purchase is waiting; the confirmation is ignored");
    return;
  }
  if (coinBalance < price) {
    engine().log.Info("[garage] " + std::to_string(coinBalance) + " coins do not cover " + std::to_string(price) +
                      "; the confirmation is ignored");
    return;
  }
  purchaseWaiting = false;
  coinBalance -= price;
  SaveBalance();
  if (purchaseType == PurchaseType::Car) {
    if (carSelector) carSelector->ConfirmPurchase();
    if (menuManager) {
      menuManager->madePurchase = true;
      menuManager->GarageMenu();
    }
  } else {
    if (customizeSelector) customizeSelector->ConfirmPurchase();
    if (menuManager) {
      menuManager->madePurchase = true;
      menuManager->CustomizeMenu();
    }
  }
  Pulse();
}

void PurchaseManager::CancelPurchase() {
  purchaseWaiting = false;
  if (menuManager) {
    if (purchaseType == PurchaseType::Car) menuManager->GarageMenu();
    else menuManager->CustomizeMenu();
  }
  Pulse();
}

void PurchaseManager::FreeCoins() {
  Pulse();
  Services& s = ServicesOf(engine());
  // The result comes in a later frame; the wallet may be gone by then (a scene change).
  std::weak_ptr<const char> alive = Life();
  s.adverts().Show(kRewardedPlacement, [this, alive](AdResult r) {
    if (!alive.expired()) OnAdvertResult(r);
  });
  if (freeCoinsBTN) s.uiMotion().MotionOf(*freeCoinsBTN).Close();
}

void PurchaseManager::OnAdvertResult(AdResult result) {
  if (result != AdResult::Finished) return;
  coinBalance = AddCoins(coinBalance, kAdvertReward);
  SaveBalance();
}

void PurchaseManager::DismissReminder() {
  if (customizationReminderPanel && customizationReminderPanel->activeSelf()) customizationReminderPanel->SetActive(false);
  if (vehicleReminderPanel && vehicleReminderPanel->activeSelf()) vehicleReminderPanel->SetActive(false);
}

void PurchaseManager::SaveBalance() {
  ServicesOf(engine()).store().SetInt(keys::kCoinBalance, coinBalance);
  ShowBalance();
}

void PurchaseManager::ShowBalance() {
  const std::string digits = std::to_string(coinBalance);
  if (coinBalanceText) coinBalanceText->text = digits;
  for (Text* t : moreBalanceTexts)
    if (t) t->text = digits;
  if (balanceCaptions.empty()) return;
  const std::string language = ServicesOf(engine()).store().GetString(keys::kLanguage);
  for (const BalanceCaption& c : balanceCaptions) {
    if (!c.label) continue;
    std::string* fields[kLanguageCount] = {&c.label->english, &c.label->chinese, &c.label->japanese, &c.label->german,
                                           &c.label->korean,  &c.label->french,  &c.label->spanish};
    for (size_t i = 0; i < kLanguageCount; ++i) *fields[i] = FillText(c.patterns[i], {{"coins", digits}});
    // An unknown stored language shows English, as the table does.
    const std::string* shown = c.label->TextFor(language);
    if (Text* t = c.label->GetComponent<Text>()) t->text = shown ? *shown : c.label->english;
  }
}

void PurchaseManager::Pulse() {
  if (feedback) ServicesOf(engine()).haptics().Selection();
}

} // namespace cs
