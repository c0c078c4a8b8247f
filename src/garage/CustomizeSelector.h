#pragma once
// The customization screen for the car the garage shows: four modes (paint, wheels, spoiler,
// hood), arrows that preview each choice on the car at once, and a buy control (500 coins)
// for a choice that differs from what is fitted. A choice not bought goes when the mode
// changes or the screen closes.
//
//   Start          Paint mode, partners, haptics, the hot-boy check
//   StartCustomize / StopCustomize   open on the garage's car / close, restoring the look
//   CycleLeft/Right  one step in the current mode, kept within the current car's list
//   PaintMode ... HoodMode, Select, ConfirmPurchase
//   ShowModeView     the rotator's view of the current mode
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

namespace cs {

class CarSelector;
class Customize;
class RotateCar;
class MenuManager;
class PurchaseManager;

class CustomizeSelector : public Component {
public:
  enum class PreviewMode { Paint = 0, Wheel = 1, Spoiler = 2, Hood = 3 };

  PreviewMode currMode = PreviewMode::Paint;
  bool canCycle = false;
  Image* paintHighlight = nullptr;
  Image* wheelHighlight = nullptr;
  Image* spoilerHighlight = nullptr;
  Image* hoodHighlight = nullptr;
  Image* activeHighlight = nullptr;
  Image* buyImg = nullptr; // hiding it hides the buy control
  Button* buyButton = nullptr;
  Text* priceText = nullptr;
  Text* confirmPriceText = nullptr;
  CarSelector* carSelector = nullptr;
  Customize* currCustomize = nullptr;
  RotateCar* rotator = nullptr;
  MenuManager* menuManager = nullptr;
  PurchaseManager* purchaseManager = nullptr;
  std::vector<Color> availableColors;
  Color previewColor{1, 1, 1, 1};
  int32_t colorIndex = 0, wheelIndex = 0, spoilerIndex = 0, hoodIndex = 0;
  AudioSource* myAudio = nullptr;
  std::shared_ptr<const AudioClip> cycleBeep, modeBeep;
  bool feedback = true;

  void StartCustomize();
  void StopCustomize();
  void CycleLeft();
  void CycleRight();
  void PaintMode();
  void WheelMode();
  void SpoilerMode();
  void HoodMode();
  void Select();
  void ConfirmPurchase();
  void ChangeFeedback();

  // Gives the rotator the current mode's view: turning for paint, the side for wheels, the
  // rear for the spoiler, the front for the hood. Opening the screen does this; the screen's
  // mode tabs do it too, so the part being chosen swings into view.
  void ShowModeView();

  // The choice on show equals the fitted one (paint compared by colour text).
  bool ShowingFitted() const;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

private:
  void Step(int delta);
  void SetMode(PreviewMode mode, Image* highlight);
  void Offer();
  void Pulse();
};

// Steps a cursor by `delta` within a list of `count` entries, wrapping at both ends; a cursor
// left beyond the end by a longer list comes back into this one first.
int32_t StepWrapped(int32_t cursor, int delta, size_t count);

} // namespace cs
