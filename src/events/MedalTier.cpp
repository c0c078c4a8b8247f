#include "events/MedalTier.h"

namespace cs {

namespace {
constexpr std::string_view kStored[] = {"incomplete", "bronze", "silver", "gold", "platinum"};
constexpr std::string_view kRecording[] = {"Incomplete", "Bronze", "Silver", "Gold", "Platinum"};
} // namespace

std::string_view StoredMedalName(MedalTier t) { return kStored[int(t)]; }
std::string_view RecordingMedalName(MedalTier t) { return kRecording[int(t)]; }

std::optional<MedalTier> ParseStoredMedal(std::string_view stored) {
  for (int i = 0; i < 5; ++i)
    if (stored == kStored[i]) return MedalTier(i);
  return std::nullopt;
}

} // namespace cs
