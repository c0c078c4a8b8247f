#pragma once
// A public field that tells its owner when it is written. Systems that build something from
// such fields (the physics world's shapes and placements) then look only at what was written
// instead of comparing every field of every object every step.
//
// Reads work as on the plain value: a class value (a vector, a quaternion, a shared pointer)
// is the field's base, so its members and the functions that take one work unchanged; a
// number or a flag converts to its value. A copy is a plain value again and tells no one.
// Write whole values (`p = {1, 2, 3}`, `p += d`): a write to a part (`p.x = 1`) is not seen;
// after one, call the owner's Touch().
#include <type_traits>

namespace cs {

template <class T, class Owner, bool = std::is_class_v<T>> class Watched;

template <class T, class Owner> class Watched<T, Owner, true> : public T {
public:
  Watched(Owner* owner, const T& value) : T(value), owner_(owner) {}
  Watched(const Watched& other) : T(other) {}
  Watched& operator=(const Watched& other) { return *this = static_cast<const T&>(other); }
  Watched& operator=(const T& value) {
    T::operator=(value);
    Tell();
    return *this;
  }
  template <class U> Watched& operator+=(const U& v) { return *this = static_cast<const T&>(*this) + v; }
  template <class U> Watched& operator-=(const U& v) { return *this = static_cast<const T&>(*this) - v; }
  template <class U> Watched& operator*=(const U& v) { return *this = static_cast<const T&>(*this) * v; }
  template <class U> Watched& operator/=(const U& v) { return *this = static_cast<const T&>(*this) / v; }
  // Read-only indexing: an indexed write would not be seen.
  template <class I> decltype(auto) operator[](I i) const { return static_cast<const T&>(*this)[i]; }
  // A pointer's own writers would not be seen either: assign instead (`p = nullptr`).
  template <class... A> void reset(A&&...) = delete;
  template <class... A> void swap(A&&...) = delete;
  const T& value() const { return *this; }

private:
  friend Owner;
  T& Raw() { return *this; } // the owner's own writes, which it reports itself
  void Tell() {
    if (owner_) owner_->FieldWritten();
  }
  Owner* owner_ = nullptr;
};

template <class T, class Owner> class Watched<T, Owner, false> {
public:
  Watched(Owner* owner, T value) : value_(value), owner_(owner) {}
  Watched(const Watched& other) : value_(other.value_) {}
  Watched& operator=(const Watched& other) { return *this = other.value_; }
  Watched& operator=(T value) {
    value_ = value;
    Tell();
    return *this;
  }
  operator T() const { return value_; }
  T value() const { return value_; }

private:
  friend Owner;
  T& Raw() { return value_; }
  void Tell() {
    if (owner_) owner_->FieldWritten();
  }
  T value_;
  Owner* owner_ = nullptr;
};

} // namespace cs
