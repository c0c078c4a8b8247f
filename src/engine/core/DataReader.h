#pragma once
// The one reader for the game's JSON files (cars, tracks, events, texts, sound recipes,
// service identifiers, replays). Every refusal is one line naming the file and the field by
// its dotted path:
//   data/cars/car_0.json: field "tuning.rideHeight" must be above 0
//   data/tracks/oval.json: field "segments[3].arc" must be from 1 to 2000
//   data/tracks/oval.json: field "coneSpacng" is unknown (did you mean "coneSpacing"?)
//
// Rules every file gets without asking:
//   - a field the parser never asks for is refused as unknown when its object is closed
//     (the DataObject goes out of scope), so a misspelt optional field cannot fall back to
//     its default in silence; "comment" (a text) is allowed in every object;
//   - every number is read with its range, checked after conversion to the field's type
//     (1e39 is no float, 2147483648 no int), so no value outside it reaches the game;
//   - colours are colour text, "RRGGBB" or, where a colour has alpha, "RRGGBBAA"
//     (upper-case hexadecimal digits, as the saved store keeps colours).
// Reads return true when they stored a value; `out` is left as it was otherwise. Every fault
// is kept (faults()), error() is the first: a loader that refuses a file as a whole reports
// error(); one that keeps the good fields (service identifiers) reports each fault.
//
//   DataReader r("data/cars/car_0.json");
//   if (!r.Load()) return Refuse(r.error());
//   {
//     DataObject root = r.Root();
//     DataObject t = root.Object("tuning");
//     t.Number("rideHeight", car.rideHeight, Above(0), 5);
//     t.OptionalNumber("turnSpeed", car.turnSpeed, Above(0), 100);
//   }                                   // unknown fields are checked here
//   if (!r.ok()) return Refuse(r.error());
//
// No exception leaves the reader.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace cs {

class DataObject;
class DataList;

// An exclusive lower bound: Number("mass", m, Above(0), 1e4) takes 0 < m <= 10000.
struct Above {
  // A constructor: clang, as the mobile toolchains use it, does not take Above(0) as
  // aggregate initialisation yet.
  constexpr explicit Above(double v) noexcept : value(v) {}
  double value;
};

// Rules for a text field.
struct TextRule {
  size_t maxBytes = 1024;
  bool allowEmpty = false;
};

enum class Alpha { No, Allowed };

// What a field holds, for fields that take more than one shape (a number or an object).
enum class DataKind { Missing, Null, Bool, Number, Text, List, Object };

class DataReader {
public:
  static constexpr size_t kMaxFileBytes = 4u << 20; // far above any authored file
  static constexpr size_t kNoValueLimit = SIZE_MAX;

  explicit DataReader(std::string file);
  ~DataReader();
  DataReader(const DataReader&) = delete;
  DataReader& operator=(const DataReader&) = delete;

  // Reads the file named at construction (at most maxBytes) and parses it. `maxValues`
  // bounds the values the parsed tree may hold (see ParseJsonText).
  bool Load(size_t maxBytes = kMaxFileBytes, size_t maxValues = kNoValueLimit);
  // Parses `text` as the file's contents. The file must hold one JSON object.
  bool Parse(std::string_view text, size_t maxValues = kNoValueLimit);
  // Takes a value parsed elsewhere (a copy); it must be one JSON object.
  bool ParseValue(const nlohmann::json& value);
  // The root object; reading it before a successful Load/Parse gives an absent object.
  DataObject Root();

  bool ok() const { return faults_.empty(); }
  const std::string& error() const; // the first fault, "" when clean
  const std::vector<std::string>& faults() const { return faults_; }
  const std::string& file() const { return file_; }

  // Records a fault of the field at `path` (dotted), e.g. a rule between two fields.
  void Fail(std::string_view path, std::string_view what);
  // Records a fault of the whole file ("<file>: <what>").
  void FailFile(std::string_view what);

private:
  std::string file_;
  std::unique_ptr<nlohmann::json> root_;
  std::vector<std::string> faults_;
};

// One object of the file. Move-only, and never outlives its DataReader; when it is
// destroyed it refuses the fields no read asked for. An absent object (a missing optional section, or one that failed) reads
// nothing and records nothing.
class DataObject {
public:
  DataObject() = default;
  DataObject(DataReader* reader, const nlohmann::json* node, std::string path);
  ~DataObject();
  DataObject(DataObject&& other) noexcept;
  DataObject& operator=(DataObject&& other) noexcept;
  DataObject(const DataObject&) = delete;
  DataObject& operator=(const DataObject&) = delete;

