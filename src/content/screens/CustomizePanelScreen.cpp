// "CustomizePanel": where the customization screen lives ("CustomizeContent"); its title and
// the way back to the garage.
#include "content/screens/MenuScreens.h"
#include "frontend/MenuManager.h"

namespace cs {

using namespace theme;

void BuildCustomizePanel(const MenuKit& kit, Transform& canvas, MenuManager& menu) {
  Engine& e = kit.e;
  GameObject& root = AddPanelRoot(kit, canvas, "CustomizePanel");
  Transform& rt = root.transform();
  GameObject& header = AddUiObject(e, rt, "CustomizeHeader");
  PlaceRect(header, {0, 1}, {610, -110}, {1100, 140});
  kit.Caption(header.transform(), "CustomizeTitle", "customize.title", {0, 0}, {1100, 140},
              {96, kText, true, TextAnchor::MiddleLeft});
  GameObject& content = AddUiObject(e, rt, "CustomizeContent"); // the customization controls
  StretchRect(content);
  Button& back = kit.AddButton(rt, "CustomizeBackBTN", "menu.back", {0, 0}, {360, 110}, ButtonRole::Secondary, 40);
  PlaceRect(back.gameObject(), {0, 0}, {240, 110}, {360, 110});
  Bind(back, menu, &MenuManager::GarageMenu);

  menu.customizePanel = &root;
  menu.customizeMotions = {&AddFadeMotion(root, 0.25f, 0.3f), &AddSlideMotion(header, {0, 200}, 0.35f, 0.25f)};
}

} // namespace cs
