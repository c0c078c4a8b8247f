#pragma once
// The scene's service set: components reach the store, haptics, adverts and the rest
// through it, so a test swaps in doubles. Services are owned outside the engine (by the app
// or the test fixture); the set only points at them, keyed by their interface type.
#include <map>
#include <typeindex>

namespace cs {

class Services {
public:
  template <class T> void Set(T* service) { map_[std::type_index(typeid(T))] = service; }
  template <class T> T* Get() const {
    auto it = map_.find(std::type_index(typeid(T)));
    return it == map_.end() ? nullptr : static_cast<T*>(it->second);
  }

private:
  std::map<std::type_index, void*> map_;
};

} // namespace cs
