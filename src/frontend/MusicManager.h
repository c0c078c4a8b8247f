#pragma once
// The game's one music player. The menu creates it once; it survives every scene load, plays
// one randomly chosen loop at a time, fades it in and out over a second of game time, and
// starts a new loop by itself after a scene change when nothing is playing.
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"

namespace cs {
struct SceneInfo;
}

namespace cs {

class MusicManager : public Component {
public:
  AudioSource* myAudio = nullptr;                       // the source on this object, found on the first frame
  std::vector<std::shared_ptr<const AudioClip>> loops; // authored: the music loops (at least one)

  // A fade-in of a new random loop (a run has finished).
  void FadeOn();
  // A fade-out that ends in silence (a run begins).
  void FadeOff();
  // Raised after every scene load; both scenes are ignored.
  void SceneChange(const SceneInfo& previousScene, const SceneInfo& newScene);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

private:
  Routine FadeIn();
  Routine FadeOut();

  int sceneChangedToken_ = 0; // 0: not subscribed
};

} // namespace cs
