#include "garage/Customize.h"

#include <algorithm>
#include <cstdio>

#include "garage/CarParts.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "platform/TextTable.h"

namespace cs {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

uint8_t ToByte(float channel) { return uint8_t(std::clamp(channel, 0.0f, 1.0f) * 255.0f); }

// Takes the mount's first child away. It leaves at the end of the frame; detached and
// hidden at once, so the mount's first child is the fresh part. (Destroying at once an
// object made in the same creation batch is not safe in the engine.)
void RemoveFirstChild(Transform& mount) {
  Transform* old = mount.GetChild(0);
  if (!old) return;
  GameObject& o = old->gameObject();
  o.transform().SetParent(nullptr, false);
  o.SetActive(false);
  o.engine().Destroy(o);
}

// A style index that names one of the models.
bool HasStyle(const std::vector<Template>& models, int32_t i) { return i >= 0 && size_t(i) < models.size(); }

MeshRenderer* FitOn(Transform& mount, const Template& model) {
  if (!model) return nullptr;
  return FitPart(mount.gameObject().engine(), mount, model).GetComponent<MeshRenderer>();
}

} // namespace

std::string Customize::ColorToHex(Color c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", ToByte(c.r), ToByte(c.g), ToByte(c.b));
  return text;
}

std::optional<Color> Customize::HexToColor(std::string_view hex) {
  if (hex.size() < 6) return std::nullopt;
  int bytes[3];
  for (int i = 0; i < 3; ++i) {
    int hi = HexDigit(hex[size_t(2 * i)]), lo = HexDigit(hex[size_t(2 * i + 1)]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = hi * 16 + lo;
  }
  return Color{float(bytes[0]) / 255.0f, float(bytes[1]) / 255.0f, float(bytes[2]) / 255.0f, 1.0f};
}

void Customize::Paint(MeshRenderer* r, Color c) {
  if (r) r->material.SetColor(kPaintParam, c);
}

void Customize::TakeParts(const CarParts& p) {
  carIndex = p.carIndex;
  bodyRenderer = p.bodyRenderer;
  wheelVisuals = p.wheelVisuals;
  hoodVisual = p.hoodVisual;
  spoilerVisual = p.spoilerVisual;
  wheelModels = p.wheelModels;
  hoodModels = p.hoodModels;
  spoilerModels = p.spoilerModels;
  wheelStyleDef = p.wheelStyleDef;
  hoodStyleDef = p.hoodStyleDef;
  spoilerStyleDef = p.spoilerStyleDef;
  defaultColor = p.defaultColor;
}

int32_t Customize::LoadStyle(std::string_view suffix, int32_t builtIn, size_t count, const char* kind) {
  IStore& store = ServicesOf(engine()).store();
  const std::string key = keys::CarKey(carIndex, suffix);
  if (!store.HasKey(key)) {
    store.SetInt(key, builtIn);
    return builtIn;
  }
  int32_t stored = store.GetInt(key);
  if (stored < 0 || size_t(stored) >= count) {
    // Never written by the game; the stored value stays as it is.
    engine().log.Warning("[garage] " + key + " = " + std::to_string(stored) + " is not a " + kind +
                         " style of car " + std::to_string(carIndex) + "; fitting its built-in style " +
                         std::to_string(builtIn));
    return builtIn;
  }
  return stored;
}

void Customize::Awake() {
  IStore& store = ServicesOf(engine()).store();
  // 1. paint
  const std::string paintKey = keys::CarKey(carIndex, keys::kPrimarySuffix);
  if (store.HasKey(paintKey)) {
    std::string text = store.GetString(paintKey);
    if (std::optional<Color> c = HexToColor(text)) {
      primaryDef = *c;
    } else {
      // Malformed text is never written by the game: paint the car's own colour and leave
      // the stored text alone.
      engine().log.Warning("[garage] " + paintKey + " = \"" + ShownText(text, 32) +
                           "\" is not a colour (RRGGBB); painting car " +
                           std::to_string(carIndex) + " its default colour");
      primaryDef = defaultColor;
    }
  } else {
    primaryDef = defaultColor;
    store.SetString(paintKey, ColorToHex(defaultColor));
  }
  // 2. styles, in this order
  wheelStyleDef = LoadStyle(keys::kWheelStyleSuffix, wheelStyleDef, wheelModels.size(), "wheel");
  spoilerStyleDef = LoadStyle(keys::kSpoilerStyleSuffix, spoilerStyleDef, spoilerModels.size(), "spoiler");
  hoodStyleDef = LoadStyle(keys::kHoodStyleSuffix, hoodStyleDef, hoodModels.size(), "hood");
  // 3.-6. the mounts are empty as authored: creation only adds
  Paint(bodyRenderer, primaryDef);
  if (hoodVisual && HasStyle(hoodModels, hoodStyleDef)) {
    hoodRenderer = FitOn(*hoodVisual, hoodModels[size_t(hoodStyleDef)]);
    Paint(hoodRenderer, primaryDef);
  }
  if (spoilerVisual && HasStyle(spoilerModels, spoilerStyleDef)) {
    spoilerRenderer = FitOn(*spoilerVisual, spoilerModels[size_t(spoilerStyleDef)]);
    Paint(spoilerRenderer, primaryDef);
  }
  if (HasStyle(wheelModels, wheelStyleDef))
    for (Transform* mount : wheelVisuals)
      if (mount) FitOn(*mount, wheelModels[size_t(wheelStyleDef)]);
}

MeshRenderer* Customize::Refit(Transform& mount, const Template& model) {
  RemoveFirstChild(mount);
  return FitOn(mount, model);
}

void Customize::RestoreVehicle() {
  Paint(bodyRenderer, primaryDef);
  if (HasStyle(wheelModels, wheelStyleDef))
    for (Transform* mount : wheelVisuals)
      if (mount) Refit(*mount, wheelModels[size_t(wheelStyleDef)]);
  if (spoilerVisual && HasStyle(spoilerModels, spoilerStyleDef)) {
    spoilerRenderer = Refit(*spoilerVisual, spoilerModels[size_t(spoilerStyleDef)]);
    Paint(spoilerRenderer, primaryDef);
  }
  if (hoodVisual && HasStyle(hoodModels, hoodStyleDef)) {
    hoodRenderer = Refit(*hoodVisual, hoodModels[size_t(hoodStyleDef)]);
    Paint(hoodRenderer, primaryDef);
  }
}

} // namespace cs
