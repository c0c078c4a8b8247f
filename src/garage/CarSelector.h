#pragma once
// The garage: one car at a time on the display table, stepping through the car list, buying
// a car that is not owned (10000 coins through the confirm panel) and choosing an owned one
// to drive ("selectedCar").
//
//   Awake          "selectedCar" (0 when absent), partners; the way back hidden before a first car
//   Start          haptics, the collector check over cars 0..15
//   EnableCycle    open the garage view on the car at `index`
//   CycleLeft/Right step with wrap, then the controls by the shown car
//   DisableCycle / DisableSelector   pause / close the view
//   Select, Buy, ConfirmPurchase
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

namespace cs {

class MenuManager;
class PurchaseManager;

class CarSelector : public Component {
public:
  std::vector<GameObject*> carModels; // in car-index order, each with its Customize
  // Builds car i on the stand, hidden, when it is first shown (a null entry of carModels is
  // a car not built yet): the menu does not pay for sixteen cars the player may never look at.
  std::function<GameObject&(int32_t)> buildModel;
  int32_t index = 0;
  bool canCycle = false;
  GameObject* tableBase = nullptr;
  GameObject* tableTop = nullptr;
  GameObject* driveObj = nullptr;
  GameObject* buyObj = nullptr;
  Button* buyBtn = nullptr;
  GameObject* customizeObj = nullptr;
  GameObject* mainMenuObj = nullptr;
  Text* priceText = nullptr; // the confirm panel's
  MenuManager* menuManager = nullptr;
  PurchaseManager* purchaseManager = nullptr;
  AudioSource* myAudio = nullptr;
  std::shared_ptr<const AudioClip> cycleBeep, confirm;
  bool feedback = true;

  static constexpr int kCollectorCars = 16;

  // Car i of the list, built now if it was not yet; null outside the list.
  GameObject* Model(int32_t car);

  bool Owned(int32_t car) const;
  bool IsSelected(int32_t car) const;

  void EnableCycle();
  void CycleLeft();
  void CycleRight();
  void DisableCycle();
  void DisableSelector();
  void Select();
  void Buy();
  void ConfirmPurchase();
  void ChangeFeedback();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

private:
  void Step(int delta);
  void Pulse();
};

} // namespace cs
