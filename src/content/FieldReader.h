#pragma once
// Reads the fields of a JSON data file with their dotted path ("tuning.maxSpeed"); the first
// fault is kept and later reads do nothing, so a file is refused with exactly one message:
//   <file>: field "<path>" is missing | must be a number | ...
// Internal to the content loaders.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/CarData.h"
#include "engine/core/Math.h"

namespace cs::content {

using nlohmann::json;

class FieldReader {
public:
  explicit FieldReader(std::string file) : file_(std::move(file)) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  void Fail(const std::string& path, const std::string& what) {
    if (ok()) error_ = file_ + ": field \"" + path + "\" " + what;
  }

  // The member `key` of `obj`, or null (with the fault recorded) when absent.
  const json* Member(const json& obj, const std::string& path, const std::string& key) {
    if (!ok()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end()) {
      Fail(Join(path, key), "is missing");
      return nullptr;
    }
    return &*it;
  }

  const json* Object(const json& obj, const std::string& path, const std::string& key) {
    const json* v = Member(obj, path, key);
    if (v && !v->is_object()) {
      Fail(Join(path, key), "must be an object");
      return nullptr;
    }
    return v;
  }

  const json* Array(const json& obj, const std::string& path, const std::string& key, size_t minSize) {
    const json* v = Member(obj, path, key);
    if (!v) return nullptr;
    if (!v->is_array()) {
      Fail(Join(path, key), "must be a list");
      return nullptr;
    }
    if (v->size() < minSize) {
      Fail(Join(path, key), "must hold at least " + std::to_string(minSize) + " entries");
      return nullptr;
    }
    return v;
  }

  enum class Range { Any, NonNegative, Positive, Unit };

  void Number(const json& obj, const std::string& path, const std::string& key, float& out,
              Range range = Range::Any) {
    const json* v = Member(obj, path, key);
    if (!v) return;
    ReadNumber(*v, Join(path, key), out, range);
  }

  // Optional: leaves `out` as it is when absent.
  void OptionalNumber(const json& obj, const std::string& path, const std::string& key, float& out,
                      Range range = Range::Any) {
    if (!ok() || !obj.contains(key)) return;
    ReadNumber(obj.at(key), Join(path, key), out, range);
  }

  void Integer(const json& obj, const std::string& path, const std::string& key, int& out, int lo, int hi) {
    const json* v = Member(obj, path, key);
    if (!v) return;
    ReadInteger(*v, Join(path, key), out, lo, hi);
  }

  void Bool(const json& obj, const std::string& path, const std::string& key, bool& out) {
    const json* v = Member(obj, path, key);
    if (!v) return;
    if (!v->is_boolean()) return Fail(Join(path, key), "must be true or false");
    out = v->get<bool>();
  }

  void OptionalBool(const json& obj, const std::string& path, const std::string& key, bool& out) {
    if (!ok() || !obj.contains(key)) return;
    Bool(obj, path, key, out);
  }

  void String(const json& obj, const std::string& path, const std::string& key, std::string& out,
              bool allowEmpty = false) {
    const json* v = Member(obj, path, key);
    if (!v) return;
    if (!v->is_string()) return Fail(Join(path, key), "must be a text");
    out = v->get<std::string>();
    if (!allowEmpty && out.empty()) Fail(Join(path, key), "must not be empty");
  }

  void StringList(const json& obj, const std::string& path, const std::string& key,
                  std::vector<std::string>& out, size_t minSize) {
    const json* v = Array(obj, path, key, minSize);
    if (!v) return;
    out.clear();
    for (size_t i = 0; i < v->size() && ok(); ++i) {
      const json& e = (*v)[i];
      std::string p = Join(path, key) + "[" + std::to_string(i) + "]";
      if (!e.is_string() || e.get<std::string>().empty()) return Fail(p, "must be a clip name");
      out.push_back(e.get<std::string>());
    }
  }

