#pragma once
// The stand-in menu's screen, until the full menu exists: the title, the track's name, the
// coin balance, and one button per event (named after its scene) that loads the event's
// track scene, with the event's best medal beside it. Captions are the text table's, in the
// stored language.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "platform/TextTable.h"

namespace cs {

// One entry of the menu's event list.
struct MenuEvent {
  std::string scene; // the track scene to load; its title is textid::EventTitle(scene)
  std::string track; // the track it runs on
};

// `press` plays on every event button before its scene loads (may be null).
void BuildMenuScreen(Engine& engine, const std::vector<MenuEvent>& events, const TextTable& texts,
                     std::shared_ptr<const AudioClip> press);

} // namespace cs
