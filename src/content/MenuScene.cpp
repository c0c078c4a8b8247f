/*
 * Assembles the main menu scene and registers it with the engine. The managers are created first,
 * then the showcase and the garage around one shared point, and last the canvas panels, which are
 * handed those managers and garage parts to work with. The order matters: a panel can't be built
 * before the parts it is given exist. Clips and texts come from the content library, which the
 * registered builder keeps alive.
 */
#include "content/MenuScene.h"

#include <string>
#include <vector>

#include "content/CarTemplate.h"
#include "content/ContentLibrary.h"
#include "content/GarageDisplay.h"
#include "content/SceneParts.h"
#include "content/screens/MenuScreens.h"
#include "engine/audio/Audio.h"
#include "engine/core/Effects.h"
#include "engine/core/MeshBuilder.h"
#include "engine/core/Render.h"
#include "events/EventSelector.h"
#include "frontend/FramerateManager.h"
#include "frontend/MenuManager.h"
#include "frontend/MusicManager.h"
#include "frontend/OptionsManager.h"
#include "platform/IStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {

constexpr Color kStandColor{0.16f, 0.18f, 0.22f, 1};
// Shared by the showcase and the garage display; moving it moves both, but not the camera, whose
// place is set separately below.
constexpr Vec3 kStandAt{1.5f, 0, 0}; // right of the main panel's buttons, as the camera sees it
constexpr float kStandRadius = 2.7f;

// The stand, its smoke and the car's place on it.
void BuildShowcase(Engine& e, ContentLibrary& content, MenuManager& menu) {
  // Poses camera, sun, disc, smoke and car mark, then hands the last three to the menu manager
  // with the car templates, since it shows and hides them later.
  GameObject& cam = e.CreateObject("Main Camera");
  cam.tag = "MainCamera";
  cam.transform().localPosition = {0, 2.3f, -7.2f};
  cam.transform().localRotation = Euler(13, 0, 0);
  Camera& camera = cam.AddComponent<Camera>();
  camera.background = theme::kMenuBackground;
  camera.fieldOfView = 42;
  BuildSun(e);
  e.renderSettings.fog = false;

  auto stand = std::make_shared<Mesh>(MakeCylinder(kStandRadius, 0.24f, 48, kStandColor));
  GameObject& track = MeshObject(e, "ShowcaseTrack", nullptr, stand, 0);
  // Lowered by half the disc's 0.24 thickness, so its top face lies at y = 0 and the heights of
  // smoke and car count from there.
  track.transform().localPosition = kStandAt + Vec3(0, -0.12f, 0);
  track.transform().localRotation = Euler(0, 0, 90); // the cylinder's axis stands up

  GameObject& particles = e.CreateObject("ShowcaseParticles");
  particles.transform().localPosition = kStandAt + Vec3(-0.9f, 0.15f, 0.9f);
  particles.transform().localRotation = Euler(-10, -120, 0);
  ParticleEmitter& smoke = particles.AddComponent<ParticleEmitter>();
  smoke.look = ParticleLook::Smoke;
  smoke.rate = 14;
  smoke.lifetime = 2.6f;
  smoke.startSpeed = 0.6f;
  smoke.spread = 0.35f;
  smoke.startSize = 0.5f;
  smoke.endSize = 2.4f;
  smoke.startColor = {0.85f, 0.87f, 0.9f, 0.35f};
  smoke.gravity = -0.15f;
  smoke.playOnAwake = true;

  GameObject& place = e.CreateObject("ShowcaseCarPos");
  // Measured from the first car only; 0.5 stands in when no car was loaded, since front() on an
  // empty list is undefined.
  float rest = content.cars().empty() ? 0.5f : RestHeight(content.cars().front());
  place.transform().localPosition = kStandAt + Vec3(0, rest, 0);
  place.transform().localRotation = Euler(0, -145, 0); // a three-quarter view from the front

  menu.showcaseTrack = &track;
  menu.showcaseParticles = &particles;
  menu.showcaseCarPos = &place.transform();
  menu.carModels = content.CarTemplates(e.log);
  // Hidden until the main panel shows the car.
  track.SetActive(false);
  // The car mark needs no hiding: it is a bare transform that draws nothing.
  particles.SetActive(false);
}

} // namespace

