#pragma once
// Medal tiers in rising order, and their three written forms.
#include <optional>
#include <string>
#include <string_view>

namespace cs {

enum class MedalTier { Incomplete, Bronze, Silver, Gold, Platinum };

// The best-finish value kept in the saved store: "incomplete" … "platinum".
std::string_view StoredMedalName(MedalTier t);
// The value sent to the recording service: "Incomplete" … "Platinum".
std::string_view RecordingMedalName(MedalTier t);
// Reads a stored value; anything else (including the empty text) is no tier.
std::optional<MedalTier> ParseStoredMedal(std::string_view stored);

} // namespace cs
