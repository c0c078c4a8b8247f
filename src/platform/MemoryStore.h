#pragma once
// The saved store held in memory only: the store of tests, the cache behind the SQLite
// store, and the fallback when no save file can be used.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "platform/IStore.h"

namespace cs {

class Log;

// One stored value: a 32-bit integer or a text string.
using StoreValue = std::variant<int32_t, std::string>;

class MemoryStore final : public IStore {
public:
  // Type mismatches are reported to log (once per key); without a log they are only ignored.
  explicit MemoryStore(Log* log = nullptr) : log_(log) {}

  bool HasKey(std::string_view key) const override;
  int32_t GetInt(std::string_view key, int32_t fallback = 0) const override;
  void SetInt(std::string_view key, int32_t value) override;
  std::string GetString(std::string_view key) const override;
  void SetString(std::string_view key, std::string_view value) override;
  void DeleteAll() override;
  void Flush() override {}
  bool IsPersistent() const override { return false; }

  // The raw value of a key (nullptr when absent), without the type check of the getters.
  const StoreValue* Find(std::string_view key) const;
  size_t Size() const { return values_.size(); }
  void ForEach(const std::function<void(const std::string&, const StoreValue&)>& fn) const;

private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, StoreValue, KeyHash, std::equal_to<>>;
  using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

  void ReportTypeOnce(std::string_view key, const char* what) const;

  Log* log_ = nullptr;
  Map values_;
  mutable KeySet reported_; // keys whose type confusion has been logged already
};

} // namespace cs
