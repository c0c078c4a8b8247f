#include "frontend/MenuManager.h"

#include "driving/RotateWheel.h"
#include "engine/physics/Physics.h"
#include "engine/ui/EventSystem.h"
#include "events/LeaderboardManager.h"
#include "frontend/MusicManager.h"
#include "frontend/OptionsManager.h"
#include "frontend/TutorialManager.h"
#include "garage/CarSelector.h"
#include "platform/IHaptics.h"
#include "platform/IRatePrompt.h"
#include "platform/IRecorder.h"
#include "platform/IPlatformQuery.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/IUiMotion.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {
void SetShown(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
void OpenAll(std::vector<IUiMotion*>& motions) {
  for (IUiMotion* m : motions)
    if (m) {
      m->Open();
      m->SetStateOpen();
    }
}
std::string NameOf(const GameObject* o) { return o ? o->name : std::string(); }
} // namespace

// --- start-up ------------------------------------------------------------------------------

void MenuManager::Awake() {
  ServicesOf(engine()).haptics().InitialiseIOS();
}

void MenuManager::OnEnable() { OptionsManager::OnFeedbackChanged.Subscribe(this, &MenuManager::ChangeFeedback); }
void MenuManager::OnDisable() { OptionsManager::OnFeedbackChanged.Unsubscribe(this, &MenuManager::ChangeFeedback); }

void MenuManager::Start() {
  Engine& e = engine();
  Services& services = ServicesOf(e);
  IStore* store = &services.store();
  // 1.
  activePanel = mainPanel;
  carSelector = e.FindObjectOfType<CarSelector>();
  myAudio = GetComponent<AudioSource>();
  // 2. the music player outlives this scene, so later loads find it and make none
  if (!e.FindObjectOfType<MusicManager>() && musicManagerTemplate) e.Instantiate(musicManagerTemplate);
  // 3. a car bought: the main panel; otherwise the garage with the welcome overlay
  if (store && store->HasKey(keys::kFirstCar)) {
    OpenAll(mainMotions);
    activePanel = mainPanel;
    ConfigureShowcaseCar();
  } else {
    OpenAll(garageMotions);
    activePanel = garagePanel;
    if (carSelector) carSelector->EnableCycle();
    if (welcomeMotion) welcomeMotion->Open();
  }
  // 4.
  if (store && store->HasKey(keys::kFeedback) && store->GetInt(keys::kFeedback) == 0) feedback = false;
  // 5., 6.
  SetShown(videoServiceBtn, false);
  SetShown(iosServicesBtn, false);
  SetShown(androidServicesBtn, false);
  LeaderboardManager::AuthenticateToSocialPlatform(e);
  if (LeaderboardManager::CheckInternetConnection(e)) {
    if (services.recorder().IsSupported()) SetShown(videoServiceBtn, true);
    RuntimePlatform platform = services.platform().Platform();
    if (platform == RuntimePlatform::IPhonePlayer) SetShown(iosServicesBtn, true);
    else if (platform == RuntimePlatform::Android) SetShown(androidServicesBtn, true);
  }
  // 7. the prompt decides by its own counts
  services.ratePrompt().ShowIfDue();
}

void MenuManager::Update() {
  Time& t = engine().time;
  if (engine().input.GetKeyDown(Key::A)) t.timeScale = t.timeScale == 1.0f ? 0.0f : 1.0f;
}

// --- entry points ----------------------------------------------------------------------------

void MenuManager::Request(GameObject* panel) {
  if (canCycle) StartRoutine(ChangePanel(panel));
}
void MenuManager::MainMenu() { Request(mainPanel); }
void MenuManager::GarageMenu() { Request(garagePanel); }
void MenuManager::EventMenu() { Request(eventPanel); }
void MenuManager::CustomizeMenu() { Request(customizePanel); }
void MenuManager::OptionsMenu() { Request(optionsPanel); }
void MenuManager::ConfirmMenu() { Request(confirmPanel); }

void MenuManager::ChangeFeedback() { feedback = !feedback; }

void MenuManager::Pulse() {
  if (!feedback) return;
  ServicesOf(engine()).haptics().Selection();
}

void MenuManager::Play(const std::shared_ptr<const AudioClip>& clip) {
  if (!myAudio) return;
  myAudio->clip = clip;
  myAudio->Play();
}

void MenuManager::ShowVideoService() {
  Pulse();
  ServicesOf(engine()).recorder().Show();
}

void MenuManager::ShowAchievements() {
  Pulse();
  LeaderboardManager::ShowAchievement(engine());
}

// --- the panel change --------------------------------------------------------------------

std::vector<IUiMotion*>* MenuManager::MotionsOf(const std::string& name, GameObject** field) {
  struct Row {
    const char* name;
    GameObject* panel;
    std::vector<IUiMotion*>* motions;
  };
  const Row table[] = {
      {"MainPanel", mainPanel, &mainMotions},         {"GaragePanel", garagePanel, &garageMotions},
      {"EventPanel", eventPanel, &eventMotions},      {"CustomizePanel", customizePanel, &customizeMotions},
      {"OptionsPanel", optionsPanel, &optionsMotions}, {"ConfirmPanel", confirmPanel, &confirmMotions},
  };
  for (const Row& r : table)
    if (name == r.name) {
      if (field) *field = r.panel;
      return r.motions;
    }
  return nullptr;
}

