#pragma once
// The garage's side of the menu scene: the wallet, the car picker and the customization
// screen (one object each), and the display stand for the sixteen cars, each built by its car
// template in its saved look when the garage first shows it.
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace cs {

class ContentLibrary;
class MenuManager;
class PurchaseManager;
class CarSelector;
class CustomizeSelector;
class RotateCar;

struct GarageParts {
  PurchaseManager& wallet;
  CarSelector& picker;
  CustomizeSelector& customize;
  RotateCar& rotator;
  std::vector<std::string> carNames; // the cars' names, in the picker's order
};

// `standAt`: where the stand goes (the showcase's place, so the menu camera frames both).
GarageParts BuildGarage(Engine& engine, ContentLibrary& content, Vec3 standAt);

} // namespace cs
