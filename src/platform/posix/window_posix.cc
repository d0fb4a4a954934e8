// Hidden windows on Unix stream sockets (see window.h for the design).
//
// Process-wide state: the registered classes and the live windows, under one
// mutex. A window's state is shared by its thread (which dispatches requests and
// destroys it) and its server thread (which accepts and reads connections and
// writes replies). The server thread serves one connection at a time, as the
// window's thread answers one sent message at a time anyway.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/env.h"
#include "platform/paths.h"
#include "platform/posix/window_peer_posix.h"
#include "platform/window.h"
#include "protocol/window_request.h"
#include "util/no_destructor.h"

namespace orv::platform {

namespace wire = protocol::window_request;

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long the server waits for a connected sender's request.
constexpr std::chrono::milliseconds kRequestReadTimeout{2000};

// One sent message on its way from the server thread to the window's thread. Both hold it by
// shared_ptr, so the window's thread can still store a result after the server thread has left
// because of a stop. Once it is in `pending`, its last three fields are used under the window's
// `mu`.
struct Request {
  uint32_t message = 0;
  uint64_t wParam = 0;
  uint64_t dwData = 0;
  std::vector<uint8_t> data;
  bool done = false;      // the window has taken it (answered or not)
  bool answered = false;  // `result` holds the procedure's result
  intptr_t result = 0;
};

// The names, procedure, user data, thread and accepted user are set before the window enters the
// registry and do not change after, so both threads read them without a lock. `mu` guards
// `pending`, `stopping` and the outcome of each request; it is not held together with
// Registry::mu.
struct WindowState {
  WindowHandle handle = 0;
  std::string className;
  std::string windowName;
  WindowProc proc = nullptr;
  void* userData = nullptr;
  ThreadId thread = 0;
  uint32_t acceptedUid = 0;

