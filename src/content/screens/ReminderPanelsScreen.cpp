// The wallet's two reminders: cards over the menu that nudge towards customizing and towards
// another car, each with its dismiss control. The wallet shows and hides them whole.
#include "content/GarageDisplay.h"
#include "content/screens/MenuScreens.h"
#include "garage/PurchaseManager.h"

namespace cs {

using namespace theme;

namespace {

GameObject& AddReminder(const MenuKit& kit, Transform& canvas, PurchaseManager& wallet, const std::string& name,
                        const char* title, const char* body) {
  Engine& e = kit.e;
  GameObject& root = AddUiObject(e, canvas, name);
  StretchRect(root);
  AddCover(e, root.transform(), name + "Shade", kShade);
  GameObject& card = AddPanel(e, root.transform(), name + "Card", {0, 0}, {1100, 560});
  Transform& ct = card.transform();
  kit.Caption(ct, name + "Title", title, {0, 180}, {1040, 100}, {42, kText, true});
  kit.Caption(ct, name + "Body", body, {0, 20}, {900, 200}, kBody);
  Button& ok = kit.AddButton(ct, name + "DismissBTN", "reminder.dismiss", {0, -180}, {340, 110}, ButtonRole::Primary, 44);
  Bind(ok, wallet, &PurchaseManager::DismissReminder);
  root.SetActive(false);
  return root;
}

} // namespace

void BuildReminderPanels(const MenuKit& kit, Transform& canvas, GarageParts& garage) {
  PurchaseManager& w = garage.wallet;
  w.customizationReminderPanel =
      &AddReminder(kit, canvas, w, "CustomizationReminder", "reminder.customizeTitle", "reminder.customizeBody");
  w.vehicleReminderPanel = &AddReminder(kit, canvas, w, "VehicleReminder", "reminder.vehicleTitle", "reminder.vehicleBody");
}

} // namespace cs
