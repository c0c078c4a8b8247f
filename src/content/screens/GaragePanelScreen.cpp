// "GaragePanel": the car picker's screen. The car stands on the display table right of the
// middle, between the two arrows; below it the drive / buy (with its price) / customize
// controls, the coin balance and the free-coins button at the top right, the way back to the
// main panel at the bottom left (hidden until a first car is bought).
#include "content/GarageDisplay.h"
#include "content/screens/MenuScreens.h"
#include "frontend/MenuManager.h"
#include "garage/CarNameLabel.h"
#include "garage/CarSelector.h"
#include "garage/CustomizeSelector.h"
#include "garage/PurchaseManager.h"

namespace cs {

using namespace theme;

Text& AddCoinBalance(const MenuKit& kit, Transform& parent, const std::string& name) {
  Engine& e = kit.e;
  GameObject& box = AddUiObject(e, parent, name);
  // Wide enough for the largest balance there is (2147483647) on one line.
  PlaceRect(box, {1, 1}, {-330, -70}, {600, 80});
  Transform& bt = box.transform();
  kit.Caption(bt, name + "Label", "garage.coins", {-180, 0}, {240, 70}, {34, kMutedText, true, TextAnchor::MiddleRight});
  return AddCaption(e, bt, name + "Text", "", {130, 0}, {340, 70}, {46, kCoins, true, TextAnchor::MiddleLeft});
}

void BuildGaragePanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, GarageParts& garage) {
  Engine& e = kit.e;
  CarSelector& picker = garage.picker;
  PurchaseManager& wallet = garage.wallet;
  GameObject& root = AddPanelRoot(kit, canvas, "GaragePanel");
  Transform& rt = root.transform();
  GameObject& header = AddUiObject(e, rt, "GarageHeader");
  PlaceRect(header, {0, 1}, {610, -110}, {1100, 140});
  kit.Caption(header.transform(), "GarageTitle", "garage.title", {0, 0}, {1100, 140},
              {96, kText, true, TextAnchor::MiddleLeft});
  GameObject& content = AddUiObject(e, rt, "GarageContent");
  StretchRect(content);
  Transform& ct = content.transform();

  // Which car stands on the display, under the title.
  GameObject& nameBox = AddUiObject(e, ct, "GarageCarName");
  PlaceRect(nameBox, {0, 1}, {610, -240}, {1100, 150});
  CarNameLabel& carName = nameBox.AddComponent<CarNameLabel>();
  carName.carSelector = &picker;
  carName.carNames = garage.carNames;
  carName.nameText = &AddCaption(e, nameBox.transform(), "GarageCarNameText", "", {0, 25}, {1100, 80},
                                 {60, kText, true, TextAnchor::MiddleLeft});
  carName.countText = &AddCaption(e, nameBox.transform(), "GarageCarCountText", "", {0, -45}, {1100, 60},
                                  {36, kMutedText, true, TextAnchor::MiddleLeft});

  wallet.coinBalanceText = &AddCoinBalance(kit, ct, "GarageCoins");
  Button& free = kit.AddButton(ct, "FreeCoinsBTN", "garage.freeCoins", {0, 0}, {400, 100}, ButtonRole::Reward, 36);
  PlaceRect(free.gameObject(), {1, 1}, {-250, -180}, {400, 100});
  Bind(free, wallet, &PurchaseManager::FreeCoins);
  wallet.freeCoinsBTN = &free.gameObject();
  AddPopMotion(free.gameObject(), 0.35f, 0.25f);
  free.gameObject().SetActive(false); // opened when an advert is ready

  StandArrows arrows = AddStandArrows(e, ct, "Garage");
  Bind(arrows.left, picker, &CarSelector::CycleLeft);
  Bind(arrows.right, picker, &CarSelector::CycleRight);

  GameObject& controls = AddUiObject(e, ct, "GarageControls");
  PlaceRect(controls, {0.5f, 0}, {440, 130}, {900, 140});
  Transform& kt = controls.transform();
  Button& drive = kit.AddButton(kt, "DriveBTN", "garage.drive", {0, 0}, {420, 120}, ButtonRole::Primary, 48);
  Bind(drive, picker, &CarSelector::Select);
  GameObject& buyObj = AddUiObject(e, kt, "GarageBuy");
  PlaceRect(buyObj, {0.5f, 0.5f}, {0, 0}, {860, 130});
  Button& buy = kit.AddButton(buyObj.transform(), "BuyBTN", "garage.buy", {-170, 0}, {380, 120}, ButtonRole::Primary, 48);
  AddCaption(e, buyObj.transform(), "GaragePriceText", std::to_string(PurchaseManager::kCarPrice), {200, 0}, {320, 100},
             {56, kCoins, true, TextAnchor::MiddleLeft});
  Bind(buy, picker, &CarSelector::Buy);
  Button& customize =
      kit.AddButton(kt, "CustomizeBTN", "garage.customize", {0, 0}, {460, 120}, ButtonRole::Secondary, 44);
  MenuManager* m = &menu;
  CarSelector* p = &picker;
  CustomizeSelector* s = &garage.customize;
  // The screen opens on the garage's car, and only when the panel change is accepted.
  customize.AddListener([m, p, s] {
    if (!m->canCycle) return;
    m->CustomizeMenu();
    p->DisableCycle();
    s->StartCustomize();
  });
  for (GameObject* o : {&drive.gameObject(), &buyObj, &customize.gameObject()}) o->SetActive(false);

  Button& back = kit.AddButton(rt, "GarageMainMenuBTN", "menu.mainMenu", {0, 0}, {420, 110}, ButtonRole::Secondary, 40);
  back.isCancel = true;
  PlaceRect(back.gameObject(), {0, 0}, {270, 110}, {420, 110});
  back.AddListener([m, p] {
    if (!m->canCycle) return;
    m->MainMenu();
    p->DisableSelector();
  });
  // The main panel's garage button opens the picker with the panel.
  Transform* mainPanel = canvas.Find("MainPanel");
  Transform* mainButtons = mainPanel ? mainPanel->Find("MainButtons") : nullptr;
  if (Transform* g = mainButtons ? mainButtons->Find("GarageBTN") : nullptr)
    if (Button* b = g->gameObject().GetComponent<Button>()) {
      b->onClick.clear();
      b->AddListener([m, p] {
        if (!m->canCycle) return;
        m->GarageMenu();
        p->EnableCycle();
      });
    }

  picker.driveObj = &drive.gameObject();
  picker.buyObj = &buyObj;
  picker.buyBtn = &buy;
  picker.customizeObj = &customize.gameObject();
  picker.mainMenuObj = &back.gameObject();
  menu.garagePanel = &root;
  menu.garageMotions = {&AddFadeMotion(root, 0.25f, 0.3f), &AddSlideMotion(header, {0, 200}, 0.35f, 0.25f)};
}

} // namespace cs
