#include "content/MainMenuStub.h"

#include <cctype>

#include "content/ContentLibrary.h"
#include "content/EventUi.h"
#include "engine/audio/Audio.h"
#include "engine/core/Render.h"
#include "events/MedalTier.h"
#include "frontend/MusicManager.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The one music player, made once: every loop of the clip library named music_<n>.
void EnsureMusicPlayer(Engine& e, ContentLibrary& content) {
  if (e.FindObjectOfType<MusicManager>()) return;
  auto clips = content.Clips(e.log);
  GameObject& o = e.CreateObject("MusicPlayer");
  AudioSource& src = o.AddComponent<AudioSource>();
  src.output = MixerGroup::Music;
  src.loop = true;
  MusicManager& music = o.AddComponent<MusicManager>();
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
  for (const MenuEvent& ev : events)
    if (!store.HasKey(ev.scene)) store.SetString(ev.scene, StoredMedalName(MedalTier::Incomplete));

  GameObject& camObj = e.CreateObject("Main Camera");
  camObj.tag = "MainCamera";
  Camera& cam = camObj.AddComponent<Camera>();
  cam.background = Color{0.08f, 0.1f, 0.15f, 1};

  GameObject& canvasObj = BuildScreenCanvas(e, "MenuCanvas").gameObject();
  AudioSource& sfx = canvasObj.AddComponent<AudioSource>();
  Transform& ct = canvasObj.transform();

  const Color white{1, 1, 1, 1}, muted{0.7f, 0.74f, 0.8f, 1}, gold{0.86f, 0.62f, 0.12f, 1};
  AddLabel(e, ct, "Title", "COUNTERSTEER", {0, 400}, {1600, 160}, 120, {white, true});
  AddLabel(e, ct, "TrackHeading", "THE OVAL", {0, 290}, {800, 70}, 48, {muted, true});
  int32_t balance = store.GetInt(keys::kCoinBalance);
  AddLabel(e, ct, "CoinBalanceText", "COINS " + std::to_string(balance), {-260, -60}, {460, 60}, 40,
           {gold, true, TextAnchor::MiddleRight, {1, 1}});

  auto clips = content.Clips(e.log);
  auto forward = FindClip(*clips, "ui_forward", e.log);
  Ref<AudioSource> sfxRef(&sfx);
  for (size_t i = 0; i < events.size(); ++i) {
    const MenuEvent& ev = events[i];
    float y = 170 - 120 * float(i);
    std::string caption = std::to_string(i + 1) + "  " + Upper(ev.title);
    Button& b = AddButton(e, ct, ev.scene, caption, {-160, y}, {800, 100}, GameButton(Color{0.2f, 0.45f, 0.3f, 1}, 40));
    std::string best = store.GetString(ev.scene);
    AddLabel(e, ct, ev.scene + "_Medal", best.empty() ? "" : Upper(best), {450, y}, {300, 80}, 36,
             {muted, true, TextAnchor::MiddleLeft});
    std::string scene = ev.scene;
    Engine* engine = &e;
    b.AddListener([engine, scene, sfxRef, forward] {
      if (sfxRef && forward) sfxRef->PlayOneShot(forward);
      engine->LoadScene(scene);
    });
  }
  if (events.empty()) AddLabel(e, ct, "NoEvents", "NO EVENT COULD BE LOADED", {0, 0}, {1200, 80}, 44, {white, true});
  e.EndBatch();
}

void RegisterMainMenu(Engine& engine, std::shared_ptr<ContentLibrary> content, std::vector<MenuEvent> events) {
  engine.RegisterScene(kMainMenuScene, kMainMenuBuildIndex,
                       [content, events = std::move(events)](Engine& e) { BuildMainMenu(e, *content, events); });
}

} // namespace cs
