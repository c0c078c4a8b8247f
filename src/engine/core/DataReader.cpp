/*
 * Turns JSON text into checked, typed values and collects a message for a fault instead of
 * throwing. Text goes through ParseJsonText, a fast single pass with a slower checked parse behind
 * it, and the tree is owned by DataReader. DataObject and DataList are views holding raw pointers
 * into that tree, so the reader must outlive them and must not load again while they are in use.
 * Reads go through shared helpers that write the output only on success. An object remembers the
 * keys it was asked for, and closing it reports the rest as unknown.
 */
#include "engine/core/DataReader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

namespace cs {

using nlohmann::json;

namespace {

constexpr size_t kMaxFaults = 64;      // a file full of faults must not fill the memory
constexpr size_t kMaxPathBytes = 200;  // of a field's path in a message
constexpr size_t kMaxUnknownReported = 8; // per object; the first is the one that matters

// 12, 0.5, -2.25, 1e+06: short and exact enough for a message.
std::string FormatNumber(double v) {
  // Below 1e15 a whole number has at most 15 digits and a sign, so it fits the buffer. Larger or
  // fractional values take the stream's shorter form below, which also copes with infinities and
  // NaN.
  if (std::isfinite(v) && std::abs(v) < 1e15 && v == std::floor(v)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  std::ostringstream s;
  s.precision(7);
  s << v;
  return s.str();
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Counts the single-letter insertions, deletions and replacements that turn a into b, keeping one
// row of the usual table. Before round i, row[j] is the distance from the first i-1 letters of a
// to the first j of b. "colr" against "color" gives 1.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is the diagonal neighbour of the next column, so it is saved before being
      // overwritten.
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// error() returns a reference, so the no-fault case needs a string that outlives the call.
const std::string kNoError;

// Lets the range check below ask about a sign for signed and unsigned types alike.
template <class T> constexpr bool IsNegative(T v) {
  if constexpr (std::is_signed_v<T>) return v < 0;
  else return false;
}

// The range check shared by fields and list entries. `path` is called only on a fault, so a
// long list of good numbers builds no strings.
template <class T, class PathFn>
bool ReadNumber(DataReader* r, const json& v, PathFn&& path, T& out, double lo, bool loOpen, T hi) {
  if constexpr (std::is_floating_point_v<T>) {
    if (!v.is_number()) {
      r->Fail(path(), "must be a number");
      return false;
    }
    // Compared as a double against the field type's own bounds, so a value beyond the type
    // (1e39 for a float) or not finite never converts.
    const double d = v.get<double>();
    // The comparisons are written negated so that NaN, for which every comparison is false, counts
    // as out of range.
    const bool low = loOpen ? !(d > lo) : !(d >= lo);
    if (low || !(d <= double(hi))) {
      // A closed range names both ends. An open one names the end that was broken: with "above 0,
      // at most 10", a 0 gives "must be above 0" and a 12 gives "must be at most 10".
      if (!loOpen)
        r->Fail(path(), "must be from " + FormatNumber(lo) + " to " + FormatNumber(double(hi)));
      else if (low)
        r->Fail(path(), "must be above " + FormatNumber(lo));
      else
        r->Fail(path(), "must be at most " + FormatNumber(double(hi)));
      return false;
    }
    out = T(d);
    return true;
  } else {
    static_assert(std::is_integral_v<T>);
    // A number written with a fraction or exponent is stored as a double, so 3.0 is refused here
    // as well as 3.5.
    if (!v.is_number_integer()) {
      r->Fail(path(), "must be a whole number");
      return false;
    }
    const T tlo = T(lo);
    bool inside = false;
    T value{};
    if (v.is_number_unsigned()) {
      const uint64_t u = v.get<uint64_t>();
      // Signs are settled before the bounds are cast to unsigned. With the range -5 to 10 and the
      // value 3, casting -5 would give a huge lower bound and refuse the 3; with a negative upper
      // bound the cast would let nearly everything in.
      if (!IsNegative(hi) && u <= uint64_t(hi) && (IsNegative(tlo) || u >= uint64_t(tlo))) {
        inside = true;
        value = T(u);
      }
    } else {
      const int64_t s = v.get<int64_t>();
      if constexpr (std::is_signed_v<T>) {
        if (s >= int64_t(tlo) && s <= int64_t(hi)) {
          inside = true;
          value = T(s);
        }
      } else {
        // The sign test comes first because a negative s cast to unsigned would look like a very
        // large valid number.
        if (s >= 0 && uint64_t(s) >= uint64_t(tlo) && uint64_t(s) <= uint64_t(hi)) {
          inside = true;
          value = T(s);
        }
      }
    }
    if (!inside) {
      r->Fail(path(), "must be from " + std::to_string(tlo) + " to " + std::to_string(hi));
      return false;
    }
    out = value;
    return true;
  }
}

template <class PathFn> bool ReadBool(DataReader* r, const json& v, PathFn&& path, bool& out) {
  if (!v.is_boolean()) {
    r->Fail(path(), "must be true or false");
    return false;
  }
  out = v.get<bool>();
  return true;
}

template <class PathFn> bool ReadString(DataReader* r, const json& v, PathFn&& path, std::string& out, TextRule rule) {
  if (!v.is_string()) {
    r->Fail(path(), "must be a text");
    return false;
  }
  const std::string& s = v.get_ref<const std::string&>();
  if (s.empty() && !rule.allowEmpty) {
    r->Fail(path(), "must not be empty");
    return false;
  }
  if (s.size() > rule.maxBytes) {
    r->Fail(path(), "must be at most " + std::to_string(rule.maxBytes) + " bytes long");
    return false;
  }
  out = s;
  return true;
}

// Needs exactly three entries. A fault names the entry, as in "pos[1]", and the reading stops at
// the first bad one.
template <class PathFn> bool ReadVector3(DataReader* r, const json& v, PathFn&& path, Vec3& out, float lo, float hi) {
  if (!v.is_array() || v.size() != 3) {
    r->Fail(path(), "must be a list of 3 numbers");
    return false;
  }
  // Filled apart from `out`, so a bad third number does not leave the caller with a half-changed
  // vector.
  Vec3 t(0);
  for (size_t k = 0; k < 3; ++k) {
    auto kpath = [&] { return path() + "[" + std::to_string(k) + "]"; };
    if (!ReadNumber<float>(r, v[k], kpath, t[int(k)], lo, false, hi)) return false;
  }
  out = t;
  return true;
}

template <class PathFn> bool ReadLayer(DataReader* r, const json& v, PathFn&& path, int& out) {
  bool layer = false;
  // is_number_integer() is true for unsigned values too, so the unsigned case is taken first and
  // compared in its own type. The final get<int>() runs only once the value is known to be 0 to
  // 31.
  if (v.is_number_unsigned()) layer = v.get<uint64_t>() <= 31;
  else if (v.is_number_integer()) layer = v.get<int64_t>() >= 0 && v.get<int64_t>() <= 31;
  if (!layer) {
    r->Fail(path(), "must be a layer number from 0 to 31");
    return false;
  }
  out = v.get<int>();
  return true;
}

template <class PathFn> bool ReadColor(DataReader* r, const json& v, PathFn&& path, Color& out, Alpha alpha) {
  if (!v.is_string()) {
    r->Fail(path(), "must be a text");
    return false;
  }
  if (!ParseColorText(v.get_ref<const std::string&>(), out, alpha)) {
    r->Fail(path(), alpha == Alpha::No ? "must be colour text RRGGBB (six upper-case hexadecimal digits)"
                                       : "must be colour text RRGGBB or RRGGBBAA (upper-case hexadecimal digits)");
    return false;
  }
  return true;
}

// Both limits are inclusive. Only the list's own shape is tested here; the entries are checked
// when they are read.
bool CheckList(DataReader* r, const json& v, const std::string& path, size_t minSize, size_t maxSize) {
  if (!v.is_array()) {
    r->Fail(path, "must be a list");
    return false;
  }
  if (v.size() < minSize) {
    r->Fail(path, "must hold at least " + std::to_string(minSize) + " entries");
    return false;
  }
  if (v.size() > maxSize) {
    r->Fail(path, "must hold at most " + std::to_string(maxSize) + " entries");
    return false;
  }
  return true;
}

} // namespace

// --- reader ----------------------------------------------------------------------------------

DataReader::DataReader(std::string file) : file_(std::move(file)) {}
// Defined here, where json is a complete type, because destroying root_ needs the full type.
DataReader::~DataReader() = default;

// The first fault recorded is the one returned, so the order in which fields are read decides
// which message is shown.
const std::string& DataReader::error() const { return faults_.empty() ? kNoError : faults_.front(); }

// Once kMaxFaults messages are held, further ones are dropped, so the stored count may be smaller
// than the number of faults in the file.
void DataReader::Fail(std::string_view path, std::string_view what) {
  if (faults_.size() >= kMaxFaults) return;
  // A field name comes from the file: a line stays a line whatever its length.
  std::string p(path.substr(0, kMaxPathBytes));
  if (path.size() > kMaxPathBytes) p += "...";
  faults_.push_back(file_ + ": field \"" + p + "\" " + std::string(what));
}

void DataReader::FailFile(std::string_view what) {
  if (faults_.size() < kMaxFaults) faults_.push_back(file_ + ": " + std::string(what));
}

bool DataReader::Load(size_t maxBytes, size_t maxValues) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file_, ec);
  // On an error file_size returns the largest possible value, so `ec` is tested first; otherwise a
  // file that cannot be found would be reported as too large.
  if (!ec && size > maxBytes) {
    FailFile("is larger than " + std::to_string(maxBytes) + " bytes");
    return false;
  }
  std::string text;
  // The limit is passed on again because the file can grow between asking its size and reading it.
  if (ec || !ReadTextFile(file_, text, maxBytes)) {
    FailFile("cannot be read");
    return false;
  }
  return Parse(text, maxValues);
}

bool DataReader::Parse(std::string_view text, size_t maxValues) {
  auto parsed = std::make_unique<json>();
  std::string path, why;
  if (!ParseJsonText(text, *parsed, path, why, maxValues)) {
    // An empty path means the fault concerns the text as a whole, such as bad syntax or too many
    // values; a repeated key comes with its path.
    if (path.empty())
      FailFile(why);
    else
      Fail(path, why);
    return false;
  }
  if (!parsed->is_object()) {
    FailFile("must hold one JSON object");
    return false;
  }
  // The tree is installed only after both checks pass, so a failed parse leaves the earlier root_
  // in place. A successful one frees the earlier tree and with it whatever older views point to.
  root_ = std::move(parsed);
  return true;
}

bool DataReader::ParseValue(const json& value) {
  if (!value.is_object()) {
    FailFile("must hold one JSON object");
    return false;
  }
  // The reader takes its own copy, so the caller's value may change or go away afterwards.
  root_ = std::make_unique<json>(value);
  return true;
}

// Without a tree this gives an empty object, whose reads fail without adding more faults. Each
// call returns a view with its own list of asked keys, so read the root through one object: two
// would each report the fields only the other had asked for.
DataObject DataReader::Root() { return root_ ? DataObject(this, root_.get(), "") : DataObject(); }

// --- object ----------------------------------------------------------------------------------

DataObject::DataObject(DataReader* reader, const json* node, std::string path)
    : reader_(reader), node_(node), path_(std::move(path)) {}

// Letting an object go out of scope is what triggers the unknown-key check, unless Close was
// called earlier.
DataObject::~DataObject() { Close(); }

DataObject::DataObject(DataObject&& o) noexcept
    : reader_(o.reader_), node_(o.node_), path_(std::move(o.path_)), asked_(std::move(o.asked_)), allAsked_(o.allAsked_) {
  // The source loses its node so that its destructor does not report the same keys a second time.
  o.node_ = nullptr;
}

DataObject& DataObject::operator=(DataObject&& o) noexcept {
  if (this != &o) {
    // The object being replaced is finished first, so its unknown keys are still reported; the
    // self-assignment test keeps this from closing the value about to be kept.
    Close();
    reader_ = o.reader_;
    node_ = o.node_;
    path_ = std::move(o.path_);
    asked_ = std::move(o.asked_);
    allAsked_ = o.allAsked_;
    o.node_ = nullptr;
  }
  return *this;
}

// Reports keys nobody asked for, which is how a misspelt optional field comes to light. It works
// once: node_ is cleared first, so a second call does nothing and later reads fail quietly.
void DataObject::Close() {
  if (!node_) return;
  const json* node = node_;
  node_ = nullptr;
  if (allAsked_) return;
  size_t unknown = 0;
  for (auto it = node->begin(); it != node->end(); ++it) {
    const std::string& key = it.key();
    if (std::find(asked_.begin(), asked_.end(), key) != asked_.end()) continue;
    // A "comment" key is accepted in an object without being asked for, provided it holds text. If
    // the code did ask for it, it was already passed over above.
    if (key == "comment") {
      if (!it->is_string()) reader_->Fail(PathOf(key), "must be a text");
      continue;
    }
    if (++unknown > kMaxUnknownReported) break;
    std::string what = "is unknown";
    const std::string* best = nullptr;
    size_t bestDistance = 3; // a slip of one or two letters, in a name long enough to slip
    // The distance costs the product of both lengths and the key comes from the file, so very long
    // keys get no suggestion.
    if (key.size() <= 64)
      for (const std::string& k : asked_) {
        size_t d = EditDistance(key, k);
        // The distance must be under half the key's length. A four-letter key may be one letter
        // off (2 < 4) but not two (4 < 4 fails), and a two-letter key gets no hint at all. On a
        // tie the name asked for first wins.
        if (d < bestDistance && 2 * d < key.size()) bestDistance = d, best = &k;
      }
    if (best) what += " (did you mean " + Quoted(*best) + "?)";
    reader_->Fail(PathOf(key), what);
  }
}

// Gives the dotted form used in messages, such as "car.wheels"; a key of the root stands alone.
std::string DataObject::PathOf(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

// Looks without marking the key as asked, so a key tested only here is still reported as unknown
// by Close.
bool DataObject::Has(std::string_view key) const { return node_ && node_->find(key) != node_->end(); }

bool DataObject::Optional(std::string_view key) {
  if (!node_) return false;
  // The key is recorded even when it is absent. That lets Close suggest it when the file holds a
  // misspelling of it.
  if (!allAsked_ && std::find(asked_.begin(), asked_.end(), key) == asked_.end()) asked_.emplace_back(key);
  // A key whose value is null counts as present, so a typed read after this reports a wrong type
  // rather than treating the field as left out.
  return node_->find(key) != node_->end();
}

size_t DataObject::size() const { return node_ ? node_->size() : 0; }

// Like Has, this does not mark the key: a caller that branches on the kind must still read the
// field or Skip it.
DataKind DataObject::KindOf(std::string_view key) const {
  if (!node_) return DataKind::Missing;
  auto it = node_->find(key);
  if (it == node_->end()) return DataKind::Missing;
  if (it->is_null()) return DataKind::Null;
  if (it->is_boolean()) return DataKind::Bool;
  if (it->is_number()) return DataKind::Number;
  if (it->is_string()) return DataKind::Text;
  if (it->is_array()) return DataKind::List;
  return DataKind::Object;
}

std::vector<std::string> DataObject::Keys() {
  std::vector<std::string> keys;
  if (!node_) return keys;
  for (auto it = node_->begin(); it != node_->end(); ++it) keys.push_back(it.key());
  // From here on Close reports nothing for this object, and the caller has to judge the names
  // itself.
  allAsked_ = true; // a map: every key is a field
  return keys;
}

void DataObject::Fail(std::string_view key, std::string_view what) {
  if (reader_) reader_->Fail(PathOf(key), what);
}

// Marks a field as known without reading or checking it, so Close stays quiet about it.
void DataObject::Skip(std::string_view key) { asked_.emplace_back(key); }

// The common start of the required reads: it marks the key and reports it when missing. An empty
// object returns null with no message, so one missing parent does not cause a fault for each field
// expected inside it.
const json* DataObject::Field(std::string_view key) {
  if (!node_) return nullptr;
  if (!allAsked_ && std::find(asked_.begin(), asked_.end(), key) == asked_.end()) asked_.emplace_back(key);
  auto it = node_->find(key);
  if (it == node_->end()) {
    reader_->Fail(PathOf(key), "is missing");
    return nullptr;
  }
  return &*it;
}

// After a fault the caller gets an empty object and can go on reading. Those reads return false
// and leave their outputs alone. Asking for the same key twice gives two views that track their
// keys separately.
DataObject DataObject::Object(std::string_view key) {
  const json* v = Field(key);
  if (!v) return {};
  if (!v->is_object()) {
    reader_->Fail(PathOf(key), "must be an object");
    return {};
  }
  return DataObject(reader_, v, PathOf(key));
}

// Absence is no fault, but a value of the wrong kind, null included, is still reported by Object.
DataObject DataObject::OptionalObject(std::string_view key) { return Optional(key) ? Object(key) : DataObject(); }

DataList DataObject::List(std::string_view key, size_t minSize, size_t maxSize) {
  const json* v = Field(key);
  if (!v) return {};
  std::string p = PathOf(key);
  if (!CheckList(reader_, *v, p, minSize, maxSize)) return {};
  return DataList(reader_, v, std::move(p));
}

DataList DataObject::OptionalList(std::string_view key, size_t minSize, size_t maxSize) {
  return Optional(key) ? List(key, minSize, maxSize) : DataList();
}

template <class T>
bool DataObject::Number(std::string_view key, T& out, std::type_identity_t<T> lo, std::type_identity_t<T> hi) {
  const json* v = Field(key);
  return v && ReadNumber<T>(reader_, *v, [&] { return PathOf(key); }, out, double(lo), false, hi);
}

template <class T> bool DataObject::Number(std::string_view key, T& out, Above lo, std::type_identity_t<T> hi) {
  // An open lower bound for whole numbers is the same as a closed one a step higher, so only
  // floating types get this form.
  static_assert(std::is_floating_point_v<T>, "whole numbers take a closed range");
  const json* v = Field(key);
  return v && ReadNumber<T>(reader_, *v, [&] { return PathOf(key); }, out, lo.value, true, hi);
}

bool DataObject::Bool(std::string_view key, bool& out) {
  const json* v = Field(key);
  return v && ReadBool(reader_, *v, [&] { return PathOf(key); }, out);
}

bool DataObject::String(std::string_view key, std::string& out, TextRule rule) {
  const json* v = Field(key);
  return v && ReadString(reader_, *v, [&] { return PathOf(key); }, out, rule);
}

bool DataObject::Choice(std::string_view key, size_t& index, const std::vector<std::string_view>& names) {
  std::string s;
  // Empty text is let through so that it ends in the message listing the choices instead of "must
  // not be empty".
  if (!String(key, s, {.maxBytes = 256, .allowEmpty = true})) return false;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == s) {
      // `index` is the position in `names`: with "low", "high" the text "high" gives 1. Matching
      // is exact in case, and `index` keeps its value when nothing matches.
      index = i;
      return true;
    }
  std::string what = "must be one of ";
  for (size_t i = 0; i < names.size(); ++i) what += (i ? ", " : "") + Quoted(names[i]);
  reader_->Fail(PathOf(key), what);
  return false;
}

bool DataObject::Vector3(std::string_view key, Vec3& out, float lo, float hi) {
  const json* v = Field(key);
  return v && ReadVector3(reader_, *v, [&] { return PathOf(key); }, out, lo, hi);
}

bool DataObject::ColorText(std::string_view key, Color& out, Alpha alpha) {
  const json* v = Field(key);
  return v && ReadColor(reader_, *v, [&] { return PathOf(key); }, out, alpha);
}

bool DataObject::Layer(std::string_view key, int& out) {
  const json* v = Field(key);
  return v && ReadLayer(reader_, *v, [&] { return PathOf(key); }, out);
}

// --- list ------------------------------------------------------------------------------------

DataList::DataList(DataReader* reader, const json* node, std::string path)
    : reader_(reader), node_(node), path_(std::move(path)) {}

size_t DataList::size() const { return node_ ? node_->size() : 0; }

std::string DataList::PathOf(size_t i) const { return path_ + "[" + std::to_string(i) + "]"; }

void DataList::Fail(size_t i, std::string_view what) {
  if (reader_) reader_->Fail(PathOf(i), what);
}

// An index past the end, or a list that failed to open, gives null without a fault, so the reads
// below just return false.
const json* DataList::Entry(size_t i) const { return node_ && i < node_->size() ? &(*node_)[i] : nullptr; }

bool DataList::IsNull(size_t i) const {
  const json* v = Entry(i);
  return v && v->is_null();
}

// As with an object's fields, each call makes a fresh view with its own record of asked keys.
DataObject DataList::Object(size_t i) {
  const json* v = Entry(i);
  if (!v) return {};
  if (!v->is_object()) {
    reader_->Fail(PathOf(i), "must be an object");
    return {};
  }
  return DataObject(reader_, v, PathOf(i));
}

DataList DataList::List(size_t i, size_t minSize, size_t maxSize) {
  const json* v = Entry(i);
  if (!v) return {};
  std::string p = PathOf(i);
  if (!CheckList(reader_, *v, p, minSize, maxSize)) return {};
  return DataList(reader_, v, std::move(p));
}

template <class T> bool DataList::Number(size_t i, T& out, std::type_identity_t<T> lo, std::type_identity_t<T> hi) {
  const json* v = Entry(i);
  return v && ReadNumber<T>(reader_, *v, [&] { return PathOf(i); }, out, double(lo), false, hi);
}

template <class T> bool DataList::Number(size_t i, T& out, Above lo, std::type_identity_t<T> hi) {
  static_assert(std::is_floating_point_v<T>, "whole numbers take a closed range");
  const json* v = Entry(i);
  return v && ReadNumber<T>(reader_, *v, [&] { return PathOf(i); }, out, lo.value, true, hi);
}

bool DataList::Bool(size_t i, bool& out) {
  const json* v = Entry(i);
  return v && ReadBool(reader_, *v, [&] { return PathOf(i); }, out);
}

bool DataList::String(size_t i, std::string& out, TextRule rule) {
  const json* v = Entry(i);
  return v && ReadString(reader_, *v, [&] { return PathOf(i); }, out, rule);
}

bool DataList::Vector3(size_t i, Vec3& out, float lo, float hi) {
  const json* v = Entry(i);
  return v && ReadVector3(reader_, *v, [&] { return PathOf(i); }, out, lo, hi);
}

bool DataList::ColorText(size_t i, Color& out, Alpha alpha) {
  const json* v = Entry(i);
  return v && ReadColor(reader_, *v, [&] { return PathOf(i); }, out, alpha);
}

bool DataList::Layer(size_t i, int& out) {
  const json* v = Entry(i);
  return v && ReadLayer(reader_, *v, [&] { return PathOf(i); }, out);
}

template <class T> bool DataList::Numbers(std::vector<T>& out, std::type_identity_t<T> lo, std::type_identity_t<T> hi) {
  // Tells a list that could not be opened, which fails, from an empty one, which succeeds and
  // empties `out`.
  if (!node_) return false;
  std::vector<T> values(size());
  // The first bad entry ends the reading, so a list yields at most one fault here and `out` keeps
  // its old contents.
  for (size_t i = 0; i < values.size(); ++i)
    if (!Number<T>(i, values[i], lo, hi)) return false;
  out = std::move(values);
  return true;
}

bool DataList::Strings(std::vector<std::string>& out, TextRule rule) {
  if (!node_) return false;
  std::vector<std::string> values(size());
  for (size_t i = 0; i < values.size(); ++i)
    if (!String(i, values[i], rule)) return false;
  out = std::move(values);
  return true;
}

bool DataList::Vector3s(std::vector<Vec3>& out, float lo, float hi) {
  if (!node_) return false;
  std::vector<Vec3> values(size(), Vec3(0));
  for (size_t i = 0; i < values.size(); ++i)
    if (!Vector3(i, values[i], lo, hi)) return false;
  out = std::move(values);
  return true;
}

// The number types data files use.
#define CS_DATA_NUMBER(T)                                                                                    \
  template bool DataObject::Number<T>(std::string_view, T&, std::type_identity_t<T>, std::type_identity_t<T>); \
  template bool DataList::Number<T>(size_t, T&, std::type_identity_t<T>, std::type_identity_t<T>);             \
  template bool DataList::Numbers<T>(std::vector<T>&, std::type_identity_t<T>, std::type_identity_t<T>);
// The template bodies live in this source file, so a number type used elsewhere links only if it
// is instantiated here. The forms with an open lower bound follow separately, for floating types.
CS_DATA_NUMBER(float)
CS_DATA_NUMBER(double)
CS_DATA_NUMBER(int)
CS_DATA_NUMBER(unsigned)
CS_DATA_NUMBER(int64_t)
CS_DATA_NUMBER(uint64_t)
#undef CS_DATA_NUMBER
template bool DataObject::Number<float>(std::string_view, float&, Above, float);
template bool DataObject::Number<double>(std::string_view, double&, Above, double);
template bool DataList::Number<float>(size_t, float&, Above, float);
template bool DataList::Number<double>(size_t, double&, Above, double);

// --- colour text -----------------------------------------------------------------------------

bool ParseColorText(std::string_view text, Color& out, Alpha alpha) {
  // Both accepted lengths are even, which is what lets the loop below read two digits at a time
  // without passing the end.
  if (text.size() != 6 && !(alpha == Alpha::Allowed && text.size() == 8)) return false;
  // Alpha starts at 1, so six-digit text gives an opaque colour.
  float ch[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < text.size(); i += 2) {
    int v = 0;
    for (size_t k = i; k < i + 2; ++k) {
      char c = text[k];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      // The first digit is the high one: "80" gives 8 * 16 + 0 = 128, stored as 128 / 255, about
      // 0.502.
      v = v * 16 + d;
    }
    ch[i / 2] = float(v) / 255.0f;
  }
  out = Color{ch[0], ch[1], ch[2], ch[3]};
  return true;
}

// Writes the six-digit form that ParseColorText reads; alpha is dropped.
std::string ColorTextOf(Color c) {
  // Negative values and NaN fail v > 0 and become 0, and values above 1 are cut to 255, so each
  // channel takes two digits and the text fits the buffer. 0.5 gives 127.5, rounded to 128 and
  // written as 80.
  auto byte = [](float v) { return v > 0 ? int(std::lround(double(std::min(v, 1.0f)) * 255.0)) : 0; };
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

bool ReadTextFile(const std::string& path, std::string& out, size_t maxBytes) {
  // Binary mode keeps the bytes as stored, so the size found by seeking matches what read()
  // delivers.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed tellg gives -1. The size is checked before the string is allocated, so an oversized
  // file costs no memory.
  if (size < 0 || uint64_t(size) > maxBytes) return false;
  in.seekg(0, std::ios::beg);
  std::string text(size_t(size), '\0');
  if (size > 0 && !in.read(text.data(), size)) return false;
  out = std::move(text);
  return true;
}

namespace {

// Builds the tree as the parser's own builder does, and refuses a key given twice (one map
// insertion tells) and a tree past its value limit; it stops the parse at the first fault.
class CheckedTreeBuilder {
public:
  // The parser calls the members below as it meets each element, and a false return stops it.
  // `root` is filled in place and may be half built after a fault.
  CheckedTreeBuilder(json& root, size_t maxValues) : root_(root), maxValues_(maxValues) {}

  bool null() { return Place(nullptr) != nullptr; }
  bool boolean(bool v) { return Place(v) != nullptr; }
  bool number_integer(json::number_integer_t v) { return Place(v) != nullptr; }
  bool number_unsigned(json::number_unsigned_t v) { return Place(v) != nullptr; }
  bool number_float(json::number_float_t v, const std::string&) { return Place(v) != nullptr; }
  bool string(std::string& v) { return Place(std::move(v)) != nullptr; }
  bool binary(json::binary_t& v) { return Place(std::move(v)) != nullptr; }
  bool start_object(size_t) { return Open(json::value_t::object); }
  bool start_array(size_t) { return Open(json::value_t::array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& k) {
    Level& level = open_.back();
    // try_emplace leaves an existing entry alone and says so, which is how a repeated key is
    // caught. Map entries do not move when others are added, so the pointers to the key and its
    // value stay usable while the value is being built.
    auto [it, fresh] = level.node->get_ref<json::object_t&>().try_emplace(std::move(k));
    level.key = &it->first;
    slot_ = &it->second;
    if (!fresh) {
      // level.key was set just above, so the path ends in the repeated key itself.
      path = PathOf();
      why = "is given twice in one object";
    }
    return fresh;
  }
  template <class Exception> bool parse_error(size_t, const std::string&, const Exception&) {
    why = "is not valid JSON";
    return false;
  }

  std::string path, why; // the fault, when the parse stopped

private:
  struct Level {
    json* node;
    const std::string* key; // an object's current key
  };

  // Puts a finished value or an empty container where the parse now stands: the root, the end of
  // the open list, or the open object's current key. It returns the stored value, or null once the
  // limit is passed.
  template <class V> json* Place(V&& v) {
    // Containers count as values and keys do not, so [1,2,3] counts as 4 and is refused with a
    // limit of 3.
    if (++values_ > maxValues_) {
      why = "holds more than " + std::to_string(maxValues_) + " values";
      return nullptr;
    }
    if (open_.empty()) {
      root_ = json(std::forward<V>(v));
      return &root_;
    }
    json& parent = *open_.back().node;
    if (parent.is_array()) {
      // A list's element stays where it is while it is open: its list grows only after it.
      json::array_t& list = parent.get_ref<json::array_t&>();
      list.emplace_back(std::forward<V>(v));
      return &list.back();
    }
    *slot_ = json(std::forward<V>(v));
    return slot_;
  }
  bool Open(json::value_t kind) {
    // Given a kind, json builds an empty container of it, which then becomes the innermost open
    // level.
    json* node = Place(kind);
    if (node) open_.push_back({node, nullptr});
    return node != nullptr;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }
  // Joins the open levels in the form DataObject and DataList use. In {"cars":[{},{"a":1,"a":2}]}
  // the levels give "cars", "[1]" and ".a", so the path is cars[1].a.
  std::string PathOf() const {
    std::string p;
    for (const Level& level : open_) {
      if (level.node->is_object()) {
        if (!p.empty()) p += '.';
        p += *level.key;
      } else {
        // The element being read is the last one in its list, so its index is the size less one.
        // The list is not empty here, because a path is built only inside an object that already
        // sits in it.
        p += "[" + std::to_string(level.node->size() - 1) + "]";
      }
    }
    return p;
  }

  json& root_;
  size_t maxValues_;
  size_t values_ = 0;
  std::vector<Level> open_;
  // One slot serves every depth, since after a nested value closes the next value in the outer
  // object is preceded by key(), which sets it again.
  json* slot_ = nullptr; // the value of the object's current key
};

// Parses the common case in one pass over the text: well-formed JSON without \u escapes,
// nested at most kMaxDepth deep, every number exact in its type. It builds the tree the
// builder above builds; on anything else (a fault, a key given twice, the value limit, a \u
// escape, a BOM, deep nesting, an integer past 64 bits) it gives up and the text is parsed
// again the general way, so every refusal and its message stay the general parser's. The
// general lexer spent ~80 instructions a byte; start-up reads ~250 KB of JSON.
class DirectParser {
public:
  DirectParser(std::string_view text, size_t maxValues)
      : p_(text.data()), end_(text.data() + text.size()), maxValues_(maxValues) {}

  // Only white space may follow the root value, so "1 2" is refused. After a false return `out`
  // may be partly filled and has to be thrown away.
  bool Parse(json& out) {
    if (!Value(out, 0)) return false;
    Space();
    return p_ == end_;
  }

private:
  static constexpr int kMaxDepth = 64;

  void Space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // Counts as the tree builder does, containers included and keys not, so both parsers reach the
  // limit at the same value.
  bool Counted() { return ++values_ <= maxValues_; }
  bool Literal(std::string_view word) {
    if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool Value(json& out, int depth) {
    Space();
    if (p_ == end_ || !Counted()) return false;
    switch (*p_) {
    // The root container has depth 1. The limit bounds the recursion and so the stack used; deeper
    // text is left to the general parser.
    case '{': return Object(out, depth + 1);
    case '[': return List(out, depth + 1);
    case '"': {
      std::string s;
      if (!String(s)) return false;
      out = std::move(s);
      return true;
    }
    // The value is set before the word is checked, which does no harm because a failed parse is
    // discarded whole.
    case 't': out = true; return Literal("true");
    case 'f': out = false; return Literal("false");
    case 'n': out = nullptr; return Literal("null");
    default: return Number(out);
    }
  }

  bool Object(json& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++p_;
    out = json(json::value_t::object);
    json::object_t& members = out.get_ref<json::object_t&>();
    Space();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      Space();
      std::string key;
      // A quote is required after a comma too, so a trailing comma as in {"a":1,} is refused.
      if (p_ == end_ || *p_ != '"' || !String(key)) return false;
      Space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      auto [it, fresh] = members.try_emplace(std::move(key));
      // A repeated key only ends the fast pass; the tree builder then finds it again and words the
      // fault with its path.
      if (!fresh || !Value(it->second, depth)) return false;
      Space();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_++ != ',') return false;
    }
  }

  bool List(json& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++p_;
    out = json(json::value_t::array);
    json::array_t& items = out.get_ref<json::array_t&>();
    Space();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      // An element is finished before the next one is added, so growing the list moves only
      // finished values.
      items.emplace_back();
      // After a trailing comma as in [1,] this meets the bracket, which starts no value, and
      // fails.
      if (!Value(items.back(), depth)) return false;
      Space();
      if (p_ == end_) return false;
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_++ != ',') return false;
    }
  }

  // The length of the well-formed UTF-8 character at p (as the general lexer takes them:
  // no overlong forms, no surrogates, nothing past U+10FFFF), 0 when there is none.
  size_t Utf8Length(const char* p) const {
    // Reading past the end gives 0, which is no continuation byte, so a character cut off by the
    // end of the text fails the range tests.
    auto at = [&](size_t i) { return p + i < end_ ? static_cast<unsigned char>(p[i]) : 0u; };
    auto in = [](unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
    const unsigned c = at(0);
    if (in(c, 0xC2, 0xDF)) return in(at(1), 0x80, 0xBF) ? 2 : 0;
    if (in(c, 0xE0, 0xEF)) {
      // Narrowing the second byte rules out bad three-byte forms: after E0 a byte below A0 would
      // be overlong, and after ED a byte above 9F would be a surrogate. ED A0 80, for U+D800,
      // therefore gives 0.
      const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
      return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (in(c, 0xF0, 0xF4)) {
      // The same idea for four bytes: the low limit after F0 stops overlong forms, and the high
      // limit after F4 stops values past U+10FFFF.
      const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
      return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
  }

  bool String(std::string& out) {
    ++p_; // the opening quote
    // Plain bytes are copied in runs, not singly. For ab\nc the run "ab" is appended at the
    // backslash, then the line feed, and "c" at the closing quote.
    const char* run = p_; // plain bytes not yet copied
    for (;;) {
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_);
        ++p_;
        return true;
      }
      if (c == '\\') {
        out.append(run, p_);
        if (++p_ == end_) return false;
        char e;
        switch (*p_) {
        case '"': e = '"'; break;
        case '\\': e = '\\'; break;
        case '/': e = '/'; break;
        case 'b': e = '\b'; break;
        case 'f': e = '\f'; break;
        case 'n': e = '\n'; break;
        case 'r': e = '\r'; break;
        case 't': e = '\t'; break;
        default: return false; // \u and faults: the general way
        }
        out += e;
        run = ++p_;
        continue;
      }
      // JSON requires control characters inside a string to be escaped, so a raw line break or tab
      // ends the fast pass.
      if (c < 0x20) return false;
      if (c < 0x80) {
        ++p_;
        continue;
      }
      const size_t n = Utf8Length(p_);
      if (n == 0) return false;
      p_ += n;
    }
  }

  bool Digits() {
    const char* start = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }

  // JSON's number grammar; an integer is unsigned, or signed when negative, while it fits
  // in 64 bits (past that the general parser makes it a double: given up here); every other
  // number is the nearest double (from_chars rounds as strtod does).
  bool Number(json& out) {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
    // A leading zero stands alone. In 01 the number ends after the 0, and the caller then fails on
    // the 1 because it expects a comma, a bracket or the end.
    if (*p_ == '0') ++p_;
    else Digits();
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      integer = false;
      if (!Digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      integer = false;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!Digits()) return false;
    }
    if (integer) {
      uint64_t magnitude = 0;
      for (const char* d = start + (negative ? 1 : 0); d != p_; ++d) {
        const auto digit = uint64_t(*d - '0');
        // Tests for overflow before multiplying. With 1844674407370955161 read so far, a final 5
        // gives exactly UINT64_MAX and passes; for a 6 the limit drops by one and the number is
        // given up.
        if (magnitude > (UINT64_MAX - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
      }
      // The stored kind matters later: ReadNumber chooses its comparison by whether the value is
      // unsigned or signed.
      if (!negative) {
        out = json::number_unsigned_t(magnitude);
        return true;
      }
      constexpr uint64_t kMostNegative = uint64_t(1) << 63;
      if (magnitude > kMostNegative) return false;
      // The most negative value is set directly because its magnitude, 2^63, does not fit the
      // signed type and could not be negated there.
      out = magnitude == kMostNegative ? std::numeric_limits<json::number_integer_t>::min()
                                       : -json::number_integer_t(magnitude);
      return true;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(start, p_, v);
    // The grammar was checked above, so from_chars must use up the whole span. A number outside a
    // double's range, such as 1e400, is left to the general parser.
    if (ec != std::errc() || end != p_ || !std::isfinite(v)) return false;
    out = v;
    return true;
  }

  const char* p_;
  const char* end_;
  size_t maxValues_;
  size_t values_ = 0;
};

} // namespace

// On success only `out` is written; on failure only `path` and `why` are, with `path` left empty
// when the fault belongs to no single key.
bool ParseJsonText(std::string_view text, json& out, std::string& path, std::string& why, size_t maxValues) {
  {
    json direct;
    // The fast pass fills a local value, so a failed attempt leaves nothing behind for the second
    // parse.
    if (DirectParser(text, maxValues).Parse(direct)) {
      out = std::move(direct);
      return true;
    }
  }
  json parsed;
  CheckedTreeBuilder builder(parsed, maxValues);
  if (json::sax_parse(text.begin(), text.end(), &builder) && builder.why.empty()) {
    out = std::move(parsed);
    return true;
  }
  path = builder.path;
  why = builder.why.empty() ? "is not valid JSON" : builder.why;
  // A syntax fault anywhere comes first: it is what the author must mend.
  if (!path.empty() || why != "is not valid JSON") {
    // The builder stops at a repeated key or the value limit and has not seen the rest, so the
    // whole text is scanned again for syntax. {"a":1,"a":2 with no closing brace is thus reported
    // as invalid JSON, not as a repeated key.
    if (!json::accept(text.begin(), text.end())) {
      path.clear();
      why = "is not valid JSON";
    }
  }
  return false;
}

} // namespace cs