  // -1 stands for a descriptor that is not open. `lockFd` holds the flock that reserves the names.
  // `stopFd` is an eventfd that turns readable on destruction and is never read, so every later
  // poll still sees the stop.
  int dirFd = -1;
  int lockFd = -1;
  int listenFd = -1;
  int stopFd = -1;
  std::string socketName;
  std::unique_ptr<Thread> server;

  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::shared_ptr<Request>> pending;
  bool stopping = false;
};

// A window is listed from just before its server thread starts until DestroyMessageWindow. Handles
// count up from 1, so 0 can mean no window.
struct Registry {
  std::mutex mu;
  std::map<std::string, WindowProc> classes;
  std::map<WindowHandle, std::shared_ptr<WindowState>> windows;
  WindowHandle nextHandle = 1;
};

NoDestructor<Registry> g_registry;

// -1 means no override. The wider signed type keeps every 32-bit user id, even 4294967295, apart
// from that mark.
std::atomic<int64_t> g_acceptedUidOverride{-1};

// Storing -1 makes a second call harmless, so clean-up can run after a partial set-up.
void CloseFd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// A NUL inside a name would end the C string early and lead to another socket.
bool ValidName(const std::string& name) { return !name.empty() && name.find('\0') == std::string::npos; }

// A slash would point into another folder, so class "A/B" with window "C" becomes "A_B.C.sock".
// Creator and sender both build the name here and so meet at the same socket.
std::string SocketName(const std::string& className, const std::string& windowName) {
  std::string name = className + "." + windowName;
  std::replace(name.begin(), name.end(), '/', '_');
  return name + ".sock";
}

// The address of `name` in folder `dir`. A path too long for a socket address
// goes through the folder's descriptor instead (when one is given).
bool MakeAddress(const std::string& dir, int dirFd, const std::string& name, sockaddr_un* addr) {
  // The zeroed address also supplies the NUL after the path, which is why a path must be shorter
  // than sun_path: with 108 bytes there, 107 fit and 108 do not.
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::string path = dir + "/" + name;
  if (path.size() >= sizeof addr->sun_path) {
    if (dirFd < 0) return false;
    // This path is resolved only at bind or connect, so `dirFd` must stay open until then.
    path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
    if (path.size() >= sizeof addr->sun_path) return false;
  }
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

// Takes the error as a value, since clean-up between the failure and this call may change errno.
Status Errno(const std::string& what, int error) {
  return Status::IoError(what + ": " + Env::Current()->ErrorText(error));
}

// Waits until `fd` is ready for `events`, the deadline passes or `stopFd` (when
// given) is signalled; true only when `fd` is ready.
bool WaitReady(int fd, short events, SteadyClock::time_point deadline, int stopFd) {
  for (;;) {
    // Recomputed on each pass, so an interrupted poll does not extend the deadline. The cast drops
    // fractions: with 0.9 ms left the count is 0 and the wait is over.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    const int n = ::poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left.count(), 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A stop wins even when `fd` is ready as well.
    if (stopFd >= 0 && fds[1].revents) return false;
    // Hang-ups and errors count as ready too; the recv that follows then reports them.
    return fds[0].revents != 0;
  }
}

// kTimedOut also covers a stop or a failed poll, and kClosed a failed recv.
enum class ReadResult { kOk, kClosed, kTimedOut };

// The deadline covers the whole read, not each piece, so a peer sending byte by byte cannot
// stretch it. A partly filled buffer is possible on any result but kOk.
ReadResult ReadFully(int fd, void* buf, size_t n, SteadyClock::time_point deadline, int stopFd) {
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    if (!WaitReady(fd, POLLIN, deadline, stopFd)) return ReadResult::kTimedOut;
    const ssize_t got = ::recv(fd, p, n, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return ReadResult::kClosed;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return ReadResult::kOk;
}

bool WriteFully(int fd, const void* buf, size_t n) {
  const auto* p = static_cast<const uint8_t*>(buf);
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that could
    // end the process. A send time-out set on the socket also ends up as false, with errno left
    // for the caller.
    const ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// One connection: the peer's user, the request, the window's answer.
void ServeConnection(WindowState* w, int conn) {
  // Checked before anything is read, so another user's data never reaches the parser or the
  // window.
  if (!PeerIsUser(conn, w->acceptedUid)) return;  // closed without a reply
  // Header and data share this one deadline: if the header takes 1500 ms, 500 ms remain for the
  // data.
  const auto deadline = SteadyClock::now() + kRequestReadTimeout;
  uint8_t head[wire::kHeaderSize];
  if (ReadFully(conn, head, sizeof head, deadline, w->stopFd) != ReadResult::kOk) return;
  const protocol::ByteView view(head, sizeof head);
  auto req = std::make_shared<Request>();
  const uint32_t length = wire::kDataLength.GetOr(view);
  // The length is bounded before the resize below, so a header cannot cause a larger allocation
  // than kMaxDataLength.
  if (wire::kMagicField.GetOr(view) != wire::kMagic || length > wire::kMaxDataLength) return;
  req->message = wire::kMessage.GetOr(view);
  req->wParam = wire::kWParam.GetOr(view);
  req->dwData = wire::kDwData.GetOr(view);
  req->data.resize(length);
  if (length > 0 && ReadFully(conn, req->data.data(), length, deadline, w->stopFd) != ReadResult::kOk) return;

  {
    std::lock_guard<std::mutex> lock(w->mu);
    // Tested under the same lock that sets it: a request is either queued before the stop and
    // cleared by it, or not queued at all.
    if (w->stopping) return;
    w->pending.push_back(req);
  }
  // The message carries just the handle; the request itself waits in `pending`. It must be queued
  // before the post, or the window's thread could wake and find nothing. Posting fails when that
  // thread has no queue any more, and the request is then taken back.
  if (!PostThreadMessage(w->thread, kMsgWindowRequest, w->handle, 0)) {
    std::lock_guard<std::mutex> lock(w->mu);
    w->pending.erase(std::remove(w->pending.begin(), w->pending.end(), req), w->pending.end());
    return;
  }
  intptr_t result = 0;
  {
    std::unique_lock<std::mutex> lock(w->mu);
    // There is no time limit here: the server stays with this request until the window's thread
    // dispatches it or the window is destroyed. Other senders wait in the listen backlog
    // meanwhile.
    w->cv.wait(lock, [&] { return req->done || w->stopping; });
    // Reached without an answer when the window stops or its procedure throws. Closing the
    // connection without a reply tells the sender.
    if (!req->answered) return;
    result = req->result;
  }
  uint8_t reply[wire::kReplySize] = {};
  // The cast extends the sign, so a result of -1 travels as 64 one bits and comes back as -1.
  wire::kReplyResult.Put(protocol::MutableByteView(reply, sizeof reply), static_cast<uint64_t>(result));
  WriteFully(conn, reply, sizeof reply);  // a sender that gave up is not waited for
}

// Runs on the server thread with a bare pointer; DestroyMessageWindow joins that thread while it
// still holds a reference to the state.
void ServerLoop(WindowState* w) {
  for (;;) {
    pollfd fds[2] = {{w->listenFd, POLLIN, 0}, {w->stopFd, POLLIN, 0}};
    const int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // A stop is looked at before a waiting connection, so senders still in the backlog are not
    // served once destruction has begun.
    if (n < 0 || fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int conn = ::accept4(w->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    ServeConnection(w, conn);
    ::close(conn);
  }
}

// Works on a partly built window. Without a listening socket nothing is unlinked, so a creator
// that failed to get the lock leaves the live window's socket alone. The lock file stays in the
// folder: removing it would let two windows lock different files under one name.
void ReleaseResources(WindowState* w) {
  // The socket goes before the lock, so that a window made right after never
  // loses its own socket to us.
  if (w->listenFd >= 0 && w->dirFd >= 0) ::unlinkat(w->dirFd, w->socketName.c_str(), 0);
  CloseFd(&w->listenFd);
  CloseFd(&w->stopFd);
  CloseFd(&w->lockFd);
  CloseFd(&w->dirFd);
}

// Makes the listening socket of `w` in its folder: bound under a temporary
// name, given to the owner only, then renamed into place, so that no one ever
// finds it with wider permissions.
Status MakeListeningSocket(WindowState* w, const std::string& dir) {
  static std::atomic<uint64_t> counter{0};
  // For "A.B.sock", process 42 and counter 0 this gives ".A.B.sock.42.0.new". The process id and
  // counter keep simultaneous creators apart.
  const std::string temp = "." + w->socketName + "." + std::to_string(::getpid()) + "." +
                           std::to_string(counter.fetch_add(1)) + ".new";
  sockaddr_un addr;
  if (!MakeAddress(dir, w->dirFd, temp, &addr)) return Status::InvalidArgument("socket path too long in " + dir);
  w->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (w->listenFd < 0) return Errno("socket", errno);
  ::unlinkat(w->dirFd, temp.c_str(), 0);
  if (::bind(w->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return Errno("bind " + temp, errno);
  // The mode is narrowed before listen, and connects are refused until listen, so nobody gets in
  // under the wider mode. The rename comes last, so the final name leads to a socket that already
  // listens.
  if (::fchmodat(w->dirFd, temp.c_str(), S_IRUSR | S_IWUSR, 0) != 0 || ::listen(w->listenFd, 16) != 0 ||
      ::renameat(w->dirFd, temp.c_str(), w->dirFd, w->socketName.c_str()) != 0) {
    // Saved because the clean-up below may overwrite errno.
    const int error = errno;
    ::unlinkat(w->dirFd, temp.c_str(), 0);
    CloseFd(&w->listenFd);
    return Errno(w->socketName, error);
  }
  return Status::Ok();
}

// Lets callers handle a window of their own thread without going through its socket. The
// shared_ptr keeps the state alive after the registry lock is dropped.
std::shared_ptr<WindowState> FindWindowOfThisThread(const std::string& className, const std::string& windowName) {
  Registry& r = *g_registry;
  std::lock_guard<std::mutex> lock(r.mu);
  const ThreadId self = CurrentThreadId();
  for (const auto& [handle, w] : r.windows)
    if (w->thread == self && w->className == className && w->windowName == windowName) return w;
  return nullptr;
}

// A connected socket to the window of these names; NotFound when there is none.
Status Connect(const std::string& className, const std::string& windowName, std::chrono::milliseconds timeout,
               int* out) {
  *out = -1;
  if (!ValidName(className) || !ValidName(windowName)) return Status::InvalidArgument("a window needs two names");
  // Looks in the prefix's run folder, so windows of another prefix are not found.
  const std::string dir = PrefixDir() + "/run";
  const std::string name = SocketName(className, windowName);
  int dirFd = -1;
  sockaddr_un addr;
  if (!MakeAddress(dir, -1, name, &addr)) {
    // Opened only when the plain path is too long for an address.
    dirFd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || !MakeAddress(dir, dirFd, name, &addr)) {
      CloseFd(&dirFd);
      return Status::NotFound("no window " + name);
    }
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    CloseFd(&dirFd);
    return Errno("socket", errno);
  }
  // The send time-out also bounds a connect to a window whose backlog is full.
  timeval tv{};
  // 1500 ms becomes 1 s and 500000 us.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  // A zero SO_SNDTIMEO would mean no limit, so a zero time-out becomes 1 ms.
  if (tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  // Kept before CloseFd can change it. The folder's descriptor may close only now, as the address
  // may run through it.
  const int error = errno;
  CloseFd(&dirFd);
  if (rc != 0) {
    ::close(fd);
    if (error == EAGAIN || error == EINPROGRESS) return Status::TimedOut("window " + name + " is busy");
    // A socket of another user (EACCES) is no window for this sender either.
    if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR || error == EACCES)
      return Status::NotFound("no window " + name);
    return Errno("connect " + name, error);
  }
  *out = fd;
  return Status::Ok();
}

}  // namespace

Status RegisterWindowClass(const std::string& className, WindowProc proc) {
  if (!ValidName(className) || !proc) return Status::InvalidArgument("a window class needs a name and a procedure");
  Registry& r = *g_registry;
  std::lock_guard<std::mutex> lock(r.mu);
  // emplace leaves an existing entry alone, so a second registration cannot replace the procedure.
  if (!r.classes.emplace(className, proc).second) return Status::Refused("window class " + className + " exists");
  return Status::Ok();
}

Status UnregisterWindowClass(const std::string& className) {
  Registry& r = *g_registry;
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.classes.find(className);
  if (it == r.classes.end()) return Status::NotFound("window class " + className);
  // A class stays while a listed window uses it, whichever thread owns that window.
  for (const auto& [handle, w] : r.windows)
    if (w->className == className) return Status::Refused("windows of class " + className + " live");
  r.classes.erase(it);
  return Status::Ok();
}

// Takes the name lock, puts the socket in place, registers the window and starts its server, in
// that order. The calling thread becomes the owner: it must dispatch the requests and is the one
// that can destroy the window. Failures after the lock file is opened undo the earlier steps, and
// `*out` stays 0.
Status CreateMessageWindow(const std::string& className, const std::string& windowName, void* userData,
                           WindowHandle* out) {
  *out = 0;
  if (!ValidName(className) || !ValidName(windowName)) return Status::InvalidArgument("a window needs two names");
  auto w = std::make_shared<WindowState>();
  {
    Registry& r = *g_registry;
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.classes.find(className);
    if (it == r.classes.end()) return Status::NotFound("window class " + className + " is not registered");
    w->proc = it->second;
  }
  w->className = className;
  w->windowName = windowName;
  w->userData = userData;
  w->thread = CurrentThreadId();
  const int64_t uid = g_acceptedUidOverride.load();
  // Fixed at creation: a later change of the override does not affect this window.
  w->acceptedUid = uid >= 0 ? static_cast<uint32_t>(uid) : static_cast<uint32_t>(::geteuid());
  w->socketName = SocketName(className, windowName);

  const std::string dir = RunDir();
  w->dirFd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (w->dirFd < 0) return Errno(dir, errno);
  const std::string lockName = w->socketName + ".lock";
  w->lockFd = ::openat(w->dirFd, lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (w->lockFd < 0) {
    const int error = errno;
    ReleaseResources(w.get());
    return Errno(lockName, error);
  }
  // flock belongs to the open file, so it also refuses a second window of these names in the same
  // process. The kernel drops it when the process ends, so a crash does not block the names.
  if (::flock(w->lockFd, LOCK_EX | LOCK_NB) != 0) {
    ReleaseResources(w.get());
    return Status::Refused("a window " + className + "." + windowName + " exists");
  }
  // Holding the lock, any socket of these names was left by a window that is gone.
  ::unlinkat(w->dirFd, w->socketName.c_str(), 0);
  Status s = MakeListeningSocket(w.get(), dir);
  if (s.ok()) {
    w->stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (w->stopFd < 0) s = Errno("eventfd", errno);
  }
  if (!s.ok()) {
    ReleaseResources(w.get());
    return s;
  }
  // Must come before the server starts, because PostThreadMessage fails for a thread without a
  // queue.
  EnsureMessageQueue();
  {
    Registry& r = *g_registry;
    std::lock_guard<std::mutex> lock(r.mu);
    w->handle = r.nextHandle++;
    // Listed before the server runs, since DispatchMessage drops a request whose handle it cannot
    // find. Senders that connect earlier wait in the backlog.
    r.windows[w->handle] = w;
  }
  WindowState* raw = w.get();
  s = Thread::Start(0, [raw] { ServerLoop(raw); }, &w->server);
  if (!s.ok()) {
    {
      Registry& r = *g_registry;
      std::lock_guard<std::mutex> lock(r.mu);
      r.windows.erase(w->handle);
    }
    ReleaseResources(w.get());
    return s;
  }
  *out = w->handle;
  return Status::Ok();
}

// Only the owning thread may call this; for others the window counts as not found. It may also run
// inside the window's own procedure, as DispatchMessage keeps its own reference to the state.
Status DestroyMessageWindow(WindowHandle window) {
  std::shared_ptr<WindowState> w;
  {
    Registry& r = *g_registry;
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.windows.find(window);
    if (it == r.windows.end() || it->second->thread != CurrentThreadId())
      return Status::NotFound("no window of this thread");
    w = it->second;
    r.windows.erase(it);
  }
  // New senders find no window from here on; the lock is still ours, so the name
  // cannot belong to another window yet.
  ::unlinkat(w->dirFd, w->socketName.c_str(), 0);
  {
    std::lock_guard<std::mutex> lock(w->mu);
    // Set before the wake-ups, so the server thread finds it whether it waits on `cv` or polls
    // `stopFd`; each kind of wait needs its own signal below.
    w->stopping = true;
    w->pending.clear();
  }
  w->cv.notify_all();
  const uint64_t one = 1;
  while (::write(w->stopFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
  // Descriptors are closed after the join, because the server thread uses them until it ends.
  w->server->Join();
  ReleaseResources(w.get());
  return Status::Ok();
}

// Works from any thread. Null means either an unknown window or one created with null data.
void* GetWindowUserData(WindowHandle window) {
  Registry& r = *g_registry;
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.windows.find(window);
  return it == r.windows.end() ? nullptr : it->second->userData;
}

// Ignores other messages and handles that are gone or belong to another thread, so a message loop
// can pass everything here.
void DispatchMessage(const Message& msg) {
  if (msg.message != kMsgWindowRequest) return;
  std::shared_ptr<WindowState> w;
  {
    Registry& r = *g_registry;
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.windows.find(static_cast<WindowHandle>(msg.wParam));
    if (it == r.windows.end() || it->second->thread != CurrentThreadId()) return;
    w = it->second;
  }
  // Takes all that is pending, not one request per message. A message whose request was already
  // taken finds the queue empty and returns.
  for (;;) {
    std::shared_ptr<Request> req;
    {
      std::lock_guard<std::mutex> lock(w->mu);
      if (w->stopping || w->pending.empty()) return;
      req = w->pending.front();
      w->pending.pop_front();
    }
    CopyDataStruct cds;
    intptr_t lParam = 0;
    if (req->message == WM_COPYDATA) {
      // `cds` points into the request's buffer, so the procedure may use the data only during the
      // call.
      cds.dwData = static_cast<uintptr_t>(req->dwData);
      cds.cbData = static_cast<uint32_t>(req->data.size());
      cds.lpData = req->data.empty() ? nullptr : req->data.data();
      lParam = reinterpret_cast<intptr_t>(&cds);
    }
    bool answered = false;
    intptr_t result = 0;
    try {
      // Called with no lock held, so the procedure may create, destroy or send to windows.
      result = w->proc(w->handle, req->message, static_cast<uintptr_t>(req->wParam), lParam);
      answered = true;
    } catch (...) {
      // The sender gets no reply; the window goes on.
    }
    {
      std::lock_guard<std::mutex> lock(w->mu);
      // Set even after an exception; otherwise the server thread would go on waiting for this
      // request.
      req->done = true;
      req->answered = answered;
      req->result = result;
    }
    w->cv.notify_all();
  }
}

intptr_t DefWindowProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

bool WindowsFollowThePrefix() { return true; }  // the sockets are in the prefix's run folder

// A completed connect is enough, even if the server has not accepted yet. The server later reads
// an end of stream from this connection and moves on.
bool FindMessageWindow(const std::string& className, const std::string& windowName) {
  if (FindWindowOfThisThread(className, windowName)) return true;
  int fd = -1;
  if (!Connect(className, windowName, std::chrono::milliseconds(1000), &fd).ok()) return false;
  ::close(fd);
  return true;
}

Status SendCopyData(const std::string& className, const std::string& windowName, uintptr_t dwData,
                    const void* data, size_t size, intptr_t* result, std::chrono::milliseconds timeout) {
  *result = 0;
  if (size > wire::kMaxDataLength) return Status::InvalidArgument("too much data for one message");
  if (size > 0 && !data) return Status::InvalidArgument("no data");
  // Through the socket this thread would wait for a reply that only it can produce. The direct
  // call has no time-out, and an exception from the procedure reaches the caller.
  if (auto own = FindWindowOfThisThread(className, windowName)) {
    CopyDataStruct cds;
    cds.dwData = dwData;
    cds.cbData = static_cast<uint32_t>(size);
    cds.lpData = data;
    *result = own->proc(own->handle, WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&cds));
    return Status::Ok();
  }
  // Connecting and sending use up part of this time; the wait for the reply gets what is left.
  const auto deadline = SteadyClock::now() + timeout;
  int fd = -1;
  Status s = Connect(className, windowName, timeout, &fd);
  if (!s.ok()) return s;
  std::vector<uint8_t> request(wire::kHeaderSize + size);
  const protocol::MutableByteView view(request.data(), request.size());
  wire::kMagicField.Put(view, wire::kMagic);
  wire::kMessage.Put(view, WM_COPYDATA);
  wire::kWParam.Put(view, 0);
  wire::kDwData.Put(view, dwData);
  wire::kDataLength.Put(view, static_cast<uint32_t>(size));
  if (size > 0) std::memcpy(request.data() + wire::kHeaderSize, data, size);
  const std::string name = className + "." + windowName;
  if (!WriteFully(fd, request.data(), request.size())) {
    // Read before close. EAGAIN means the send time-out ran out; other errors, such as EPIPE, mean
    // the window's side has gone away.
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EWOULDBLOCK) return Status::TimedOut("window " + name + " did not take the message");
    return Status::Unavailable("window " + name + " closed without a reply");
  }
  uint8_t reply[wire::kReplySize];
  // No stop descriptor on the sender's side, so only the deadline, the reply or a close ends the
  // wait.
  const ReadResult r = ReadFully(fd, reply, sizeof reply, deadline, -1);
  ::close(fd);
  if (r == ReadResult::kTimedOut) return Status::TimedOut("no reply from window " + name);
  if (r == ReadResult::kClosed) return Status::Unavailable("window " + name + " closed without a reply");
  *result = static_cast<intptr_t>(wire::kReplyResult.GetOr(protocol::ByteView(reply, sizeof reply)));
  return Status::Ok();
}

// Applies to windows that any thread creates while the object lives.
ScopedWindowAcceptedUser::ScopedWindowAcceptedUser(uint32_t uid) { g_acceptedUidOverride.store(uid); }
// Back to no override, so new windows again accept the user of their own process.
ScopedWindowAcceptedUser::~ScopedWindowAcceptedUser() { g_acceptedUidOverride.store(-1); }

}  // namespace orv::platform
