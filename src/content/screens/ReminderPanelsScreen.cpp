// The wallet's two reminders: cards over the menu that nudge towards customizing and towards
// another car, each with its dismiss control. The wallet shows and hides them whole.
#include "content/GarageDisplay.h"
#include "content/screens/MenuScreens.h"
#include "garage/PurchaseManager.h"
#include "garage/ReminderStack.h"

namespace cs {

using namespace theme;

namespace {

struct Reminder {
  GameObject& root;
  GameObject& shade;
  GameObject& card;
};

// Low enough that two fit one above the other (ReminderStack).
Reminder AddReminder(const MenuKit& kit, Transform& canvas, PurchaseManager& wallet, const std::string& name,
                     const char* title, const char* body) {
  Engine& e = kit.e;
  GameObject& root = AddUiObject(e, canvas, name);
  StretchRect(root);
  GameObject& shade = AddCover(e, root.transform(), name + "Shade", kShade);
  GameObject& card = AddPanel(e, root.transform(), name + "Card", {0, 0}, {1100, 460});
  Transform& ct = card.transform();
  kit.Caption(ct, name + "Title", title, {0, 160}, {1040, 100}, {42, kText, true});
  kit.Caption(ct, name + "Body", body, {0, 15}, {900, 180}, kBody);
  Button& ok = kit.AddButton(ct, name + "DismissBTN", "reminder.dismiss", {0, -150}, {340, 110}, ButtonRole::Primary, 44);
  Bind(ok, wallet, &PurchaseManager::DismissReminder);
  root.SetActive(false);
  return {root, shade, card};
}

} // namespace

void BuildReminderPanels(const MenuKit& kit, Transform& canvas, GarageParts& garage) {
  PurchaseManager& w = garage.wallet;
  Reminder customize = AddReminder(kit, canvas, w, "CustomizationReminder", "reminder.customizeTitle", "reminder.customizeBody");
  Reminder vehicle = AddReminder(kit, canvas, w, "VehicleReminder", "reminder.vehicleTitle", "reminder.vehicleBody");
  w.customizationReminderPanel = &customize.root;
  w.vehicleReminderPanel = &vehicle.root;
  ReminderStack& stack = AddUiObject(kit.e, canvas, "ReminderStack").AddComponent<ReminderStack>();
  stack.upperPanel = &customize.root;
  stack.lowerPanel = &vehicle.root;
  stack.upperCard = &customize.card;
  stack.lowerCard = &vehicle.card;
  stack.lowerShade = &vehicle.shade;
}

} // namespace cs
