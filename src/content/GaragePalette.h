#pragma once
// The garage's paint palette, data/garage/palette.json: the colours the customization
// screen steps through, the same for every car, as colour text in stepping order.
//
//   { "colors": ["CC0F14", "F2590D", ...] }
//
// From 1 to 64 colours; a colour given twice is refused (the arrows would seem to do
// nothing on the second), as is anything the data reader refuses (a text that is not
// "RRGGBB", an unknown field), with one message naming the file and the field.
#include <string>
#include <vector>

#include "content/CarData.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"

namespace cs {

inline constexpr size_t kMaxPaletteColors = 64;

// data/garage/palette.json under the data folder.
std::string GaragePalettePath(const std::string& dataDir);

// Reads the palette; false (and `out` untouched, `error` the message) when it is refused.
bool LoadGaragePalette(const std::string& path, std::vector<Color>& out, std::string& error);

// The palette the garage offers: the file's, or, when the file is refused, the cars' own
// factory paints (each once, in car order), so paint can still be previewed and bought; the
// refusal is logged as an error. White alone when there is not even a car.
std::vector<Color> GaragePaletteOrFallback(const std::string& path, const std::vector<CarData>& cars, Log& log);

} // namespace cs
