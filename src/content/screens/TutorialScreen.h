#pragma once
// The tutorial's lessons over the track screen: "TutorialPages", a card of pages on a shade
// of its own canvas above the track screen, open when the scene starts, paged by its
// TutorialManager. Each page has its own next button ("TutorialPageNextBTN"); the last
// one ("LET'S DRIVE") closes the card and leaves the start panel's BEGIN to the player.
// A reload of the tutorial by RESTART builds the card closed: another lap, not the lessons.
//
//   1 steering with the wheel     2 a tap of the brake starts a drift
//   3 a hold slows the car down   4 what angle, line, speed and style judge
//   5 the keys on a computer      6 this practice run
//
// Captions are the text table's, in the stored language.
#include "engine/core/Engine.h"
#include "platform/TextTable.h"

namespace cs {

class TutorialManager;

TutorialManager& BuildTutorialScreen(Engine& engine, const TextTable& texts);

} // namespace cs
