// OrvFilePutTranQ: the open put-handle sequences of one load of the provider.
// A put begin registers its transaction under the next handle (1, 2, ... never
// reused while the library stays loaded); put blocks find it by its handle; the
// put end takes it out again and queues it.
//
// Main thread only: the engine thread never sees the registry, since a
// transaction leaves it before it is queued. The registry owns the registered
// transactions; destroying it (at unload) destroys them, and each delivers the
// confirmations it still owes.
#ifndef ORV_FILEOPS_PUT_REGISTRY_H_
#define ORV_FILEOPS_PUT_REGISTRY_H_

#include <cstdint>
#include <map>
#include <memory>

namespace orv::fileops {

class OrvFilePutTran;

class OrvFilePutTranQ {
 public:
  OrvFilePutTranQ();
  ~OrvFilePutTranQ();
  OrvFilePutTranQ(const OrvFilePutTranQ&) = delete;
  OrvFilePutTranQ& operator=(const OrvFilePutTranQ&) = delete;

  // The handle the next sequence gets; Register uses it up.
  uint32_t nextHandle() const { return nextHandle_; }
  // Registers `tran` (made with nextHandle()) and returns its handle.
  uint32_t Register(std::unique_ptr<OrvFilePutTran> tran);
  // The open sequence of `handle`, or null.
  OrvFilePutTran* Find(uint32_t handle) const;
  // Takes the sequence of `handle` out of the registry; null when there is none.
  std::unique_ptr<OrvFilePutTran> Remove(uint32_t handle);
  size_t size() const { return open_.size(); }

 private:
  uint32_t nextHandle_ = 1;
  std::map<uint32_t, std::unique_ptr<OrvFilePutTran>> open_;
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_PUT_REGISTRY_H_
