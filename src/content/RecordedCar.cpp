/*
 * Rebuilds the look of the car in a recording from its text metadata. The car index is settled
 * first, since every fallback for paint and styles comes from that car's data; then the meshes are
 * made and hung under a new root. Values that can't be used are replaced one by one, so a bad
 * paint doesn't cost the recorded wheels.
 */
#include "content/RecordedCar.h"

#include <charconv>
#include <string>

#include "content/CarTemplate.h"
#include "content/ContentLibrary.h"
#include "engine/core/Render.h"
#include "garage/Customize.h"

namespace cs {

namespace {

using MetadataList = std::vector<std::pair<std::string, std::string>>;

// A recording's metadata and the file it came from, for the log lines.
struct Recorded {
  // Both members are references, so this must not outlive the caller's list and file name.
  const MetadataList& metadata;
  const std::string& file;
  const std::string* Metadata(std::string_view key) const {
    // The first match wins if a key occurs twice. The pointer leads into the caller's list, and
    // null means absent, which differs from an empty value.
    for (const auto& [k, v] : metadata)
      if (k == key) return &v;
    return nullptr;
  }
};

// A whole number in 0..max from the metadata; none when absent, with a line when it is there
// but does not read.
std::optional<int> ReadIndex(const Recorded& replay, const char* key, int max, Log& log) {
  const std::string* text = replay.Metadata(key);
  if (!text) return std::nullopt;
  int value = -1;
  const char* end = text->data() + text->size();
  auto [p, ec] = std::from_chars(text->data(), end, value);
  // The whole text must be used up: "12x" stops early at the x, an empty text or one too large for
  // an int sets the error code, and "-1" reads but is out of range.
  if (ec != std::errc() || p != end || value < 0 || value > max) {
    log.Warning("[replay] " + replay.file + ": \"" + key + "\" is not a number from 0 to " + std::to_string(max) +
                "; the car's own is shown");
    return std::nullopt;
  }
  return value;
}

MeshRenderer& AddMesh(Engine& e, Transform& parent, const char* name, std::shared_ptr<const Mesh> mesh) {
  GameObject& o = e.CreateObject(name, &parent);
  auto& mr = o.AddComponent<MeshRenderer>();
  mr.mesh = std::move(mesh);
  return mr;
}

// Picks the recorded style, else the car's built-in one, else the first. With three meshes, a
// recorded 7 and a built-in 1, the result is mesh 1. Null comes back only for an empty list;
// otherwise the pointer leads into `meshes`, which must stay alive while it is used.
template <class List>
const std::shared_ptr<const Mesh>* Style(const List& meshes, std::optional<int> recorded, int builtIn) {
  if (recorded && size_t(*recorded) < meshes.size()) return &meshes[size_t(*recorded)];
  if (builtIn >= 0 && size_t(builtIn) < meshes.size()) return &meshes[size_t(builtIn)];
  return meshes.empty() ? nullptr : &meshes.front();
}

} // namespace

GameObject* BuildRecordedCar(Engine& e, const ContentLibrary& content, Transform& parent,
                             const ReplayRecorder::Replay& replay) {
  return BuildRecordedCar(e, content, parent, replay.metadata, replay.file);
}

GameObject* BuildRecordedCar(Engine& e, const ContentLibrary& content, Transform& parent, const MetadataList& metadata,
                             const std::string& file) {
  const Recorded replay{metadata, file};
  const std::optional<int> index = ReadIndex(replay, "Car", 1000, e.log);
  const CarData* car = index ? content.Car(*index) : nullptr;
  // Leaves before any object is created, so a null result means an unchanged scene. An absent
  // index passes silently here, and an unreadable one was logged by ReadIndex.
  if (!car) {
    if (index) e.log.Warning("[replay] " + replay.file + " was driven with car " + std::to_string(*index) +
                             ", which this game does not have; a plain body is shown");
    return nullptr;
  }
  Color paint = car->look.paint;
  if (const std::string* text = replay.Metadata("Paint")) {
    // The length is tested first, so only a text of exactly six characters is handed to the
    // converter.
    if (std::optional<Color> c = text->size() == 6 ? Customize::HexToColor(*text) : std::nullopt) paint = *c;
    else e.log.Warning("[replay] " + replay.file + ": \"Paint\" is not a colour RRGGBB; the car's own is shown");
  }
  const std::optional<int> wheels = ReadIndex(replay, "Wheels", 1000, e.log);
  const std::optional<int> hood = ReadIndex(replay, "Hood", 1000, e.log);
  const std::optional<int> spoiler = ReadIndex(replay, "Spoiler", 1000, e.log);

  // A local set: each renderer takes its own shared pointer to the chosen mesh, so those in use
  // live on after the return and the rest are freed.
  const CarMeshes meshes = MakeCarMeshes(*car);
  e.BeginBatch();
  GameObject& root = e.CreateObject("ReplayCar", &parent);
  GameObject& anchor = e.CreateObject("bodyAnchor", &root.transform());
  anchor.transform().localPosition = car->look.anchor;
  MeshRenderer& body = AddMesh(e, anchor.transform(), "Body", meshes.body);
  Customize::Paint(&body, paint);
  const CarBodyLayout layout = MeasureCarBody(car->look.shape);
  // Hood and spoiler hang under the body, so their layout points count from it and they follow the
  // anchor's offset. Each has its own renderer and has to be painted separately.
  if (const auto* m = Style(meshes.hoods, hood, car->styles.hood)) {
    MeshRenderer& r = AddMesh(e, body.transform(), "Hood", *m);
    r.transform().localPosition = layout.hoodCenter;
    Customize::Paint(&r, paint);
  }
  if (const auto* m = Style(meshes.spoilers, spoiler, car->styles.spoiler)) {
    MeshRenderer& r = AddMesh(e, body.transform(), "Spoiler", *m);
    r.transform().localPosition = layout.spoilerPoint;
    Customize::Paint(&r, paint);
  }
  if (const auto* m = Style(meshes.wheels, wheels, car->styles.wheel))
    for (size_t i = 0; i < 4; ++i) {
      // Wheels hang from the root, so the body anchor doesn't shift them. One index picks both
      // name and position, so the two arrays must keep the same wheel order. All four share one
      // mesh and stay unpainted.
      GameObject& base = e.CreateObject(kWheelBaseNames[i], &root.transform());
      base.transform().localPosition = car->wheels.positions[i];
      AddMesh(e, base.transform(), "Wheel", *m);
    }
  e.EndBatch();
  return &root;
}

} // namespace cs
