#pragma once
// A settings notification: a list of (target, method) pairs with no arguments. Subscribing
// appends a pair (the same pair twice runs twice); unsubscribing removes the last pair equal
// to the one given; raising calls every pair in the order of subscription. A pair removed
// while a raise is under way is not called by it.
#include <cstdint>
#include <cstring>
#include <functional>
#include <typeindex>
#include <vector>

namespace cs {

class Notification {
public:
  template <class T> void Subscribe(T* target, void (T::*method)()) {
    entries_.push_back({nextId_++, target, Key(method), [target, method] { (target->*method)(); }});
  }
  template <class T> void Unsubscribe(T* target, void (T::*method)()) {
    MethodKey key = Key(method);
    for (size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].target == target && entries_[i].method == key) {
        entries_.erase(entries_.begin() + long(i));
        return;
      }
  }
  void Raise() const {
    std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot)
      if (Holds(e.id)) e.call();
  }
  size_t Count() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

private:
  struct MethodKey {
    std::type_index type;
    std::vector<unsigned char> bytes;
    bool operator==(const MethodKey&) const = default;
  };
  struct Entry {
    uint64_t id;
    const void* target;
    MethodKey method;
    std::function<void()> call;
  };
  template <class M> static MethodKey Key(M method) {
    MethodKey k{std::type_index(typeid(M)), std::vector<unsigned char>(sizeof(M))};
    std::memcpy(k.bytes.data(), &method, sizeof(M));
    return k;
  }
  bool Holds(uint64_t id) const {
    for (const Entry& e : entries_)
      if (e.id == id) return true;
    return false;
  }

  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
};

using FeedbackChangedAction = Notification;
using LanguageChangedAction = Notification;

} // namespace cs
