// "GaragePanel": where the car picker lives. Until the garage's own controls are added under
// "GarageContent", the panel offers its title and the way back to the main panel.
#include "content/screens/MenuScreens.h"
#include "frontend/MenuManager.h"

namespace cs {

using namespace theme;

void BuildGaragePanel(const MenuKit& kit, Transform& canvas, MenuManager& menu) {
  Engine& e = kit.e;
  GameObject& root = AddPanelRoot(kit, canvas, "GaragePanel");
  Transform& rt = root.transform();
  GameObject& header = AddUiObject(e, rt, "GarageHeader");
  PlaceRect(header, {0, 1}, {610, -110}, {1100, 140});
  kit.Caption(header.transform(), "GarageTitle", "garage.title", {0, 0}, {1100, 140},
              {96, kText, true, TextAnchor::MiddleLeft});
  GameObject& content = AddUiObject(e, rt, "GarageContent"); // the car picker's controls
  StretchRect(content);
  Button& back = kit.AddButton(rt, "GarageMainMenuBTN", "menu.mainMenu", {0, 0}, {420, 110}, ButtonRole::Secondary, 40);
  PlaceRect(back.gameObject(), {0, 0}, {270, 110}, {420, 110});
  Bind(back, menu, &MenuManager::MainMenu);

  menu.garagePanel = &root;
  menu.garageMotions = {&AddFadeMotion(root, 0.25f, 0.3f), &AddSlideMotion(header, {0, 200}, 0.35f, 0.25f)};
}

} // namespace cs
