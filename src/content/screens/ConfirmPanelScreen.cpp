// "ConfirmPanel": a coin price to confirm. The coin wallet fills "PriceText" and binds
// "ConfirmBTN" to its confirmation; cancelling returns to the garage until it does.
#include "content/screens/MenuScreens.h"
#include "frontend/MenuManager.h"

namespace cs {

using namespace theme;

void BuildConfirmPanel(const MenuKit& kit, Transform& canvas, MenuManager& menu) {
  Engine& e = kit.e;
  GameObject& root = AddPanelRoot(kit, canvas, "ConfirmPanel");
  Transform& rt = root.transform();
  AddCover(e, rt, "ConfirmShade", kShade);
  GameObject& card = AddPanel(e, rt, "ConfirmCard", {0, 0}, {900, 520});
  Transform& ct = card.transform();
  kit.Caption(ct, "ConfirmTitle", "confirm.title", {0, 170}, {860, 100}, {60, kText, true});
  AddCaption(e, ct, "PriceText", "", {0, 40}, {840, 100}, {64, kCoins, true});
  kit.AddButton(ct, "ConfirmBTN", "confirm.confirm", {-200, -150}, {340, 120}, ButtonRole::Primary, 44);
  Button& cancel = kit.AddButton(ct, "CancelBTN", "confirm.cancel", {200, -150}, {340, 120}, ButtonRole::Secondary, 44);
  Bind(cancel, menu, &MenuManager::GarageMenu);

  menu.confirmPanel = &root;
  menu.confirmMotions = {&AddFadeMotion(root, 0.2f, 0.25f), &AddPopMotion(card, 0.3f, 0.2f)};
}

} // namespace cs
