/*
 * Converts medal tiers to and from text, using the enum value as an index into two parallel
 * tables. Parsing searches the same lowercase table that StoredMedalName indexes, so a written
 * name reads back as the same tier.
 */
#include "events/MedalTier.h"

#include "engine/core/Log.h"
#include "platform/IStore.h"
#include "platform/TextTable.h"

namespace cs {

namespace {
// Entries must stay in enumerator order, because the code casts between index and tier without a
// range check.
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

std::optional<MedalTier> ReadBestFinish(const IStore& store, std::string_view key, Log& log) {
  if (!store.HasKey(key)) return std::nullopt;
  const std::string stored = store.GetString(key);
  if (auto tier = ParseStoredMedal(stored)) return tier;
  log.Warning("[events] the best finish of " + std::string(key) + " is not a medal (\"" + ShownText(stored, 64) +
              "\"); it reads as incomplete");
  return MedalTier::Incomplete;
}

} // namespace cs
