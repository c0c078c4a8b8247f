#pragma once
// The main menu's screens, one file each, on the theme and the text table. Each builds its
// panel (named as MenuManager's panel table has it) under the menu canvas, hidden and closed,
// with its authored motions, and writes straight into the fields of the components that own
// it: MenuManager's panel and motion fields, OptionsManager's labels, EventSelector's display
// objects and controls.
//
//   MainPanelScreen      "MainPanel": title, coins, EVENTS / GARAGE / OPTIONS, the service buttons
//   GaragePanelScreen    "GaragePanel": the garage's place (the car picker fills it)
//   CustomizePanelScreen "CustomizePanel": the customization screen's place
//   ConfirmPanelScreen   "ConfirmPanel": price, confirm, cancel (the wallet wires them)
//   EventPanelScreen     "EventPanel": the thirty events, arrows, begin, the lock overlay
//   OptionsPanelScreen   "OptionsPanel": music, effects, vibration, language, reset (with its
//                        confirmation)
//   MenuOverlaysScreen   "WelcomeOverlay" (2 pages) and "TutorialOverlay" (4 pages)
#include <string>
#include <vector>

#include "content/screens/MenuKit.h"

namespace cs {

class MenuManager;
class OptionsManager;
class EventSelector;

void BuildMainPanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, EventSelector& picker);
void BuildGaragePanel(const MenuKit& kit, Transform& canvas, MenuManager& menu);
void BuildCustomizePanel(const MenuKit& kit, Transform& canvas, MenuManager& menu);
void BuildConfirmPanel(const MenuKit& kit, Transform& canvas, MenuManager& menu);
// `events`: the thirty event scenes in picker order.
void BuildEventPanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, EventSelector& picker,
                     const std::vector<std::string>& events);
void BuildOptionsPanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, OptionsManager& options,
                       EventSelector& picker);
void BuildMenuOverlays(const MenuKit& kit, Transform& canvas, MenuManager& menu);

// A panel's root: a screen-filling object "name", hidden, that pointers pass through where it
// has nothing.
GameObject& AddPanelRoot(const MenuKit& kit, Transform& canvas, const std::string& name);

} // namespace cs
