#pragma once
// A track's events, read from data/events/<Track>.json: for each event its scene name, title,
// start, direction, finish and laps, the star targets, the star counts per medal, the coins
// per medal and the medal tints. A malformed file is refused as a whole with one message
// naming the file and the field. ApplyEvent is the one place an event's numbers reach its run.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "events/Scoring.h"

namespace cs {

class EventManager;

enum class TravelDirection { Forward, Reverse }; // along or against the centre line's points

struct EventData {
  std::string scene;                // the event's scene name and best-medal key
  std::string track;                // the track it is driven on (the event file's "track")
  int number = 1;                   // 1..5, from the scene name
  std::string title;                // shown on the start panel
  std::string summary;              // one line under the title
  float startAt = 0;                // share of a lap along the centre line, 0..1
  TravelDirection direction = TravelDirection::Forward;
  float finishAt = 0;               // share of a lap along the centre line, 0..1
  int laps = 1;                     // crossings of the finish line that end the run
  StarTargets angle, line, speed, style;
  int32_t platinum = 11, gold = 9, silver = 6, bronze = 3; // least star totals per medal
  int32_t bronzeCoins = 0, silverCoins = 0, goldCoins = 0, platinumCoins = 0;
  Color incompleteColor{0.45f, 0.45f, 0.48f, 1}, bronzeColor{0.8f, 0.5f, 0.2f, 1},
      silverColor{0.78f, 0.8f, 0.85f, 1}, goldColor{1, 0.82f, 0.1f, 1}, platinumColor{0.8f, 0.95f, 1, 1};

  // Laps of travel from the start to the crossing that finishes the run.
  float RunLaps() const;
};

struct EventSet {
  std::string file;
  std::string track;                // names the track file data/tracks/<track>.json
  std::vector<EventData> events;
};

bool ParseEventSet(const std::string& text, const std::string& file, EventSet& out, std::string& error);
bool LoadEventSet(const std::string& path, EventSet& out, std::string& error);

// Writes the event's targets, star counts, coins and tints into the run's fields.
void ApplyEvent(const EventData& event, EventManager& eventManager);

} // namespace cs
