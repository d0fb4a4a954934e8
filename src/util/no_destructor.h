// NoDestructor<T>: a T built in place in static storage and never destroyed.
//
// Process-wide state of a library lives in one of these: threads that are still
// running while the process exits may use it after static destructors ran, and
// when the library is unloaded its storage goes with the library's own memory,
// so nothing is left on the heap as long as the state holds no heap memory of
// its own by then (containers that are empty, no open files).
#ifndef ORV_UTIL_NO_DESTRUCTOR_H_
#define ORV_UTIL_NO_DESTRUCTOR_H_

#include <new>
#include <type_traits>
#include <utility>

namespace orv {

template <typename T>
class NoDestructor {
 public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() { return get(); }
  T& operator*() { return *get(); }
  // Builds a fresh T over the old one without destroying it (the child of a
  // fork, where the old state belongs to threads that do not exist).
  template <typename... Args>
  void Rebuild(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace orv

#endif  // ORV_UTIL_NO_DESTRUCTOR_H_
