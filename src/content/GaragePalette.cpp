/*
 * Builds the list of paints the garage offers, from the palette file or, when that is refused,
 * from the cars' own paints. Colours gather in a local vector and are handed over only once the
 * reader has nothing to report, so a half-read list never reaches the caller.
 */
#include "content/GaragePalette.h"

#include <map>

#include "engine/core/DataReader.h"

namespace cs {

std::string GaragePalettePath(const std::string& dataDir) { return dataDir + "/garage/palette.json"; }

bool LoadGaragePalette(const std::string& path, std::vector<Color>& out, std::string& error) {
  DataReader r(path);
  std::vector<Color> colors;
  if (r.Load()) {
    DataObject root = r.Root();
    DataList list = root.List("colors", 1, kMaxPaletteColors);
    std::map<std::string, size_t> first; // colour text -> the entry that gave it first
    for (size_t i = 0; i < list.size(); ++i) {
      Color c;
      if (!list.ColorText(i, c)) continue;
      // Keyed by the text made from the parsed colour, so two spellings of one colour count as a
      // repeat. A failed emplace leaves `prior` on the earlier entry, which the message names.
      auto [prior, fresh] = first.emplace(ColorTextOf(c), i);
      if (!fresh) list.Fail(i, "repeats " + list.PathOf(prior->second) + " (\"" + prior->first + "\")");
      colors.push_back(c);
    }
  }
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  out = std::move(colors);
  return true;
}

std::vector<Color> GaragePaletteOrFallback(const std::string& path, const std::vector<CarData>& cars, Log& log) {
  std::vector<Color> palette;
  std::string error;
  if (LoadGaragePalette(path, palette, error)) return palette;
  std::map<std::string, bool> seen;
  // The map only answers "seen before?"; the order comes from this loop.
  for (const CarData& car : cars)
    if (seen.emplace(ColorTextOf(car.look.paint), true).second) palette.push_back(car.look.paint);
  if (palette.empty()) palette.push_back({1, 1, 1, 1});
  log.Error("[garage] " + error + " (the palette falls back to the cars' own " +
            std::to_string(palette.size()) + " paints)");
  return palette;
}

} // namespace cs
