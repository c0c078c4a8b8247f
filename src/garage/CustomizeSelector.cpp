/*
 * Previews paint, wheels, hoods and spoilers on the garage's car and commits the one the player
 * pays for. StartCustomize picks the car and must come before any cycling; each arrow press goes
 * through Step, which changes the car itself and then lets Offer show or hide the buy control.
 * Select hands the choice to the wallet, and the wallet calls ConfirmPurchase back once the coins
 * are taken. Until then the car's fitted paint and style fields stay untouched, so RestoreVehicle
 * can undo any preview from them.
 */
#include "garage/CustomizeSelector.h"

#include "frontend/MenuManager.h"
#include "frontend/OptionsManager.h"
#include "garage/CarSelector.h"
#include "garage/Customize.h"
#include "garage/PurchaseManager.h"
#include "garage/RotateCar.h"
#include "platform/IGameServices.h"
#include "platform/IHaptics.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {
void SetShown(Component* c, bool on) {
  if (c) c->gameObject().SetActive(on);
}
} // namespace

// The second modulo is for negative steps, since % keeps the sign in C++: cursor 0, delta -1,
// count 4 gives -1, then 3. Cursor 7 in a list of 3 stepped by 1 gives 8 % 3 = 2. The sum is
// 64-bit so that it cannot overflow, and an empty list yields 0, which callers must not use as an
// index.
int32_t StepWrapped(int32_t cursor, int delta, size_t count) {
  if (count == 0) return 0;
  const int64_t n = int64_t(count);
  return int32_t(((int64_t(cursor) + delta) % n + n) % n);
}

void CustomizeSelector::OnEnable() {
  OptionsManager::OnFeedbackChanged.Subscribe(this, &CustomizeSelector::ChangeFeedback);
}
void CustomizeSelector::OnDisable() {
  OptionsManager::OnFeedbackChanged.Unsubscribe(this, &CustomizeSelector::ChangeFeedback);
}
// Flips a local copy rather than reading the store, so it stays right only if Start has read the
// saved setting first.
void CustomizeSelector::ChangeFeedback() { feedback = !feedback; }

void CustomizeSelector::Start() {
  Engine& e = engine();
  Services& s = ServicesOf(e);
  currMode = PreviewMode::Paint;
  activeHighlight = paintHighlight;
  SetShown(activeHighlight, true);
  carSelector = e.FindObjectOfType<CarSelector>();
  rotator = e.FindObjectOfType<RotateCar>();
  menuManager = e.FindObjectOfType<MenuManager>();
  purchaseManager = e.FindObjectOfType<PurchaseManager>();
  myAudio = GetComponent<AudioSource>();
  // Only a stored 0 turns haptics off; a missing key keeps the default of on.
  if (s.store().HasKey(keys::kFeedback) && s.store().GetInt(keys::kFeedback) == 0) feedback = false;
  IStore& st = s.store();
  // ConfirmPurchase sets these flags, one per kind of part and shared by all cars. They are
  // checked only here, so the fourth kind bought counts at the next Start.
  if (st.HasKey(keys::kBoughtPaint) && st.HasKey(keys::kBoughtWheels) && st.HasKey(keys::kBoughtHood) &&
      st.HasKey(keys::kBoughtSpoiler))
    s.gameServices().ReportProgress(s.gameServiceIds().achievement_hot_boy, 100.0);
}

void CustomizeSelector::StartCustomize() {
  currCustomize = nullptr;
  if (carSelector)
    if (GameObject* car = carSelector->Model(carSelector->index)) currCustomize = car->GetComponent<Customize>();
  // Hood and spoiler previews are painted with previewColor, so it has to begin as the car's
  // fitted paint.
  if (currCustomize) previewColor = currCustomize->primaryDef;
  const std::string price = std::to_string(PurchaseManager::kCustomizationPrice);
  if (confirmPriceText) confirmPriceText->text = price;
  if (priceText) priceText->text = price;
  SetShown(buyImg, false);
  if (buyButton) buyButton->interactable = false;
  SetShown(priceText, false);
  canCycle = true;
  ShowModeView();
}

void CustomizeSelector::ShowModeView() {
  if (!rotator) return;
  switch (currMode) {
  case PreviewMode::Paint: rotator->RotateView(); break;
  case PreviewMode::Wheel: rotator->SideView(); break;
  case PreviewMode::Spoiler: rotator->RearView(); break;
  case PreviewMode::Hood: rotator->FrontView(); break;
  }
}

void CustomizeSelector::StopCustomize() {
  canCycle = false;
  // Rebuilds from the fitted fields, which ConfirmPurchase has updated, so bought choices survive
  // and the rest go.
  if (currCustomize) currCustomize->RestoreVehicle();
}

void CustomizeSelector::CycleLeft() { Step(-1); }
void CustomizeSelector::CycleRight() { Step(1); }

