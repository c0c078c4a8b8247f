#pragma once
// The main menu's screens, one file each, on the theme and the text table. Each builds its
// panel (named as MenuManager's panel table has it) under the menu canvas, hidden and closed,
// with its authored motions, and writes straight into the fields of the components that own
// it: MenuManager's panel and motion fields, OptionsManager's labels, EventSelector's display
// objects and controls.
//
//   MainPanelScreen      "MainPanel": title, coins, EVENTS / GARAGE / OPTIONS, the service buttons
//   GaragePanelScreen    "GaragePanel": the car picker's arrows, drive / buy / customize, the
//                        price, the coin balance, free coins, the way back
//   CustomizePanelScreen "CustomizePanel": four mode tabs, arrows, buy with its price, coins
//   ConfirmPanelScreen   "ConfirmPanel": price, confirm, cancel (the wallet's)
//   ReminderPanelsScreen the wallet's two reminder cards
//   EventPanelScreen     "EventPanel": the thirty events, arrows, begin, the lock overlay
//   OptionsPanelScreen   "OptionsPanel": music, effects, vibration, language, reset (with its
//                        confirmation)
//   MenuOverlaysScreen   "WelcomeOverlay" (2 pages) and "TutorialOverlay" (4 pages, and a
//                        fifth offering the tutorial when the game has one)
#include <string>
#include <vector>

#include "content/screens/MenuKit.h"

namespace cs {

class MenuManager;
class OptionsManager;
class EventSelector;
class PurchaseManager;
struct GarageParts;

void BuildMainPanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, EventSelector& picker,
                    PurchaseManager& wallet);
void BuildGaragePanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, GarageParts& garage);
void BuildCustomizePanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, GarageParts& garage);
void BuildConfirmPanel(const MenuKit& kit, Transform& canvas, MenuManager& menu, GarageParts& garage);
void BuildReminderPanels(const MenuKit& kit, Transform& canvas, GarageParts& garage);
// The wallet's balance at the top right of a garage screen: a caption and the digits (returned).
Text& AddCoinBalance(const MenuKit& kit, Transform& parent, const std::string& name);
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
