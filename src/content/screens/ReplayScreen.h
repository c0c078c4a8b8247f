#pragma once
// The replay player's screen, over the whole screen and every other canvas:
//
//   ReplayTopBand     the event's title (its display name; "REPLAY" when the replay names no
//                     event the game knows), the medal and the run time
//   ReplayBottomBand  ScrubBar (press or drag to move), PlayBTN (the default: Space),
//                     SlowerBTN, SpeedText, FasterBTN, ClockText, CloseBTN (the cancel:
//                     Escape) and the keys
//   InputShield       a clear cover under the bands: the game's buttons take no presses
//
// It is built on the player's own object, so it goes when the player closes. Captions are
// the text table's, in the stored language.
#include "engine/core/Engine.h"
#include "platform/TextTable.h"

namespace cs {

class ReplayPlayer;

void BuildReplayScreen(Engine& engine, ReplayPlayer& player, const TextTable& texts);

} // namespace cs
