#pragma once
// The controller of the main-menu scene: which panel is on screen and the animated change
// between panels (close, a sound and a pulse, 0.35 s of game time, open), where a player
// starts (the garage with the welcome overlay until a first car is bought, the main panel
// afterwards), the event panel's tutorial overlay, the showcase car on the main panel, the
// service buttons when online, the music player and the rate prompt.
//
//   Awake          the haptic package's iOS initialisation
//   Start          partners, music player, the first panel, haptics copy, sign-in, service
//                  buttons, rate prompt
//   Update         key A toggles the clock
//   ChangePanel    the panel change (routine); entry points MainMenu ... ConfirmMenu start it
//   PlayTutorial   the tutorial's track scene replaces the menu
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"

namespace cs {

class IUiMotion;
class CarSelector;

class MenuManager : public Component {
public:
  GameObject* mainPanel = nullptr;
  std::vector<IUiMotion*> mainMotions;
  GameObject* garagePanel = nullptr;
  std::vector<IUiMotion*> garageMotions;
  GameObject* customizePanel = nullptr;
  std::vector<IUiMotion*> customizeMotions;
  GameObject* eventPanel = nullptr;
  std::vector<IUiMotion*> eventMotions;
  GameObject* optionsPanel = nullptr;
  std::vector<IUiMotion*> optionsMotions;
  GameObject* confirmPanel = nullptr;
  std::vector<IUiMotion*> confirmMotions;
  IUiMotion* welcomeMotion = nullptr;
  std::vector<GameObject*> welcomeMenus; // the welcome overlay's pages
  int32_t welcomeIndex = 0;
  IUiMotion* tutorialMotion = nullptr;
  std::vector<GameObject*> tutorialMenus; // the event panel's tutorial pages
  int32_t tutorialIndex = 0;
  GameObject* iosServicesBtn = nullptr;     // hidden in the scene
  GameObject* androidServicesBtn = nullptr; // hidden in the scene
  GameObject* videoServiceBtn = nullptr;    // hidden in the scene
  GameObject* activePanel = nullptr;        // set by the component
  bool canCycle = true;                     // false while a panel change runs
  CarSelector* carSelector = nullptr; // found in the scene at start
  // The cars' factories in car-index order (the same order as the garage's cars): the
  // showcase is the selected car built again by its factory, never the garage's own object.
  std::vector<Template> carModels;
  GameObject* showcaseCar = nullptr; // built by the component
  GameObject* showcaseTrack = nullptr;
  GameObject* showcaseParticles = nullptr;
  Transform* showcaseCarPos = nullptr;
  std::shared_ptr<const AudioClip> menuForward, menuBack, menuConfirm;
  bool madePurchase = false; // set by the coin wallet before it leaves a confirmed purchase
  AudioSource* myAudio = nullptr; // found at start
  Template musicManagerTemplate;  // the music player, when none exists
  bool feedback = true;           // this component's copy of the haptics setting
  // The tutorial's track scene (a name holding "Tutorial"), loaded by the main panel's
  // tutorial button and the tutorial overlay's last page; empty when the game has none.
  std::string tutorialScene;

  static constexpr float kChangeWait = 0.35f; // seconds of game time between close and open
  static constexpr float kFrontWheelTurn = 50; // degrees, the showcase's steered front wheels
  static constexpr float kFrontSpin = 30, kRearSpin = 300; // degrees per second

  void MainMenu();
  void GarageMenu();
  void EventMenu();
  void CustomizeMenu();
  void OptionsMenu();
  void ConfirmMenu();
  void NextWelcomeMenu();
  void NextTutorialMenu();
  void PlayTutorial(); // leaves the menu for the tutorial's track scene
  void ConfigureShowcaseCar();
  void ShowVideoService();
  void ShowAchievements();
  void ChangeFeedback();
  Routine ChangePanel(GameObject* panel);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

private:
  void Request(GameObject* panel);
  // The panel table: the motions of a panel object by its name, or null for an unknown name.
  std::vector<IUiMotion*>* MotionsOf(const std::string& name, GameObject** field);
  void ShowShowcase(bool shown);
  void Pulse();
  void Play(const std::shared_ptr<const AudioClip>& clip);
};

} // namespace cs
