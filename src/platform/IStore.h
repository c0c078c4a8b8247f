#pragma once
// The saved store: one flat map from a text key to a 32-bit integer or a text string,
// kept between launches. Reads are cheap (a cache); a write is visible to every later read
// at once and becomes durable no later than the next Flush.
//
// Each key is meant to be used with one type. A key read with the other type reads as
// absent (the fallback, or "") and is reported once per key in the log; it never crashes.
#include <cstdint>
#include <string>
#include <string_view>

namespace cs {

class IStore {
public:
  virtual ~IStore() = default;

  virtual bool HasKey(std::string_view key) const = 0;
  virtual int32_t GetInt(std::string_view key, int32_t fallback = 0) const = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual std::string GetString(std::string_view key) const = 0; // absent reads ""
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void DeleteAll() = 0;

  // End of frame: makes every write so far durable (one transaction for the whole frame).
  virtual void Flush() = 0;
  // False when the store runs from memory only (no save file could be used): progress of
  // this session is kept while the game runs but lost when it quits.
  virtual bool IsPersistent() const = 0;
};

} // namespace cs
