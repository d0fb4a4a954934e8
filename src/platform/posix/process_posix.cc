// Processes on POSIX: fork and execve.
//
// Everything the child needs (argument and environment arrays, the folder) is
// made before fork, because between fork and execve a child of a threaded
// process may only make async-signal-safe calls. The child reports a failure
// to the parent through a close-on-exec pipe: a successful execve closes the
// pipe with nothing written, a failure writes which step failed and its errno.
// The parent reads until the pipe closes, so it knows for certain whether the
// program runs.
//
// The child starts clean: no blocked signals, every signal at its default
// action (exec resets the handled ones, the child those the caller ignores),
// every descriptor beyond standard error closed at exec. The program
// is run by execve itself, without a search of PATH and without a shell: a
// script needs its "#!" line (ENOEXEC otherwise, Refused).
//
// SpawnDetached forks twice: the middle child makes a new session and forks
// the program's process, then ends at once; the caller reaps it, and the
// program's process, whose parent is gone, is reaped by init (or the nearest
// subreaper), never by the caller. It is not a session leader, so it can
// never acquire a controlling terminal. Its standard input, output and error
// are /dev/null. RunProcess forks once; the program's standard input is
// /dev/null and it shares the caller's standard output and error.

#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/env.h"

extern char** environ;

namespace orv::platform {

namespace {

// Which step of the child failed.
enum Step : int { kStepSetup = 1, kStepFolder = 2, kStepExec = 3 };

struct ChildReport {
  int step;
  int error;
};

// The argument and environment arrays of execve, made before fork.
class ExecImage {
 public:
  explicit ExecImage(const ProcessSpec& spec) : program_(spec.program), folder_(spec.workingDirectory) {
    args_.push_back(spec.program);
    args_.insert(args_.end(), spec.arguments.begin(), spec.arguments.end());
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool overridden = false;
      for (const auto& [key, value] : spec.environment) overridden = overridden || key == name;
      if (!overridden) env_.push_back(entry);
    }
    for (const auto& [key, value] : spec.environment) env_.push_back(key + "=" + value);
    for (std::string& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    for (std::string& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    const long max = ::sysconf(_SC_OPEN_MAX);
    maxFd_ = max > 0 && max < 65536 ? static_cast<int>(max) : 65536;
    // Signals the caller ignores would stay ignored across exec; the child
    // puts them back to their default.
    for (int sig = 1; sig < NSIG; ++sig) {
      struct sigaction old;
      if (::sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN)
        ignored_.push_back(sig);
    }
  }

  const char* program() const { return program_.c_str(); }
  const char* folder() const { return folder_.empty() ? nullptr : folder_.c_str(); }
  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }
  int maxFd() const { return maxFd_; }
  const std::vector<int>& ignoredSignals() const { return ignored_; }

 private:
  std::string program_, folder_;
  std::vector<std::string> args_, env_;
  std::vector<char*> argv_, envp_;
  std::vector<int> ignored_;
  int maxFd_ = 1024;
};

// Child side: tells the parent which step failed, and ends.
[[noreturn]] void ChildFail(int reportFd, int step, int error) {
  const ChildReport report{step, error};
  ssize_t ignored = ::write(reportFd, &report, sizeof report);
  (void)ignored;
  ::_exit(127);
}

// Child side, async-signal-safe calls only: sets up the process and execs the
// program. `nullOutput`: standard output and error go to /dev/null as well.
[[noreturn]] void ExecChild(const ExecImage& image, int reportFd, bool nullOutput) {
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl;
  ::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  for (int sig : image.ignoredSignals()) ::sigaction(sig, &dfl, nullptr);

  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0) ChildFail(reportFd, kStepSetup, errno);
  if (::dup2(null, STDIN_FILENO) < 0) ChildFail(reportFd, kStepSetup, errno);
  if (nullOutput && (::dup2(null, STDOUT_FILENO) < 0 || ::dup2(null, STDERR_FILENO) < 0))
    ChildFail(reportFd, kStepSetup, errno);
  if (null > STDERR_FILENO) ::close(null);

  if (image.folder() != nullptr && ::chdir(image.folder()) != 0) ChildFail(reportFd, kStepFolder, errno);

