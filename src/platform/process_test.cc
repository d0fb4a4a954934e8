/*
 * Runs small shell scripts through RunProcess and SpawnDetached on a POSIX host and checks what
 * each script tells of itself, as an exit status or in a file. The fixture gives each test a
 * directory of its own, writes the scripts there and reads the answers back. NoChildren then asks
 * the kernel whether a start has left a child unreaped, which works only while nothing else in the
 * test process has a child. Several scripts inspect themselves through /proc/$$, so the host needs
 * Linux's proc file system.
 */
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process_environment.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::platform {
namespace {

namespace fs = std::filesystem;

// True when this process has no child left, running or a zombie.
bool NoChildren() {
  int status;
  // With WNOHANG the call returns 0 while a child still runs and a pid when it finds a zombie;
  // only -1 with ECHILD means that no child exists. Finding a zombie also reaps it, so a second
  // call may answer differently.
  return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // The scripts report folders with pwd, which gives the real path. If the temporary directory
    // were reached through a symbolic link, the comparisons with Path() would fail without this
    // step.
    root_ = fs::canonical(dir_.fsPath()).string();
  }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  // A file `name` holding `text`, with the permission bits `mode`.
  std::string WriteFile(const std::string& name, const std::string& text, fs::perms mode = fs::perms::owner_all) {
    const std::string path = Path(name);
    // The stream is a temporary, closed at the end of this statement. That must happen before the
    // file is started: Linux refuses to execute a file that is open for writing.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // Setting the mode after the file is made gives exactly these bits, whatever the umask is.
    fs::permissions(path, mode);
    return path;
  }
  // The "#!" line is needed because the program is started without a shell that could interpret a
  // plain text file. The default mode of WriteFile supplies the execute permission.
  std::string Script(const std::string& name, const std::string& body) {
    return WriteFile(name, "#!/bin/sh\n" + body + "\n");
  }
  // A file that cannot be opened reads as an empty string, so callers see a mismatch rather than
  // an error.
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Waits at most a few seconds for `path` to appear.
  bool AwaitFile(const std::string& path) {
    // Polling is needed because a detached program is no child of this process and cannot be
    // waited for. 500 rounds of 10 ms allow about 5 seconds.
    for (int i = 0; i < 500; ++i) {
      if (fs::exists(path)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  orv::testing::ScopedTempDir dir_{"orv-process"};
  std::string root_;
};

// The program's parent is this process: it sees the identifier we report.
TEST_F(ProcessTest, TheCurrentProcessIdIsTheOneAChildSeesAsItsParent) {
  // An exit status has 8 bits, so the identifier is reduced to 0..250 to fit. A parent with pid
  // 12345 gives 12345 % 251 = 46, and the same reduction is applied to CurrentProcessId below.
  const std::string program = Script("parent.sh", "exit $(( PPID % 251 ))");
  int exitCode = -1;
  ASSERT_TRUE(RunProcess({program, {}, "", {}}, &exitCode).ok());
  EXPECT_EQ(exitCode, static_cast<int>(CurrentProcessId() % 251));
  EXPECT_NE(CurrentProcessId(), 0u);
}

// $$ is the shell's own pid, so the last two scripts end themselves by a signal: SIGTERM (15) must
// come back as 143 and SIGKILL (9) as 137. 255 is the largest status a program can return itself.
TEST_F(ProcessTest, RunProcessAnswersTheExitStatus) {
  struct Case {
    const char* body;
    int exitCode;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + SIGTERM},
      {"kill -KILL $$", 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    const std::string program = Script("status.sh", c.body);
    // No case expects -7, and it differs from the -1 of a program that did not run, so an exit
    // code left unwritten shows up.
    int exitCode = -7;
    Status s = RunProcess({program, {}, "", {}}, &exitCode);
    ASSERT_TRUE(s.ok()) << c.body << ": " << s.ToString();
    EXPECT_EQ(exitCode, c.exitCode) << c.body;
    EXPECT_TRUE(NoChildren()) << c.body;
  }
}

TEST_F(ProcessTest, RunProcessGivesArgumentsEnvironmentAndFolder) {
  ::setenv("ORV_PROCESS_TEST_KEPT", "kept", 1);
  ::setenv("ORV_PROCESS_TEST_REPLACED", "old", 1);
  const std::string out = Path("out");
  // printf repeats its format for each argument and ends each with a bar, so the empty second
  // argument stays visible as "||". The third argument is the output file; its path is absolute
  // because the script runs in another folder.
  const std::string program = Script("args.sh",
                                     "printf '%s|' \"$#\" \"$1\" \"$2\" \"$ORV_PROCESS_TEST_KEPT\" "
                                     "\"$ORV_PROCESS_TEST_REPLACED\" \"$ORV_PROCESS_TEST_NEW\" \"$(pwd)\" "
                                     "\"$(readlink /proc/$$/fd/0)\" > \"$3\"");
  fs::create_directory(Path("work"));
  // The value "a=b" checks that only the first '=' of an environment entry separates the name from
  // the value.
  ProcessSpec spec{program,
                   {"two words", "", out},
                   Path("work"),
                   {{"ORV_PROCESS_TEST_REPLACED", "new"}, {"ORV_PROCESS_TEST_NEW", "a=b"}}};
  int exitCode = -1;
  ASSERT_TRUE(RunProcess(spec, &exitCode).ok());
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Read(out), "3|two words||kept|new|a=b|" + Path("work") + "|/dev/null|");
  EXPECT_EQ(std::string(::getenv("ORV_PROCESS_TEST_REPLACED")), "old");  // the caller's is untouched
  ::unsetenv("ORV_PROCESS_TEST_KEPT");
  ::unsetenv("ORV_PROCESS_TEST_REPLACED");
}

TEST_F(ProcessTest, PeakMemoryOfTheProgramAndOfTheCaller) {
  // A program that holds 32 MB at once against one that holds next to nothing.
  const std::string big = Script("big.sh", "x=$(head -c 33554432 /dev/zero | tr '\\0' a); echo ${#x} > /dev/null");
  const std::string small = Script("small.sh", "exit 0");
  ProcessUsage bigUsage, smallUsage;
  int exitCode = -1;
  // The big program runs first on purpose. If the figure were the maximum over all children waited
  // for so far, the small program would inherit the 32 MB and fail its upper bound below.
  ASSERT_TRUE(RunProcess({big, {}, "", {}}, &exitCode, &bigUsage).ok());
  ASSERT_TRUE(RunProcess({small, {}, "", {}}, &exitCode, &smallUsage).ok());
  // 32u << 20 is 33554432, the byte count the script passes to head. The script turns the zero
  // bytes into letters because a shell variable cannot hold NUL.
  EXPECT_GE(bigUsage.peakResidentBytes, 32u << 20);
  EXPECT_GT(smallUsage.peakResidentBytes, 0u);
  EXPECT_LT(smallUsage.peakResidentBytes, 32u << 20);
  EXPECT_GT(SelfUsage().peakResidentBytes, 0u);
  // A program that does not run used nothing.
  ProcessUsage none{1};
  EXPECT_FALSE(RunProcess({Path("missing"), {}, "", {}}, &exitCode, &none).ok());
  // The field started at 1, so a zero here proves that the failed call wrote it.
  EXPECT_EQ(none.peakResidentBytes, 0u);
}

TEST_F(ProcessTest, NothingOfTheCallersDescriptorsReachesTheProgram) {
  const int fd = ::open(Path("held").c_str(), O_WRONLY | O_CREAT, 0644);  // without close-on-exec
  ASSERT_GE(fd, 0);
  const int high = 77;
  // dup2 leaves the copy without close-on-exec too, so exec alone would pass it on. A high number
  // keeps it apart from the low descriptors the shell opens for itself, such as the one for its
  // script.
  ASSERT_EQ(::dup2(fd, high), high);
  ::close(fd);
  const std::string program = Script("fds.sh", "[ -e /proc/$$/fd/77 ] && exit 1; exit 0");
  int exitCode = -1;
  ASSERT_TRUE(RunProcess({program, {}, "", {}}, &exitCode).ok());
  EXPECT_EQ(exitCode, 0) << "descriptor 77 reached the program";
  ::close(high);
}

// A program that cannot be started is told apart from one that does not exist,
// by both ways of starting, and leaves no child behind.
// After SplitStandardOutput what the process prints goes to the file, and the
// stream handed back writes where standard output went before. Run in a child,
// whose standard output is a pipe.
TEST_F(ProcessTest, SplitStandardOutputMovesWhatIsPrinted) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const std::string printed = Path("printed.txt");
  // Text still in the stdio buffers would be copied into the child and could be written there a
  // second time, into the very outputs this test compares.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    FILE* own = nullptr;
    // The child leaves through _exit, so that the copied test program does not run its exit
    // handlers or go on with other tests. Status 2 carries the failure to the parent.
    if (!SplitStandardOutput(printed, &own).ok()) ::_exit(2);
    std::printf("printed by the program");
    std::fprintf(own, "answer\n");
    // Closing flushes "answer" into the pipe; _exit would drop it if it were still buffered.
    std::fclose(own);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string fromPipe;
  char buf[256];
  // read returns 0 only when no write end is open any more, which is why the parent has closed its
  // own first. Reading before waitpid also keeps the child from blocking on a full pipe.
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) fromPipe.append(buf, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fromPipe, "answer\n");
  EXPECT_EQ(Read(printed), "printed by the program") << "unbuffered: _exit flushes nothing";

  // This call runs in the test process itself. The file cannot be made because its folder is
  // missing, and the caller must be left without a stream to close.
  FILE* own = nullptr;
  EXPECT_FALSE(SplitStandardOutput(Path("no/such/folder/out.txt"), &own).ok());
  EXPECT_EQ(own, nullptr);
}

TEST_F(ProcessTest, NotFoundAndRefused) {
  // The text is that of a working script; only the missing execute permission makes it fail.
  const std::string plain = WriteFile("plain", "#!/bin/sh\nexit 0\n", fs::perms::owner_read | fs::perms::owner_write);
  const std::string noMagic = WriteFile("nomagic", "just text, neither a program nor a script\n");
  const std::string noInterpreter = WriteFile("nointerp", "#!/no/such/shell\nexit 0\n");
  const std::string fine = Script("fine.sh", "exit 0");
  fs::create_directory(Path("folder"));

  struct Case {
    const char* what;
    ProcessSpec spec;
    Status::Code code;
  };
  // execve reports a missing interpreter just like a missing program (ENOENT), and a plain file
  // used as a folder as ENOTDIR; the cases expect NotFound for all of them. A folder or a file
  // without execute permission gives EACCES and text without "#!" gives ENOEXEC, both expected as
  // Refused.
  const std::vector<Case> cases = {
      {"missing program", {Path("missing"), {}, "", {}}, Status::kNotFound},
      {"a file on the way", {plain + "/x", {}, "", {}}, Status::kNotFound},
      {"missing interpreter", {noInterpreter, {}, "", {}}, Status::kNotFound},
      {"not executable", {plain, {}, "", {}}, Status::kRefused},
      {"no #! line", {noMagic, {}, "", {}}, Status::kRefused},
      {"a folder", {Path("folder"), {}, "", {}}, Status::kRefused},
      {"missing working folder", {fine, {}, Path("nowhere"), {}}, Status::kNotFound},
  };
  for (const Case& c : cases) {
    // Starting from 0, which would look like success, shows that a failed start really writes -1.
    int exitCode = 0;
    Status s = RunProcess(c.spec, &exitCode);
    EXPECT_EQ(s.code(), c.code) << c.what << ": " << s.ToString();
    EXPECT_EQ(exitCode, -1) << c.what;
    s = SpawnDetached(c.spec);
    EXPECT_EQ(s.code(), c.code) << c.what << ": " << s.ToString();
    EXPECT_TRUE(NoChildren()) << c.what;
  }
}

// The detached program runs on after SpawnDetached has returned and its
// starting process has ended: it waits for a file the test writes only then,
// and answers with what it sees of itself.
TEST_F(ProcessTest, SpawnedProgramOutlivesItsParentDetached) {
  // The descriptors are read before the braces, whose redirection changes the shell's own standard
  // output. The result is written as out.tmp and then renamed, so the test cannot find a
  // half-written "out". The loop gives up after 500 rounds, so the script ends even if the test
  // fails early.
  const std::string program = Script("detached.sh",
                                     "i=0\n"
                                     "while [ ! -e \"$1/go\" ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done\n"
                                     "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
                                     "err=$(readlink /proc/$$/fd/2)\n"
                                     "{ echo \"$ORV_SPAWN_TEST\"; pwd; echo \"$in\"; echo \"$out\"; echo \"$err\";"
                                     "  cat /proc/$$/stat; } > \"$1/out.tmp\"\n"
                                     "mv \"$1/out.tmp\" \"$1/out\"");
  fs::create_directory(Path("work"));
  ASSERT_TRUE(SpawnDetached({program, {root_}, Path("work"), {{"ORV_SPAWN_TEST", "spawned"}}}).ok());
  EXPECT_TRUE(NoChildren()) << "the starting process is reaped and the program is not ours";
  // The script cannot have got past its loop without "go", so SpawnDetached returned while the
  // program was still running.
  EXPECT_FALSE(fs::exists(Path("out")));

  std::ofstream(Path("go")) << "";
  ASSERT_TRUE(AwaitFile(Path("out")));
  std::istringstream lines(Read(Path("out")));
  // The lines come in the order in which the script echoes them, with the stat line last.
  std::string env, pwd, in, out, err, stat;
  std::getline(lines, env);
  std::getline(lines, pwd);
  std::getline(lines, in);
  std::getline(lines, out);
  std::getline(lines, err);
  std::getline(lines, stat);
  EXPECT_EQ(env, "spawned");
  EXPECT_EQ(pwd, Path("work"));
  EXPECT_EQ(in, "/dev/null");
  EXPECT_EQ(out, "/dev/null");
  EXPECT_EQ(err, "/dev/null");

  // /proc/<pid>/stat: "pid (name) state ppid pgrp session ...".
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  char state;
  // stol stops at the blank after the pid. The other fields are taken after the last ')' because
  // the name may itself hold blanks or brackets: "4711 (detached.sh) S 1 4700 4700" gives pid
  // 4711, state S, parent 1, group and session 4700.
  long pid = std::stol(stat), ppid, pgrp, session;
  fields >> state >> ppid >> pgrp >> session;
  EXPECT_NE(ppid, static_cast<long>(::getpid()));
  EXPECT_NE(session, static_cast<long>(::getsid(0))) << "a session of its own";
  EXPECT_NE(session, pid) << "not the session's leader, so it never gets a terminal";
}

}  // namespace
}  // namespace orv::platform
