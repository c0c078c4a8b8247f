#include "frontend/MusicManager.h"

#include "engine/core/Engine.h"

namespace cs {

void MusicManager::Awake() {
  // Subscribed for the player's whole life, not while enabled: the player must hear every
  // scene change, including those it lives through.
  sceneChangedToken_ = engine().SubscribeActiveSceneChanged(
      [this](const SceneInfo& previous, const SceneInfo& next) { SceneChange(previous, next); });
  gameObject().DontDestroyOnLoad();
}

void MusicManager::Start() {
  myAudio = GetComponent<AudioSource>();
  StartRoutine(FadeIn());
}

void MusicManager::OnDestroy() {
  if (sceneChangedToken_ != 0) engine().UnsubscribeActiveSceneChanged(sceneChangedToken_);
  sceneChangedToken_ = 0;
}

void MusicManager::SceneChange(const SceneInfo&, const SceneInfo&) {
  // Before the first frame there is no source yet, and Start is about to fade in anyway.
  if (!myAudio) return;
  if (!myAudio->isPlaying()) StartRoutine(FadeIn());
}

void MusicManager::FadeOn() { StartRoutine(FadeIn()); }

void MusicManager::FadeOff() { StartRoutine(FadeOut()); }

Routine MusicManager::FadeIn() {
  if (!myAudio) {
    engine().log.Error("[music] '" + gameObject().name + "' has no sound source; nothing to fade in");
    co_return;
  }
  if (loops.empty()) {
    engine().log.Error("[music] '" + gameObject().name + "' has no music loops; nothing to fade in");
    co_return;
  }
  // The loop just played may be picked again: every index is equally likely.
  myAudio->clip = loops[size_t(engine().random.Range(0, int(loops.size())))];
  myAudio->SetVolume(0);
  myAudio->Play();
  myAudio->loop = true;
  float t = 0;
  while (t < 1) {
    t += engine().time.deltaTime();
    myAudio->SetVolume(t);
    co_await NextFrame();
  }
}

Routine MusicManager::FadeOut() {
  if (!myAudio) co_return;
  // Always from full volume, whatever the source is at now.
  float t = 1;
  while (t > 0) {
    t -= engine().time.deltaTime();
    myAudio->SetVolume(t);
    co_await NextFrame();
  }
  myAudio->SetVolume(0);
  myAudio->Stop();
  myAudio->loop = false;
}

} // namespace cs
