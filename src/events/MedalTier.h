#pragma once
// Medal tiers in rising order, and their three written forms.
#include <optional>
#include <string>
#include <string_view>

namespace cs {

class IStore;
class Log;

enum class MedalTier { Incomplete, Bronze, Silver, Gold, Platinum };

// The best-finish value kept in the saved store: "incomplete" … "platinum".
std::string_view StoredMedalName(MedalTier t);
// The value sent to the recording service: "Incomplete" … "Platinum".
std::string_view RecordingMedalName(MedalTier t);
// Reads a stored value; anything else (including the empty text) is no tier.
std::optional<MedalTier> ParseStoredMedal(std::string_view stored);
// The best finish kept under an event's key, as the picker and the results read it: no key
// is no tier; a value outside the five (an edited or damaged save) reads as incomplete, so it
// neither opens a track nor blocks the next medal, with one line in the log.
std::optional<MedalTier> ReadBestFinish(const IStore& store, std::string_view key, Log& log);

} // namespace cs