void CustomizeSelector::Step(int delta) {
  if (!canCycle || !currCustomize) return;
  if (myAudio && cycleBeep) myAudio->PlayOneShot(cycleBeep);
  Pulse();
  Customize& c = *currCustomize;
  switch (currMode) {
  case PreviewMode::Paint:
    if (availableColors.empty()) break;
    colorIndex = StepWrapped(colorIndex, delta, availableColors.size());
    previewColor = availableColors[size_t(colorIndex)];
    Customize::Paint(c.bodyRenderer, previewColor);
    Customize::Paint(c.hoodRenderer, previewColor);
    Customize::Paint(c.spoilerRenderer, previewColor);
    break;
  case PreviewMode::Wheel:
    if (c.wheelModels.empty()) break;
    wheelIndex = StepWrapped(wheelIndex, delta, c.wheelModels.size());
    // Wheels are swapped on every mount and, unlike hood and spoiler, take no paint.
    for (Transform* mount : c.wheelVisuals)
      if (mount) c.Refit(*mount, c.wheelModels[size_t(wheelIndex)]);
    break;
  case PreviewMode::Hood:
    if (c.hoodModels.empty() || !c.hoodVisual) break;
    hoodIndex = StepWrapped(hoodIndex, delta, c.hoodModels.size());
    // Refit removes the old hood, so the new renderer must be kept or later painting would go to
    // the discarded part.
    c.hoodRenderer = c.Refit(*c.hoodVisual, c.hoodModels[size_t(hoodIndex)]);
    Customize::Paint(c.hoodRenderer, previewColor);
    break;
  case PreviewMode::Spoiler:
    if (c.spoilerModels.empty() || !c.spoilerVisual) break;
    spoilerIndex = StepWrapped(spoilerIndex, delta, c.spoilerModels.size());
    c.spoilerRenderer = c.Refit(*c.spoilerVisual, c.spoilerModels[size_t(spoilerIndex)]);
    Customize::Paint(c.spoilerRenderer, previewColor);
    break;
  }
  Offer();
}

bool CustomizeSelector::ShowingFitted() const {
  if (!currCustomize) return true;
  const Customize& c = *currCustomize;
  switch (currMode) {
  // Saved paint holds only whole bytes: a channel of 0.5 is stored as 7F and loads as 127/255,
  // about 0.498, so comparing floats directly would call the same paint different.
  case PreviewMode::Paint: return Customize::ColorToHex(previewColor) == Customize::ColorToHex(c.primaryDef);
  case PreviewMode::Wheel: return wheelIndex == c.wheelStyleDef;
  case PreviewMode::Spoiler: return spoilerIndex == c.spoilerStyleDef;
  case PreviewMode::Hood: return hoodIndex == c.hoodStyleDef;
  }
  return true;
}

void CustomizeSelector::Offer() {
  if (ShowingFitted()) {
    SetShown(buyImg, false);
    SetShown(priceText, false);
    return;
  }
  SetShown(buyImg, true);
  SetShown(priceText, true);
  // Without a wallet the button stays disabled; a balance of exactly 500 is enough.
  if (buyButton)
    buyButton->interactable = purchaseManager && purchaseManager->coinBalance >= PurchaseManager::kCustomizationPrice;
}

void CustomizeSelector::SetMode(PreviewMode mode, Image* highlight) {
  if (myAudio && modeBeep) myAudio->PlayOneShot(modeBeep);
  Pulse();
  // The old highlight goes off before activeHighlight is overwritten, or it would stay lit.
  SetShown(activeHighlight, false);
  currMode = mode;
  activeHighlight = highlight;
  SetShown(activeHighlight, true);
  SetShown(buyImg, false);
  SetShown(priceText, false);
  if (currCustomize) {
    currCustomize->RestoreVehicle();
    // Drops an unbought colour too, otherwise the next hood or spoiler preview would wear it.
    previewColor = currCustomize->primaryDef;
  }
}

void CustomizeSelector::PaintMode() { SetMode(PreviewMode::Paint, paintHighlight); }
void CustomizeSelector::WheelMode() { SetMode(PreviewMode::Wheel, wheelHighlight); }
void CustomizeSelector::SpoilerMode() { SetMode(PreviewMode::Spoiler, spoilerHighlight); }
void CustomizeSelector::HoodMode() { SetMode(PreviewMode::Hood, hoodHighlight); }

void CustomizeSelector::Select() {
  SetShown(priceText, true);
  // Marks the purchase as waiting before the confirm panel opens; the wallet ignores a
  // confirmation without it.
  if (purchaseManager) purchaseManager->RequestPurchase(PurchaseManager::PurchaseType::Customization);
  if (menuManager) menuManager->ConfirmMenu();
}

// Runs after the wallet has taken the coins. Each case writes the store, for the next load, and
// the car's fitted field, so that RestoreVehicle keeps the choice in this session.
void CustomizeSelector::ConfirmPurchase() {
  if (!currCustomize) return;
  Customize& c = *currCustomize;
  IStore& store = ServicesOf(engine()).store();
  std::string_view flag;
  switch (currMode) {
  case PreviewMode::Paint:
    store.SetString(keys::CarKey(c.carIndex, keys::kPrimarySuffix), Customize::ColorToHex(previewColor));
    c.primaryDef = previewColor;
    flag = keys::kBoughtPaint;
    break;
  case PreviewMode::Wheel:
    store.SetInt(keys::CarKey(c.carIndex, keys::kWheelStyleSuffix), wheelIndex);
    c.wheelStyleDef = wheelIndex;
    flag = keys::kBoughtWheels;
    break;
  case PreviewMode::Spoiler:
    store.SetInt(keys::CarKey(c.carIndex, keys::kSpoilerStyleSuffix), spoilerIndex);
    c.spoilerStyleDef = spoilerIndex;
    flag = keys::kBoughtSpoiler;
    break;
  case PreviewMode::Hood:
    store.SetInt(keys::CarKey(c.carIndex, keys::kHoodStyleSuffix), hoodIndex);
    c.hoodStyleDef = hoodIndex;
    flag = keys::kBoughtHood;
    break;
  }
  SetShown(buyImg, false);
  SetShown(priceText, false);
  if (!store.HasKey(flag)) store.SetInt(flag, 1);
}

void CustomizeSelector::Pulse() {
  if (feedback) ServicesOf(engine()).haptics().Selection();
}

} // namespace cs
