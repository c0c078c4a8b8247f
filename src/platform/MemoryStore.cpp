/*
 * Keeps the pairs in one hash map whose variant records each value's type. The getters check that
 * type and answer a mismatch as if the key were absent, while the setters let the newest write
 * replace value and type together.
 */
#include "platform/MemoryStore.h"

#include "engine/core/Log.h"

namespace cs {

// Tells presence only: a key of either type counts, even where a getter would give its fallback.
bool MemoryStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int32_t MemoryStore::GetInt(std::string_view key, int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const int32_t* v = std::get_if<int32_t>(&it->second)) return *v;
  ReportTypeOnce(key, "holds a string but was read as an integer; reading the fallback");
  return fallback;
}

std::string MemoryStore::GetString(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  ReportTypeOnce(key, "holds an integer but was read as a string; reading \"\"");
  return {};
}

void MemoryStore::SetInt(std::string_view key, int32_t value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    // Only a new key is copied into a std::string; the lookup takes the view as it is.
    values_.emplace(std::string(key), value);
    return;
  }
  // The latest write decides the type; a change of type is a slip worth a line.
  if (!std::holds_alternative<int32_t>(it->second))
    ReportTypeOnce(key, "held a string and is now written as an integer");
  it->second = value;
}

void MemoryStore::SetString(std::string_view key, std::string_view value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::string(value));
    return;
  }
  if (!std::holds_alternative<std::string>(it->second))
    ReportTypeOnce(key, "held an integer and is now written as a string");
  it->second = std::string(value);
}

void MemoryStore::DeleteAll() { values_.clear(); }

// The pointer leads into the map: later inserts leave it valid, DeleteAll does not.
const StoreValue* MemoryStore::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

// The order is unspecified, and fn must not add keys or clear the store during the loop.
void MemoryStore::ForEach(const std::function<void(const std::string&, const StoreValue&)>& fn) const {
  for (const auto& [key, value] : values_) fn(key, value);
}

void MemoryStore::ReportTypeOnce(std::string_view key, const char* what) const {
  if (reported_.find(key) != reported_.end()) return;
  // Reads and writes share this set, so one report of either kind silences the key.
  reported_.emplace(key);
  if (log_) log_->Warning("[store] key \"" + std::string(key) + "\" " + what);
}

} // namespace cs