  explicit operator bool() const { return node_ != nullptr; }
  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view key) const; // "path.key"
  DataReader* reader() const { return reader_; }

  bool Has(std::string_view key) const; // present (does not count as asking for it)
  // Marks `key` as a field of this object and tells whether it is present: the test of an
  // optional field (so a misspelling of it is refused with "did you mean").
  bool Optional(std::string_view key);
  size_t size() const;                  // number of fields
  DataKind KindOf(std::string_view key) const;
  // Every field name, in order; each counts as asked for (maps like replay metadata).
  std::vector<std::string> Keys();
  void Fail(std::string_view key, std::string_view what); // a fault of field `key`
  void Skip(std::string_view key);                         // allowed and ignored

  DataObject Object(std::string_view key);
  DataObject OptionalObject(std::string_view key);
  // A list of minSize to maxSize entries.
  DataList List(std::string_view key, size_t minSize, size_t maxSize);
  DataList OptionalList(std::string_view key, size_t minSize, size_t maxSize);

  // A number in [lo, hi] (or (lo, hi] with Above). Integer types take whole numbers only.
  template <class T> bool Number(std::string_view key, T& out, std::type_identity_t<T> lo, std::type_identity_t<T> hi);
  template <class T> bool Number(std::string_view key, T& out, Above lo, std::type_identity_t<T> hi);
  template <class T>
  bool OptionalNumber(std::string_view key, T& out, std::type_identity_t<T> lo, std::type_identity_t<T> hi) {
    return Optional(key) && Number(key, out, lo, hi);
  }
  template <class T> bool OptionalNumber(std::string_view key, T& out, Above lo, std::type_identity_t<T> hi) {
    return Optional(key) && Number(key, out, lo, hi);
  }

  bool Bool(std::string_view key, bool& out);
  bool OptionalBool(std::string_view key, bool& out) { return Optional(key) && Bool(key, out); }
  bool String(std::string_view key, std::string& out, TextRule rule = {});
  bool OptionalString(std::string_view key, std::string& out, TextRule rule = {}) {
    return Optional(key) && String(key, out, rule);
  }
  // One of `names`; `index` takes its position in the list.
  bool Choice(std::string_view key, size_t& index, const std::vector<std::string_view>& names);
  template <class E> bool Choice(std::string_view key, E& out, std::initializer_list<std::pair<std::string_view, E>> options);
  // [x, y, z], each in [lo, hi].
  bool Vector3(std::string_view key, Vec3& out, float lo, float hi);
  bool OptionalVector3(std::string_view key, Vec3& out, float lo, float hi) { return Optional(key) && Vector3(key, out, lo, hi); }
  bool ColorText(std::string_view key, Color& out, Alpha alpha = Alpha::No);
  // A collision layer, 0..31.
  bool Layer(std::string_view key, int& out);
  bool OptionalColorText(std::string_view key, Color& out, Alpha alpha = Alpha::No) {
    return Optional(key) && ColorText(key, out, alpha);
  }

private:
  const nlohmann::json* Field(std::string_view key); // marks it asked for; records "is missing"
  void Close();

  DataReader* reader_ = nullptr;
  const nlohmann::json* node_ = nullptr;
  std::string path_;
  std::vector<std::string> asked_; // field names the parser asked for (for unknown fields)
  bool allAsked_ = false;          // Keys() was called: every field is known
};

// One list of the file. Entries are read by position; every entry is checked as it is read.
class DataList {
public:
  DataList() = default;
  DataList(DataReader* reader, const nlohmann::json* node, std::string path);

  explicit operator bool() const { return node_ != nullptr; }
  size_t size() const;
  const std::string& path() const { return path_; }
  std::string PathOf(size_t i) const; // "path[i]"
  DataReader* reader() const { return reader_; }
  void Fail(size_t i, std::string_view what);

  bool IsNull(size_t i) const;
  DataObject Object(size_t i);
  DataList List(size_t i, size_t minSize, size_t maxSize);
  template <class T> bool Number(size_t i, T& out, std::type_identity_t<T> lo, std::type_identity_t<T> hi);
  template <class T> bool Number(size_t i, T& out, Above lo, std::type_identity_t<T> hi);
  bool Bool(size_t i, bool& out);
  bool String(size_t i, std::string& out, TextRule rule = {});
  bool Vector3(size_t i, Vec3& out, float lo, float hi);
  bool ColorText(size_t i, Color& out, Alpha alpha = Alpha::No);
  bool Layer(size_t i, int& out); // a collision layer, 0..31

  // The whole list as values of one kind (the list's own size limits were given to List).
  template <class T> bool Numbers(std::vector<T>& out, std::type_identity_t<T> lo, std::type_identity_t<T> hi);
  bool Strings(std::vector<std::string>& out, TextRule rule = {});
  bool Vector3s(std::vector<Vec3>& out, float lo, float hi);

private:
  const nlohmann::json* Entry(size_t i) const;

  DataReader* reader_ = nullptr;
  const nlohmann::json* node_ = nullptr;
  std::string path_;
};

// Colour text to a colour: "RRGGBB" (alpha 1) or, when alpha is allowed, "RRGGBBAA";
// upper-case hexadecimal digits only. False (and `out` untouched) otherwise.
bool ParseColorText(std::string_view text, Color& out, Alpha alpha = Alpha::No);
// A colour as "RRGGBB" (channels rounded to 0..255; alpha dropped).
std::string ColorTextOf(Color c);

// The whole file as text when it can be read and holds at most maxBytes.
bool ReadTextFile(const std::string& path, std::string& out, size_t maxBytes = DataReader::kMaxFileBytes);

// Parses JSON text as every file of the game is parsed. A key given twice in one object is
// refused (the parser would keep the last one in silence), and the tree is built with at
// most `maxValues` values (objects, lists and plain values), so a file of tiny values cannot
// make a tree many times its own size. False with `why` (and `path`, the dotted path of the
// field at fault, when there is one) otherwise.
bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& path, std::string& why,
                   size_t maxValues = DataReader::kNoValueLimit);

template <class E>
bool DataObject::Choice(std::string_view key, E& out, std::initializer_list<std::pair<std::string_view, E>> options) {
  std::vector<std::string_view> names;
  for (const auto& o : options) names.push_back(o.first);
  size_t index = 0;
  if (!Choice(key, index, names)) return false;
  out = (options.begin() + index)->second;
  return true;
}

} // namespace cs