  void Vector3(const json& v, const std::string& path, Vec3& out) {
    if (!ok()) return;
    if (!v.is_array() || v.size() != 3) return Fail(path, "must be a list of 3 numbers");
    for (int k = 0; k < 3 && ok(); ++k) ReadNumber(v[size_t(k)], path + "[" + std::to_string(k) + "]", out[k], Range::Any);
  }

  void Vector3(const json& obj, const std::string& path, const std::string& key, Vec3& out) {
    const json* v = Member(obj, path, key);
    if (v) Vector3(*v, Join(path, key), out);
  }

  // A colour with alpha as [r, g, b, a], each 0..1.
  void Rgba(const json& obj, const std::string& path, const std::string& key, Color& out) {
    const json* v = Member(obj, path, key);
    if (!v) return;
    std::string p = Join(path, key);
    if (!v->is_array() || v->size() != 4) return Fail(p, "must be a list of 4 numbers from 0 to 1");
    float c[4];
    for (int k = 0; k < 4 && ok(); ++k) ReadNumber((*v)[size_t(k)], p + "[" + std::to_string(k) + "]", c[k], Range::Unit);
    if (ok()) out = Color{c[0], c[1], c[2], c[3]};
  }

  static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }

private:
  void ReadNumber(const json& v, const std::string& path, float& out, Range range) {
    if (!v.is_number()) return Fail(path, "must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) return Fail(path, "must be a finite number");
    switch (range) {
    case Range::Any: break;
    case Range::NonNegative:
      if (d < 0) return Fail(path, "must not be negative");
      break;
    case Range::Positive:
      if (d <= 0) return Fail(path, "must be above 0");
      break;
    case Range::Unit:
      if (d < 0 || d > 1) return Fail(path, "must be from 0 to 1");
      break;
    }
    out = float(d);
  }

  void ReadInteger(const json& v, const std::string& path, int& out, int lo, int hi) {
    if (!v.is_number_integer()) return Fail(path, "must be a whole number");
    long long n = v.get<long long>();
    if (n < lo || n > hi)
      return Fail(path, "must be from " + std::to_string(lo) + " to " + std::to_string(hi));
    out = int(n);
  }

  std::string file_;
  std::string error_;
};

// Optional colour text RRGGBB at obj[key]; leaves `out` as it is when absent.
inline void OptionalColourText(FieldReader& r, const json& obj, const std::string& path, const char* key, Color& out) {
  if (!r.ok() || !obj.contains(key)) return;
  std::string txt;
  r.String(obj, path, key, txt);
  if (r.ok() && !ParseColorText(txt, out))
    r.Fail(FieldReader::Join(path, key), "must be colour text RRGGBB (six upper-case hexadecimal digits)");
}

// The whole file as text; false when it cannot be read.
inline bool ReadTextFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// Parses `text`, the contents of `file`, as one JSON object, and has `fill(reader, root,
// value)` read its fields into a fresh value whose `file` is set. `out` takes the value only
// when every field read well; otherwise `error` holds the one message and `out` is untouched.
template <class T, class Fill>
bool ParseDataFile(const std::string& text, const std::string& file, T& out, std::string& error, Fill&& fill) {
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = file + ": is not valid JSON";
    return false;
  }
  if (!root.is_object()) {
    error = file + ": must hold one JSON object";
    return false;
  }
  FieldReader r(file);
  T value;
  value.file = file;
  fill(r, static_cast<const json&>(root), value);
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  out = std::move(value);
  error.clear();
  return true;
}

// Reads the file at `path` and hands its text to `parse(text, path, out, error)`.
template <class T, class Parse>
bool LoadDataFile(const std::string& path, T& out, std::string& error, Parse&& parse) {
  std::string text;
  if (!ReadTextFile(path, text)) {
    error = path + ": cannot be read";
    return false;
  }
  return parse(text, path, out, error);
}

} // namespace cs::content