void MenuManager::ShowShowcase(bool shown) {
  SetShown(showcaseCar, shown);
  SetShown(showcaseTrack, shown);
  SetShown(showcaseParticles, shown);
}

Routine MenuManager::ChangePanel(GameObject* panel) {
  Engine& e = engine();
  const std::string entered = NameOf(panel);
  // 1.
  canCycle = false;
  e.ui().ClearSelection();
  Pulse();
  // 2. close the panel left, and its leaving sound
  const std::string left = NameOf(activePanel);
  if (std::vector<IUiMotion*>* motions = MotionsOf(left, nullptr)) {
    for (IUiMotion* m : *motions) {
      if (m) {
        m->Close();
        m->SetStateClosed();
      }
      if (left == "MainPanel") ShowShowcase(false);
    }
    std::shared_ptr<const AudioClip> clip = menuBack;
    if (left == "MainPanel") clip = menuForward;
    else if (left == "GaragePanel") clip = entered == "MainPanel" ? menuBack : menuForward;
    else if (left == "CustomizePanel") clip = entered == "GaragePanel" ? menuBack : menuForward;
    else if (left == "ConfirmPanel") clip = madePurchase ? menuConfirm : menuBack;
    Play(clip);
  }
  // 3. game time: a stopped clock holds the change here
  co_await Seconds(kChangeWait);
  // 4. open the panel entered
  GameObject* field = nullptr;
  if (std::vector<IUiMotion*>* motions = MotionsOf(entered, &field)) {
    OpenAll(*motions);
    activePanel = field;
    if (entered == "MainPanel") {
      // The showcase is a fresh build of the selected car, never the garage's model itself,
      // so every return to the main panel builds and poses it anew.
      ConfigureShowcaseCar();
    } else if (entered == "EventPanel") {
      if (tutorialMotion && !ServicesOf(e).store().HasKey(keys::kCompletedTutorial)) tutorialMotion->Open();
    }
  }
  // 5.
  canCycle = true;
  madePurchase = false;
}

// --- overlays ------------------------------------------------------------------------------

void MenuManager::NextWelcomeMenu() {
  int32_t before = welcomeIndex;
  if (StepPages(welcomeMenus, welcomeIndex)) {
    Pulse();
  } else if (before < int32_t(welcomeMenus.size())) {
    if (welcomeMotion) welcomeMotion->Close();
  }
}

void MenuManager::NextTutorialMenu() {
  int32_t before = tutorialIndex;
  if (StepPages(tutorialMenus, tutorialIndex)) {
    Pulse();
  } else if (before < int32_t(tutorialMenus.size())) {
    if (tutorialMotion) tutorialMotion->Close();
    ServicesOf(engine()).store().SetInt(keys::kCompletedTutorial, 1);
  }
}

// Like a begun event: the forward sound and a pulse, then the track scene replaces the menu.
// Refused while a panel change runs, as the panels' own entry points are.
void MenuManager::PlayTutorial() {
  if (!canCycle) return;
  Engine& e = engine();
  if (tutorialScene.empty() || !e.HasScene(tutorialScene)) {
    e.log.Warning("[menu] the tutorial \"" + tutorialScene + "\" has no scene in this build; staying in the menu");
    return;
  }
  Pulse();
  Play(menuForward);
  e.LoadScene(tutorialScene);
}

// --- showcase ------------------------------------------------------------------------------

void MenuManager::ConfigureShowcaseCar() {
  Engine& e = engine();
  Services& services = ServicesOf(e);
  IStore* store = &services.store();
  // 1.
  int32_t index = store ? store->GetInt(keys::kSelectedCar) : 0;
  if (index < 0 || index >= int32_t(carModels.size())) {
    if (!carModels.empty())
      e.log.Warning("[menu] selectedCar " + std::to_string(index) + " is not in the car list; the showcase shows car 0");
    index = 0;
  }
  // 2., 3. a template's build is never the garage's own object: the old copy always goes
  if (showcaseCar) {
    e.Destroy(*showcaseCar);
    showcaseCar = nullptr;
  }
  if (carModels.empty() || !carModels[size_t(index)]) {
    ShowShowcase(true);
    return;
  }
  // 4.
  Vec3 pos = showcaseCarPos ? showcaseCarPos->position() : Vec3(0, 0, 0);
  Quat rot = showcaseCarPos ? showcaseCarPos->rotation() : Identity();
  // The copy is the car built again by its factory: its Customize then loads the saved look
  // (paint and fitted parts), so it shows what the garage's car shows.
  GameObject& car = e.Instantiate(carModels[size_t(index)], pos, rot);
  // On the stand the car is a model: its body holds still instead of falling or driving.
  for (Rigidbody* rb : car.GetComponentsInChildren<Rigidbody>(true)) rb->SetKinematic(true);
  showcaseCar = &car;
  ShowShowcase(true);
  // 5. posed in a drift: front wheels steered and turning slowly, rear wheels spinning fast
  for (Transform* child : car.transform().children()) {
    const std::string& n = child->gameObject().name;
    bool front = n == "WheelBase_FL" || n == "WheelBase_FR";
    bool rear = n == "WheelBase_RL" || n == "WheelBase_RR";
    if (!front && !rear) continue;
    if (front) child->localRotation = Euler(0, kFrontWheelTurn, 0);
    if (Transform* wheel = child->GetChild(0)) wheel->gameObject().AddComponent<RotateWheel>().speed = front ? kFrontSpin : kRearSpin;
  }
}

} // namespace cs
