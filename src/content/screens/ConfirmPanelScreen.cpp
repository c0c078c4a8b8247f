// "ConfirmPanel": a coin price to confirm, over the garage or the customization screen. The
// price label is the car picker's and the customization screen's; confirm and cancel go to
// the wallet, which returns to the screen the purchase came from.
#include "content/GarageDisplay.h"
#include "content/screens/MenuScreens.h"
#include "frontend/MenuManager.h"
#include "garage/CarSelector.h"
#include "garage/CustomizeSelector.h"
#include "garage/PurchaseManager.h"

namespace cs {

using namespace theme;

void BuildConfirmPanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, GarageParts& garage) {
  Engine& e = kit.e;
  GameObject& root = AddPanelRoot(kit, canvas, "ConfirmPanel");
  Transform& rt = root.transform();
  AddCover(e, rt, "ConfirmShade", kShade);
  GameObject& card = AddPanel(e, rt, "ConfirmCard", {0, 0}, {900, 520});
  Transform& ct = card.transform();
  kit.Caption(ct, "ConfirmTitle", "confirm.title", {0, 170}, {860, 100}, {60, kText, true});
  Text& price = AddCaption(e, ct, "PriceText", "", {0, 40}, {840, 100}, {64, kCoins, true});
  Button& confirm = kit.AddButton(ct, "ConfirmBTN", "confirm.confirm", {-200, -150}, {340, 120}, ButtonRole::Primary, 44);
  Button& cancel = kit.AddButton(ct, "CancelBTN", "confirm.cancel", {200, -150}, {340, 120}, ButtonRole::Secondary, 44);
  cancel.isCancel = true;
  Bind(confirm, garage.wallet, &PurchaseManager::ConfirmPurchase);
  Bind(cancel, garage.wallet, &PurchaseManager::CancelPurchase);
  garage.wallet.moreBalanceTexts.push_back(&AddCoinBalance(kit, rt, "ConfirmCoins"));
  garage.picker.priceText = &price;
  garage.customize.confirmPriceText = &price;

  menu.confirmPanel = &root;
  menu.confirmMotions = {&AddFadeMotion(root, 0.2f, 0.25f), &AddPopMotion(card, 0.3f, 0.2f)};
}

} // namespace cs