  // Nothing of the caller's beyond standard error reaches the program; the
  // report pipe stays open until the exec.
  if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = STDERR_FILENO + 1; fd < image.maxFd(); ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ::execve(image.program(), image.argv(), image.envp());
  ChildFail(reportFd, kStepExec, errno);
}

// Parent side: reads the child's report until the pipe closes. False when the
// exec happened (nothing was written).
bool ReadReport(int fd, ChildReport* report) {
  char buf[sizeof(ChildReport)];
  size_t got = 0;
  while (got < sizeof buf) {
    ssize_t n = ::read(fd, buf + got, sizeof buf - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < sizeof buf) return false;
  ::memcpy(report, buf, sizeof buf);
  return true;
}

std::string ErrorText(int error) { return Env::Default()->ErrorText(error); }

Status ReportStatus(const ExecImage& image, const ChildReport& report) {
  const std::string text = ErrorText(report.error);
  switch (report.step) {
    case kStepFolder: {
      std::string msg = std::string("working directory ") + image.folder() + ": " + text;
      if (report.error == ENOENT || report.error == ENOTDIR) return Status::NotFound(std::move(msg));
      return Status::Refused(std::move(msg));
    }
    case kStepExec: {
      std::string msg = std::string(image.program()) + ": " + text;
      if (report.error == ENOENT || report.error == ENOTDIR) return Status::NotFound(std::move(msg));
      return Status::Refused(std::move(msg));
    }
    default:
      return Status::IoError(std::string("starting ") + image.program() + ": " + text);
  }
}

// Waits for `pid`; its raw wait status in *status.
bool WaitFor(pid_t pid, int* status, struct rusage* usage = nullptr) {
  for (;;) {
    if (::wait4(pid, status, 0, usage) == pid) return true;
    if (errno != EINTR) return false;
  }
}

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return fds_[0] >= 0; }
  int read() const { return fds_[0]; }
  int write() const { return fds_[1]; }
  void CloseRead() { Close(0); }
  void CloseWrite() { Close(1); }

 private:
  void Close(int i) {
    if (fds_[i] >= 0) ::close(fds_[i]);
    fds_[i] = -1;
  }
  int fds_[2];
};

}  // namespace

Status SpawnDetached(const ProcessSpec& spec) {
  const ExecImage image(spec);
  Pipe pipe;
  if (!pipe.ok()) return Status::IoError("starting " + spec.program + ": " + ErrorText(errno));
  const pid_t middle = ::fork();
  if (middle < 0) return Status::IoError("starting " + spec.program + ": " + ErrorText(errno));
  if (middle == 0) {
    ::close(pipe.read());
    if (::setsid() < 0) ChildFail(pipe.write(), kStepSetup, errno);
    const pid_t program = ::fork();
    if (program < 0) ChildFail(pipe.write(), kStepSetup, errno);
    if (program > 0) ::_exit(0);
    ExecChild(image, pipe.write(), /*nullOutput=*/true);
  }
  pipe.CloseWrite();
  // The middle child ends at once. Should the caller ignore SIGCHLD, the
  // system has reaped it already and the wait finds nothing, which is as good.
  int status = 0;
  WaitFor(middle, &status);
  ChildReport report;
  if (ReadReport(pipe.read(), &report)) return ReportStatus(image, report);
  return Status::Ok();
}

Status RunProcess(const ProcessSpec& spec, int* exitCode, ProcessUsage* usage) {
  *exitCode = -1;
  if (usage != nullptr) *usage = ProcessUsage{};
  const ExecImage image(spec);
  Pipe pipe;
  if (!pipe.ok()) return Status::IoError("starting " + spec.program + ": " + ErrorText(errno));
  const pid_t pid = ::fork();
  if (pid < 0) return Status::IoError("starting " + spec.program + ": " + ErrorText(errno));
  if (pid == 0) {
    ::close(pipe.read());
    ExecChild(image, pipe.write(), /*nullOutput=*/false);
  }
  pipe.CloseWrite();
  ChildReport report;
  const bool failed = ReadReport(pipe.read(), &report);
  int status = 0;
  struct rusage used = {};
  const bool reaped = WaitFor(pid, &status, &used);
  const int waitError = errno;
  if (failed) return ReportStatus(image, report);
  if (!reaped) return Status::IoError(spec.program + ": could not be waited for: " + ErrorText(waitError));
  if (usage != nullptr) usage->peakResidentBytes = static_cast<uint64_t>(used.ru_maxrss) * 1024;  // kilobytes
  if (WIFEXITED(status)) {
    *exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    *exitCode = 128 + WTERMSIG(status);
  }
  return Status::Ok();
}

ProcessUsage SelfUsage() {
  struct rusage used = {};
  ProcessUsage usage;
  if (::getrusage(RUSAGE_SELF, &used) == 0) usage.peakResidentBytes = static_cast<uint64_t>(used.ru_maxrss) * 1024;
  return usage;
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(::getpid()); }

}  // namespace orv::platform
