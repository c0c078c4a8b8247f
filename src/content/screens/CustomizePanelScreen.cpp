// "CustomizePanel": the customization screen for the garage's car. Four mode tabs along the
// left (the current one underlined by its highlight), the arrows either side of the car, the
// buy control with its price below it, the coin balance at the top right, and the way back
// to the garage.
#include "content/GarageDisplay.h"
#include "content/screens/MenuScreens.h"
#include "frontend/MenuManager.h"
#include "garage/CarNameLabel.h"
#include "garage/CarSelector.h"
#include "garage/CustomizeSelector.h"
#include "garage/PurchaseManager.h"

namespace cs {

using namespace theme;

void BuildCustomizePanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, GarageParts& garage) {
  Engine& e = kit.e;
  CustomizeSelector& screen = garage.customize;
  GameObject& root = AddPanelRoot(kit, canvas, "CustomizePanel");
  Transform& rt = root.transform();
  GameObject& header = AddUiObject(e, rt, "CustomizeHeader");
  PlaceRect(header, {0, 1}, {610, -110}, {1100, 140});
  kit.Caption(header.transform(), "CustomizeTitle", "customize.title", {0, 0}, {1100, 140},
              {96, kText, true, TextAnchor::MiddleLeft});
  GameObject& content = AddUiObject(e, rt, "CustomizeContent");
  StretchRect(content);
  Transform& ct = content.transform();
  garage.wallet.moreBalanceTexts.push_back(&AddCoinBalance(kit, ct, "CustomizeCoins"));

  // The car being customized, under the title, as the garage names it.
  GameObject& nameBox = AddUiObject(e, ct, "CustomizeCarName");
  PlaceRect(nameBox, {0, 1}, {610, -210}, {1100, 80});
  CarNameLabel& carName = nameBox.AddComponent<CarNameLabel>();
  carName.carSelector = &garage.picker;
  carName.carNames = garage.carNames;
  carName.nameText = &AddCaption(e, nameBox.transform(), "CustomizeCarNameText", "", {0, 0}, {1100, 80},
                                 {60, kText, true, TextAnchor::MiddleLeft});

  GameObject& tabs = AddUiObject(e, ct, "CustomizeTabs");
  PlaceRect(tabs, {0, 0.5f}, {250, -40}, {420, 560});
  struct Tab {
    const char* name;
    const char* id;
    void (CustomizeSelector::*mode)();
    Image** highlight;
  } list[] = {{"PaintTabBTN", "customize.paint", &CustomizeSelector::PaintMode, &screen.paintHighlight},
              {"WheelTabBTN", "customize.wheels", &CustomizeSelector::WheelMode, &screen.wheelHighlight},
              {"SpoilerTabBTN", "customize.spoiler", &CustomizeSelector::SpoilerMode, &screen.spoilerHighlight},
              {"HoodTabBTN", "customize.hood", &CustomizeSelector::HoodMode, &screen.hoodHighlight}};
  float y = 210;
  for (const Tab& t : list) {
    Button& b = kit.AddButton(tabs.transform(), t.name, t.id, {0, y}, {380, 110}, ButtonRole::Choice, 40);
    // A tab also swings the car to show its part: on a turning car a player choosing a
    // spoiler would otherwise wait for the rear to come round.
    b.AddListener([target = Ref<CustomizeSelector>(&screen), mode = t.mode] {
      if (CustomizeSelector* s = target.get()) {
        (s->*mode)();
        s->ShowModeView();
      }
    });
    Image& hi = AddPicture(e, b.transform(), std::string(t.name) + "Highlight", nullptr, {0, -50}, {340, 10}, kCoins);
    hi.gameObject().SetActive(false);
    *t.highlight = &hi;
    y -= 140;
  }

  StandArrows arrows = AddStandArrows(e, ct, "Customize");
  Bind(arrows.left, screen, &CustomizeSelector::CycleLeft);
  Bind(arrows.right, screen, &CustomizeSelector::CycleRight);

  GameObject& buyRow = AddUiObject(e, ct, "CustomizeBuy");
  PlaceRect(buyRow, {0.5f, 0}, {440, 130}, {860, 140});
  Button& buy = kit.AddButton(buyRow.transform(), "CustomizeBuyBTN", "customize.buy", {-170, 0}, {380, 120},
                              ButtonRole::Primary, 48);
  Bind(buy, screen, &CustomizeSelector::Select);
  Text& price = AddCaption(e, buyRow.transform(), "CustomizePriceText", "", {200, 0}, {320, 100},
                           {56, kCoins, true, TextAnchor::MiddleLeft});
  buy.gameObject().SetActive(false);
  price.gameObject().SetActive(false);
  screen.buyImg = buy.GetComponent<Image>();
  screen.buyButton = &buy;
  screen.priceText = &price;

  Button& back = kit.AddButton(rt, "CustomizeBackBTN", "menu.back", {0, 0}, {360, 110}, ButtonRole::Secondary, 40);
  back.isCancel = true;
  PlaceRect(back.gameObject(), {0, 0}, {240, 110}, {360, 110});
  MenuManager* m = &menu;
  CarSelector* p = &garage.picker;
  CustomizeSelector* s = &screen;
  back.AddListener([m, p, s] {
    if (!m->canCycle) return;
    s->StopCustomize();
    m->GarageMenu();
    p->EnableCycle();
  });

  menu.customizePanel = &root;
  menu.customizeMotions = {&AddFadeMotion(root, 0.25f, 0.3f), &AddSlideMotion(header, {0, 200}, 0.35f, 0.25f)};
}

} // namespace cs
