#pragma once
// The event picker on the main menu's event panel: one event at a time with its best medal,
// left and right through all thirty, tracks locked until every event of the previous track
// has a medal, begin loads the event's scene. On the menu's first frame it writes the
// missing best-finish keys, counts the progress per track and reports the track
// achievements, every menu start.
//
//   Start        prevEvent, best-finish keys, music level, counting, achievements, haptics
//   EnableCycle  the panel opens: the event at index
//   CycleLeft / CycleRight / Begin / Hide / MasterReset   the panel's controls
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/ui/UI.h"

namespace cs {

class EventSelector : public Component {
public:
  AudioSource* myAudio = nullptr;   // found on the first frame
  std::vector<GameObject*> objects; // one per event, named after its scene; children 1..5: tier captions
  int32_t index = 0;                // the event shown
  bool canCycle = false;            // open: left and right step
  int32_t prevEvent = 0;            // the stored "prevEvent" as last read
  std::shared_ptr<const AudioClip> cycleBeep, menuForward;
  Image* beginImage = nullptr;
  Text* beginText = nullptr;
  Button* beginButton = nullptr;
  GameObject* lockPanel = nullptr;
  int32_t theOval = 0, theMomument = 0, theKey = 0, theCreature = 0, theSerpent = 0, theCapital = 0;
  int32_t theOvalMedals = 0, theMomumentMedals = 0, theKeyMedals = 0, theCreatureMedals = 0, theSerpentMedals = 0,
          theCapitalMedals = 0;
  int32_t theOvalPlatinums = 0, theMomumentPlatinums = 0, theKeyPlatinums = 0, theCreaturePlatinums = 0,
          theSerpentPlatinums = 0, theCapitalPlatinums = 0;
  bool feedback = true;

  void EnableCycle();
  void Hide();
  void CycleLeft();
  void CycleRight();
  void Begin();
  void MasterReset();
  void ChangeFeedback();

  // Whether an event's name falls in a track still locked by these counters.
  bool IsLocked(const std::string& eventName) const;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

private:
  void ReadPrevEvent();
  void ShowEvent(int32_t at);
  void Cycle(int step);
  void CountProgress();
};

} // namespace cs
