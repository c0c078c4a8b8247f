/*
 * Assembles a plain menu scene: a music player if none is alive, starting medal keys for the
 * listed events, a camera, then the menu screen. The registered builder holds the content library
 * and the event list, so each load of the scene works from the same data.
 */
#include "content/MainMenuStub.h"

#include "content/ContentLibrary.h"
#include "engine/audio/Audio.h"
#include "engine/core/Render.h"
#include "engine/ui/UiTheme.h"
#include "events/MedalTier.h"
#include "frontend/MusicManager.h"
#include "platform/IStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {

// The one music player, made once: every loop of the clip library named music_<n>.
void EnsureMusicPlayer(Engine& e, ContentLibrary& content) {
  // The player outlives scene changes, so a return to the menu stops here; otherwise a second one
  // would play over the first.
  if (e.FindObjectOfType<MusicManager>()) return;
  auto clips = content.Clips(e.log);
  GameObject& o = e.CreateObject("MusicPlayer");
  AudioSource& src = o.AddComponent<AudioSource>();
  src.output = MixerGroup::Music;
  src.loop = true;
  MusicManager& music = o.AddComponent<MusicManager>();
  // Numbers must run on from 1: with music_1, music_2 and music_4 the search ends at 3 and the
  // last is not found.
  for (int i = 1;; ++i) {
    auto it = clips->find("music_" + std::to_string(i));
    if (it == clips->end()) break;
    music.loops.push_back(it->second);
  }
  if (music.loops.empty()) e.log.Error("[content] MainMenu: the clip library has no music loop (music_1 ...)");
}

} // namespace

void BuildMainMenu(Engine& e, ContentLibrary& content, const std::vector<MenuEvent>& events) {
  e.BeginBatch();
  EnsureMusicPlayer(e, content);
  IStore& store = ServicesOf(e).store();
  // Only a missing key is written, so a medal already earned survives every visit to the menu.
  for (const MenuEvent& ev : events)
    if (!store.HasKey(ev.scene)) store.SetString(ev.scene, StoredMedalName(MedalTier::Incomplete));

  GameObject& camObj = e.CreateObject("Main Camera");
  camObj.tag = "MainCamera";
  Camera& cam = camObj.AddComponent<Camera>();
  cam.background = theme::kMenuBackground;

  auto clips = content.Clips(e.log);
  BuildMenuScreen(e, events, *content.Texts(e.log), FindClip(*clips, "ui_forward", e.log));
  e.EndBatch();
}

void RegisterMainMenu(Engine& engine, std::shared_ptr<ContentLibrary> content, std::vector<MenuEvent> events) {
  engine.RegisterScene(scenes::kMainMenu, kMainMenuBuildIndex,
                       [content, events = std::move(events)](Engine& e) { BuildMainMenu(e, *content, events); });
}

} // namespace cs
