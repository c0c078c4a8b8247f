#pragma once
// A checked, non-owning handle: reads as null once its object or component is destroyed.
// Every GameObject and Component carries a life token; the handle keeps a weak reference to
// it, so a routine that resumes after a wait can tell that its target is gone.
#include <memory>

namespace cs {

using LifeToken = std::shared_ptr<const char>;

template <class T>
class Ref {
public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  template <class U>
  Ref(U* p) : ptr_(p) {
    if (p) life_ = p->Life();
  }
  template <class U>
  Ref(const Ref<U>& o) : ptr_(o.get()), life_(o.Token()) {}

  T* get() const { return life_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  const std::weak_ptr<const char>& Token() const { return life_; }

private:
  T* ptr_ = nullptr;
  std::weak_ptr<const char> life_;
};

} // namespace cs
