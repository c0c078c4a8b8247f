#pragma once
// Studio scenes for looking at the cars: one car on a plain floor under the sun, seen from
// a fixed camera, and sheets that line up copies of one car in each part style. The gallery
// command (countersteer --gallery DIR) renders them to pictures for authors and reviewers.
#include <string>
#include <vector>

#include "content/ContentLibrary.h"
#include "engine/core/Engine.h"

namespace cs {

class CarParts;

enum class StudioView { FrontQuarter, RearQuarter, Side };

// Builds the studio with car `index` of `content` standing on its wheels at the origin,
// seen from `view`. The car's driving model stays off and its body is held still.
void BuildCarStudio(Engine& engine, ContentLibrary& content, int index, StudioView view);

enum class PartKind { Wheel, Hood, Spoiler };

// Builds a row of copies of car `index`, the k-th fitted with style k of `kind` (every other
// part as built), seen from where that kind shows best.
void BuildPartSheet(Engine& engine, ContentLibrary& content, int index, PartKind kind);

// Replaces the part fitted on each mount of `kind` with style `style` of its model list,
// painted with the car's default colour (hoods and spoilers). False when the style is not
// in the list.
bool RefitStyle(Engine& engine, CarParts& parts, PartKind kind, int style);

// The scenes the gallery shows for the tracks: the first event of each track, in build order.
std::vector<std::string> TrackStartScenes(const Engine& engine);

} // namespace cs
