#pragma once
// The menu's coin wallet: the live balance and its label, the purchase waiting on the confirm
// panel (a car for 10000, a part or paint for 500), the free-coins advert (1000 when watched
// to the end) and the two reminders that nudge towards customizing (from 500 coins) and
// towards another car (from 10000) every few menu loads.
//
//   Start           balance (10500 on a fresh install), partners, reminder counts, haptics
//   Update          the free-coins offer, then the two reminders
//   RequestPurchase what a buy control does before it opens the confirm panel
//   ConfirmPurchase acts once per waiting purchase, and only when the balance covers it
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "platform/TextTable.h"

namespace cs {

class MenuManager;
class CustomizeSelector;
class CarSelector;
class LocalizeText;
enum class AdResult;

class PurchaseManager : public Component {
public:
  enum class PurchaseType { Car = 0, Customization = 1 };

  PurchaseType purchaseType = PurchaseType::Car;
  MenuManager* menuManager = nullptr;
  CustomizeSelector* customizeSelector = nullptr;
  CarSelector* carSelector = nullptr;
  int32_t coinBalance = 0;
  Text* coinBalanceText = nullptr;
  GameObject* freeCoinsBTN = nullptr; // opened and closed by the UI motion package
  bool buttonActive = false;
  int32_t customizationReminderCount = 0, customizationReminderTarget = 0;
  int32_t vehicleReminderCount = 0, vehicleReminderTarget = 0;
  GameObject* customizationReminderPanel = nullptr;
  GameObject* vehicleReminderPanel = nullptr;
  bool feedback = true;
  // A purchase is waiting on the confirm panel: set by RequestPurchase, used up by the first
  // confirmation (or a cancel), so a second tap on a closing panel spends nothing.
  bool purchaseWaiting = false;
  // Further labels that show the balance (the garage's, the customization screen's).
  std::vector<Text*> moreBalanceTexts;
  // Captions that show the balance inside a text of every language ("COINS {coins}", the
  // main panel's): their seven texts are filled again whenever the balance is shown.
  struct BalanceCaption {
    LocalizeText* label = nullptr;
    std::array<std::string, kLanguageCount> patterns; // per language, with a "{coins}" slot
  };
  std::vector<BalanceCaption> balanceCaptions;

  static constexpr int32_t kStartBalance = 10500;
  static constexpr int32_t kCarPrice = 10000;
  static constexpr int32_t kCustomizationPrice = 500;
  static constexpr int32_t kAdvertReward = 1000;
  static constexpr int32_t kCustomizationReminderFloor = 500;
  static constexpr int32_t kVehicleReminderFloor = 10000;
  static constexpr int32_t kFirstTargetMin = 2, kFirstTargetMax = 3;
  static constexpr int32_t kLaterTargetMin = 5, kLaterTargetMax = 9;

  static int32_t PriceOf(PurchaseType t) { return t == PurchaseType::Car ? kCarPrice : kCustomizationPrice; }

  void RequestPurchase(PurchaseType type);
  void ConfirmPurchase();
  void CancelPurchase();
  void FreeCoins();
  void OnAdvertResult(AdResult result);
  void DismissReminder();
  void ChangeFeedback();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

private:
  void ShowBalance();
  void SaveBalance();
  void Pulse();
  void LoadReminder(std::string_view countKey, std::string_view targetKey, int32_t& count, int32_t& target);
  void CheckReminder(int32_t& count, int32_t& target, int32_t floor, GameObject* panel, std::string_view countKey,
                     std::string_view targetKey);
};

} // namespace cs
