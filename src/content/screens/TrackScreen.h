#pragma once
// The track screen: every event scene's UI, on one canvas (reference 1920 x 1080) over the
// driving controls, owned by the scene's EventManager:
//
//   StartPanel   the track and the event, "BEGIN" (BeginBTN) and "MENU" (StartMenuBTN)
//   ReadyText, GoText, FinishText        the countdown and finish captions
//   SteeringWheel / WheelImage, BrakeBTN, PauseBTN   the driving controls (SceneParts)
//   PausePanel   ResumeBTN, PauseRestartBTN, PauseMenuBTN
//   EndPanel     the four categories with three stars each and what was measured against
//                the targets, the run time and drift share (and why a run was not judged),
//                the medal and its tier caption, coins earned and balance, the results map
//                (ResultsPanel), DoubleCoinsBTN, ReplayBTN, RestartBTN, MenuBTN
//
// It writes each piece straight into the EventManager field that owns it and binds the
// buttons to the run's operations. Everything starts as the run's first state shows it: the
// start panel up, the captions, panels, result buttons and tier captions hidden, the
// controls switched off. Captions are the text table's, in the stored language.
#include <string>

#include "engine/core/Engine.h"
#include "platform/TextTable.h"

namespace cs {

class EventManager;
struct EventData;

// `track` is the track's name (its title's text id is textid::TrackTitle(track)); `roadWidth`
// is its road's, edge to edge, for the results map.
void BuildTrackScreen(Engine& engine, EventManager& eventManager, const EventData& event, const std::string& track,
                      const TextTable& texts, float roadWidth = 16);

} // namespace cs