// Returns a recipe and creates no object yet. The clips are fetched now and the lambda keeps its
// own handle on them, so running it later needs no content library.
Template MusicPlayerTemplate(ContentLibrary& content, Log& log) {
  auto clips = content.Clips(log);
  return [clips](Engine& e) -> GameObject& {
    GameObject& o = e.CreateObject("MusicPlayer");
    AudioSource& src = o.AddComponent<AudioSource>();
    src.output = MixerGroup::Music;
    src.loop = true;
    MusicManager& music = o.AddComponent<MusicManager>();
    // Stops at the first gap in the numbering, so a loop numbered after a missing one is not
    // picked up.
    for (int i = 1;; ++i) {
      auto it = clips->find("music_" + std::to_string(i));
      if (it == clips->end()) break;
      music.loops.push_back(it->second);
    }
    if (music.loops.empty()) e.log.Error("[content] MainMenu: the clip library has no music loop (music_1 ...)");
    return o;
  };
}

void BuildMainMenu(Engine& e, ContentLibrary& content) {
  e.BeginBatch();
  auto clips = content.Clips(e.log);
  auto texts = content.Texts(e.log);
  // The language is read from the store here, at each build of the scene.
  MenuKit kit{e, *texts, ServicesOf(e).store().GetString(keys::kLanguage)};

  GameObject& managers = e.CreateObject("MenuManager");
  managers.AddComponent<AudioSource>();
  MenuManager& menu = managers.AddComponent<MenuManager>();
  menu.menuForward = FindClip(*clips, "ui_forward", e.log);
  menu.menuBack = FindClip(*clips, "ui_back", e.log);
  menu.menuConfirm = FindClip(*clips, "ui_confirm", e.log);
  menu.musicManagerTemplate = MusicPlayerTemplate(content, e.log);
  // The tutorial is whichever tutorial scene the event files registered (the first in build
  // order); without one the menu offers none.
  int tutorialIndex = -1;
  // Starts at -1 for "none yet", then keeps the lowest build index. With tutorials at 7 and then
  // 4, the first is taken and the second replaces it; the scenes may be listed in any order. This
  // sees only scenes registered before the menu is built.
  for (const SceneInfo& s : e.scenes())
    if (scenes::IsTutorial(s.name) && (tutorialIndex < 0 || s.buildIndex < tutorialIndex)) {
      menu.tutorialScene = s.name;
      tutorialIndex = s.buildIndex;
    }
  managers.AddComponent<FramerateManager>();
  OptionsManager& options = e.CreateObject("OptionsManager").AddComponent<OptionsManager>();
  GameObject& pickerObj = e.CreateObject("EventSelector");
  pickerObj.AddComponent<AudioSource>();
  EventSelector& picker = pickerObj.AddComponent<EventSelector>();
  picker.cycleBeep = FindClip(*clips, "ui_select", e.log);
  // Reuses the clip found above, so it must follow the assignment to the menu manager's own field.
  picker.menuForward = menu.menuForward;

  BuildShowcase(e, content, menu);
  // Must come before the panels: its wallet, picker and customization parts are passed to several
  // of them.
  GarageParts garage = BuildGarage(e, content, kStandAt);

  Transform& canvas = theme::AddScreenCanvas(e, "MenuCanvas").transform();
  // The picker's events are the medal keys themselves, in their stored order, whether or not a
  // scene of that name is registered.
  std::vector<std::string> events(keys::kEventKeys.begin(), keys::kEventKeys.end());
  BuildMainPanel(kit, canvas, menu, picker, garage.wallet);
  BuildGaragePanel(kit, canvas, menu, garage);
  BuildCustomizePanel(kit, canvas, menu, garage);
  BuildEventPanel(kit, canvas, menu, picker, events);
  BuildOptionsPanel(kit, canvas, menu, options, picker);
  BuildConfirmPanel(kit, canvas, menu, garage);
  BuildMenuOverlays(kit, canvas, menu);
  BuildReminderPanels(kit, canvas, garage);
  e.EndBatch();
}

void RegisterMainMenu(Engine& engine, std::shared_ptr<ContentLibrary> content) {
  // The lambda shares ownership of the library, so it stays alive for as long as the scene can be
  // loaded.
  engine.RegisterScene(scenes::kMainMenu, kMainMenuBuildIndex, [content](Engine& e) { BuildMainMenu(e, *content); });
}

} // namespace cs
