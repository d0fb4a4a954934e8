// A hidden window's request reader: the bytes a local sender writes to a
// window's socket (platform/window.h), any bytes. A window of this process
// serves them over a real connection (the sender ends its side after writing,
// so a short request ends at once). A request of the right form (magic, a data
// length within the limit, that many data bytes) must reach the procedure with
// exactly its data and be answered with the procedure's result; anything else
// must be closed without a reply, the procedure never called.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/queue_thread.h"
#include "platform/window.h"
#include "protocol/window_request.h"

namespace {

using namespace orv;
namespace wire = protocol::window_request;

std::mutex g_mu;
std::string g_lastData;
int g_calls = 0;

intptr_t Proc(platform::WindowHandle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message != platform::WM_COPYDATA) return 0x5151;
  const auto* cds = reinterpret_cast<const platform::CopyDataStruct*>(lParam);
  std::lock_guard<std::mutex> lock(g_mu);
  g_lastData.assign(static_cast<const char*>(cds->lpData ? cds->lpData : ""), cds->cbData);
  ++g_calls;
  return static_cast<intptr_t>(cds->cbData) + 7;
}

struct Window {
  std::unique_ptr<platform::Thread> thread;
  std::string socketPath;
};

Window& TheWindow() {
  static Window* w = [] {
    auto* win = new Window;
    ::setenv("ORV_PREFIX", fuzz::ScratchDir().c_str(), 1);
    if (!platform::RegisterWindowClass("FuzzClass", &Proc).ok()) std::abort();
    std::promise<bool> made;
    auto result = made.get_future();
    if (!platform::StartThreadWithQueue(0,
                                        [&made] {
                                          platform::WindowHandle h = 0;
                                          const bool ok =
                                              platform::CreateMessageWindow("FuzzClass", "FuzzWindow", nullptr, &h)
                                                  .ok();
                                          made.set_value(ok);
                                          if (!ok) return;
                                          platform::Message m;
                                          while (platform::GetMessage(&m)) platform::DispatchMessage(m);
                                        },
                                        &win->thread)
             .ok() ||
        !result.get())
      std::abort();
    win->socketPath = fuzz::ScratchDir() + "/run/FuzzClass.FuzzWindow.sock";
    return win;
  }();
  return *w;
}

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Window& w = TheWindow();
  if (size > wire::kHeaderSize + wire::kMaxDataLength + 16) return 0;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (w.socketPath.size() >= sizeof addr.sun_path) std::abort();
  std::memcpy(addr.sun_path, w.socketPath.data(), w.socketPath.size());
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
  int before;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    before = g_calls;
  }
  // The server may close early (a bad header): what is left unwritten is dropped.
  for (size_t off = 0; off < size;) {
    const ssize_t n = ::send(fd, data + off, size - off, MSG_NOSIGNAL);
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string reply;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The window must answer or close. It gives a sender 2 s to write its
    // request and the procedure answers at once, so only a hang takes longer
    // than this; the margin is for a machine loaded by other work (a wait of 5 s
    // once ran out while two fuzzers and a Wine test run shared two cores).
    if (::poll(&p, 1, 30000) <= 0) std::abort();
    char buf[64];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    reply.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);

  const bool wellFormed = size >= wire::kHeaderSize && U32(data) == wire::kMagic &&
                          U32(data + 24) <= wire::kMaxDataLength && size >= wire::kHeaderSize + U32(data + 24);
  std::lock_guard<std::mutex> lock(g_mu);
  if (!wellFormed) {
    if (!reply.empty() || g_calls != before) std::abort();
    return 0;
  }
  const uint32_t length = U32(data + 24);
  const uint32_t message = U32(data + 4);
  if (reply.size() != wire::kReplySize || g_calls != before + (message == platform::WM_COPYDATA ? 1 : 0)) std::abort();
  int64_t result = 0;
  std::memcpy(&result, reply.data(), sizeof result);  // little-endian host
  if (message == platform::WM_COPYDATA) {
    if (result != static_cast<int64_t>(length) + 7) std::abort();
    if (g_lastData != std::string(reinterpret_cast<const char*>(data) + wire::kHeaderSize, length)) std::abort();
  } else if (result != 0x5151) {
    std::abort();
  }
  return 0;
}
