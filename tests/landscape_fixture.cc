/*
 * Builds a landscape by running a shell script over a copy of a landscape folder, points
 * ORV_PREFIX at the result and loads the provider that the script names on its last output line.
 * Make fills a Landscape step by step and hands it over only when the steps have succeeded; the
 * destructor undoes those that were reached. The path helpers turn host paths into the names that
 * programs under Wine see, and back. The fixtures set the environment first, then make the
 * landscape, then load the provider, and tear down in reverse. ORV_PREFIX belongs to the whole
 * process, so landscapes alive together must be destroyed in the reverse order of their making.
 */
#include "tests/landscape_fixture.h"

#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/paths.h"
#include "protocol/block.h"

namespace orv::e2e {
namespace fs = std::filesystem;

namespace {

// A variable set to the empty string counts as unset and gives `otherwise`.
std::string EnvOr(const char* name, const char* otherwise) {
  const char* v = getenv(name);
  return v && *v ? v : otherwise;
}

// A file that cannot be opened reads as empty, with no error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The managed systems' folders of `prefix` that are Wine prefixes.
std::vector<std::string> WineSystems(const std::string& prefix) {
  std::vector<std::string> systems;
  // With ec, a prefix without systems/ gives an empty list instead of an exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(prefix + "/systems", ec))
    if (fs::exists(entry.path() / "system.reg")) systems.push_back(entry.path().string());
  return systems;
}

}  // namespace

LandscapeCopy::LandscapeCopy() {
  // A constructor cannot report failure by a result, so callers check root() before they use the
  // copy.
  if (root_.path().empty()) return;
  std::error_code ec;
  fs::copy(SourceDir() + "/examples/landscape", dir(), fs::copy_options::recursive, ec);
  EXPECT_FALSE(ec) << ec.message();
}

void LandscapeCopy::Write(const std::string& name, const std::string& text) const {
  std::error_code ec;
  // The error is not looked at here: without the folder the open below fails, and the check of
  // `out` reports it.
  fs::create_directories(fs::path(dir() + "/" + name).parent_path(), ec);
  std::ofstream out(dir() + "/" + name, std::ios::trunc);
  out << text;
  EXPECT_TRUE(out.good()) << name;
}

std::string BuildDir() { return EnvOr("ORV_BUILD_DIR", ORV_E2E_BUILD_DIR); }
std::string SourceDir() { return EnvOr("ORV_SOURCE_DIR", ORV_E2E_SOURCE_DIR); }
bool UnderWine() { return EnvOr("ORV_E2E_WINE", "") == "1"; }
// The temporary string behind c_str() lives until the end of the full expression, after EnvOr has
// copied it into its result.
std::string WindowsBuildDir() { return EnvOr("ORV_WINDOWS_BUILD_DIR", (SourceDir() + "/build-win64").c_str()); }

std::string ShellQuote(const std::string& text) {
  // Within single quotes the shell takes everything literally but the quote itself, so a quote
  // closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Empty
  // text becomes '', which is still one word.
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

int RunCommand(const std::string& command, std::string* output) {
  output->clear();
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
  const int status = pclose(p);
  // A shell ended by a signal has no exit status and answers -1, as a failed popen does, so a test
  // for 0 catches both.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Status Landscape::Make(const LandscapeOptions& options, std::unique_ptr<Landscape>* out) {
  // On an early return l is destroyed with the state reached so far, so the flags the destructor
  // reads (wine_, setPrefix_) are set only once there is something to undo.
  std::unique_ptr<Landscape> l(new Landscape());
  if (l->root_.path().empty()) return Status::IoError("cannot make a temporary folder for the landscape");
  l->prefix_ = l->root_.File("prefix");

  // The landscape: a copy of the chosen folder with the test's registry lines added.
  const std::string from = options.landscape.empty() ? SourceDir() + "/examples/landscape" : options.landscape;
  const std::string landscape = l->root_.File("landscape");
  std::error_code ec;
  fs::copy(from, landscape, fs::copy_options::recursive, ec);
  if (ec) return Status::IoError("cannot copy the landscape " + from + ": " + ec.message());
  if (!options.registry.empty()) {
    // Appended lines come after the base ones, which lets them override. The leading newline ends
    // a last line that has none, and the stream closes with this block, so the script finds the
    // lines on disk.
    std::ofstream reg(landscape + "/registry.reg", std::ios::app);
    reg << "\n" << options.registry << "\n";
    if (!reg) return Status::IoError("cannot extend " + landscape + "/registry.reg");
  }
  if (!options.console.empty()) {
    std::ofstream console(landscape + "/console.json", std::ios::trunc);
    console << options.console << "\n";
    if (!console) return Status::IoError("cannot write " + landscape + "/console.json");
  }

  // Errors go to a file of their own because the provider's path is parsed from standard output.
  const std::string errors = l->root_.File("landscape.log");
  // Set before the script runs, so that a failed run also has its Wine servers ended by the
  // destructor.
  l->wine_ = UnderWine();
  // Under Wine every landscape's prefix is a copy of one made once per build.
  const std::string command =
      "ORV_BUILD_DIR=" + ShellQuote(l->wine_ ? WindowsBuildDir() : BuildDir()) + " " +
      (l->wine_ ? "ORV_WINE_TEMPLATE=" + ShellQuote(WindowsBuildDir() + "/wine-landscape") + " " : "") +
      ShellQuote(SourceDir() + "/scripts/landscape") + (l->wine_ ? " --wine " : " ") + ShellQuote(l->prefix_) + " " +
      ShellQuote(landscape) + " 2>" + ShellQuote(errors);
  std::string printed;
  const int status = RunCommand(command, &printed);
  // Read before the status is checked, since the failure message quotes it.
  l->scriptLog_ = ReadFile(errors);
  if (status != 0)
    return Status::IoError("scripts/landscape failed (" + std::to_string(status) + "): " + l->scriptLog_);
  while (!printed.empty() && printed.back() == '\n') printed.pop_back();
  // Without a newline rfind answers npos, and npos + 1 wraps to 0, so a single line is taken
  // whole; "made\n/t/p.so" gives "/t/p.so".
  l->providerPath_ = printed.substr(printed.rfind('\n') + 1);

  // Copied before setenv, which may invalidate the pointer. An empty oldPrefix_ means the variable
  // was unset, which differs from set but empty.
  if (const char* old = getenv("ORV_PREFIX")) l->oldPrefix_ = old;
  setenv("ORV_PREFIX", l->prefix_.c_str(), 1);
  l->setPrefix_ = true;
  *out = std::move(l);
  return Status::Ok();
}

Landscape::~Landscape() {
  if (wine_) {
    // Wine's servers for this prefix and for each managed system's, and every
    // program still running in them (agents waiting for work), end before the
    // folder goes.
    std::string command;
    std::vector<std::string> prefixes = WineSystems(prefix_);
    prefixes.insert(prefixes.begin(), prefix_);
    // All servers are told to end before the first is waited for, so they shut down side by side.
    for (const std::string& p : prefixes)
      command += "WINEPREFIX=" + ShellQuote(p) + " wineserver -k >/dev/null 2>&1; ";
    for (const std::string& p : prefixes)
      command += "WINEPREFIX=" + ShellQuote(p) + " wineserver -w >/dev/null 2>&1; ";
    std::string ignored;
    RunCommand(command, &ignored);
  }
  if (setPrefix_) {
    if (oldPrefix_) setenv("ORV_PREFIX", oldPrefix_->c_str(), 1);
    else unsetenv("ORV_PREFIX");
  }
  if (!root_.path().empty() && EnvOr("ORV_E2E_KEEP", "") == "1")
    std::fprintf(stderr, "landscape kept in %s\n", root_.Release().c_str());
  // Otherwise root_ removes the folder (or keeps it with ORV_KEEP_TEMP=1).
}

void Landscape::StartSystems() const {
  if (!wine_) return;
  // Each start runs in the background and the final "wait" holds the shell until all are done.
  // Their output must go to /dev/null: RunCommand reads until its pipe closes, and a Wine server
  // that inherited the pipe would hold it open.
  std::string command;
  for (const std::string& system : WineSystems(prefix_))
    command += ShellQuote(system + "/start") + " 'C:\\windows\\system32\\hostname.exe' >/dev/null 2>&1 & ";
  std::string ignored;
  RunCommand(command + "wait", &ignored);
}

std::string Landscape::HostPath(const std::string& windowsPath) const { return platform::ToHostPath(windowsPath); }

std::string Landscape::ProgramCommand(const std::string& name) const {
  // The host program inherits ORV_PREFIX from this process, where Make has set it.
  if (!wine_) return ShellQuote(BuildDir() + "/bin/" + name);
  return "ORV_WINEPREFIX=" + ShellQuote(prefix_) + " ORV_PREFIX=" + ShellQuote(ProgramPrefix()) + " " +
         ShellQuote(SourceDir() + "/scripts/wine-run") + " " + ShellQuote(WindowsBuildDir() + "/bin/" + name + ".exe");
}

namespace {

// `rest` (a host path's tail, "/x/y") on drive `drive`: "C:\x\y".
std::string OnDrive(char drive, const std::string& rest) {
  std::string path = std::string(1, drive) + ":" + rest;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace

std::string WinePath(const std::string& hostPath) { return OnDrive('Z', hostPath); }

std::string Landscape::ProgramPath(const std::string& hostPath) const {
  if (!wine_) return hostPath;
  // The prefix's drives, as drive_c/ or as dosdevices/c:/.
  for (const auto& [before, after] : {std::pair<std::string, std::string>{"/drive_", "/"}, {"/dosdevices/", ":/"}}) {
    const std::string start = prefix_ + before;
    const size_t letter = start.size();
    // For prefix /t/p, /t/p/dosdevices/c:/x/y has its letter right after "/dosdevices/", then
    // ":/", and becomes C:\x\y. The size check makes sure that the separator fits, so a bare
    // /t/p/drive_c falls through to drive Z:, as does dosdevices/unc/, where "nc" is not ":/".
    if (hostPath.rfind(start, 0) == 0 && hostPath.size() > letter + after.size() &&
        std::isalpha(static_cast<unsigned char>(hostPath[letter])) &&
        hostPath.compare(letter + 1, after.size(), after) == 0)
      return OnDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(hostPath[letter]))),
                     "/" + hostPath.substr(letter + 1 + after.size()));
  }
  return WinePath(hostPath);
}

std::string Landscape::SystemPath(const std::string& system, const std::string& windowsPath) const {
  return platform::ToHostPathIn(prefix_ + "/systems/" + system, windowsPath);
}

std::string Landscape::EventLogPath() const {
  const std::string path = fs::path(providerPath_).parent_path() / "Orv2Ld.log";
  return fs::exists(path) ? path : "";
}

std::string Landscape::ReadEventLog() const {
  const std::string path = EventLogPath();
  return path.empty() ? "" : ReadFile(path);
}

void LandscapeTest::SetUp() {
  Status s = Landscape::Make(Options(), &landscape_);
  ASSERT_TRUE(s.ok()) << s.ToString();
  s = LoadProvider();
  ASSERT_TRUE(s.ok()) << "loading " << landscape_->providerPath() << ": " << s.ToString() << "\nevent log:\n"
                      << landscape_->ReadEventLog();
}

Status LandscapeTest::LoadProvider() {
  // The host gets a bare pointer while landscape_ keeps ownership, so the host must be unloaded
  // before landscape_ is reset.
  host_.Use(landscape_.get());
  return host_.Load(landscape_->providerPath());
}

// GoogleTest calls this after a fatal failure in SetUp too, when landscape_ may be null and
// nothing loaded.
void LandscapeTest::TearDown() {
  host_.Unload();
  landscape_.reset();
}

namespace {
// Must name every variable that TracedLandscapeTest::SetUp sets; one left out would leak into
// later tests of the process.
constexpr const char* kTraceVariables[] = {"ORV_DEBUG_TO_FILE", "ORV_DEBUG_FILENAME", "ORV_DEBUG_LEVEL",
                                           "ORV_DEBUG_CATEGORY"};
}  // namespace

void TracedLandscapeTest::SetUp() {
  ASSERT_FALSE(traceDir_.path().empty());
  traceFile_ = traceDir_.File("trace.log");
  setenv("ORV_DEBUG_TO_FILE", "1", 1);
  // A provider under Wine names the file on the host's drive Z:.
  const std::string traceName = UnderWine() ? WinePath(traceFile_) : traceFile_;
  setenv("ORV_DEBUG_FILENAME", traceName.c_str(), 1);
  setenv("ORV_DEBUG_LEVEL", traceLevel(), 1);
  setenv("ORV_DEBUG_CATEGORY", traceCategory(), 1);
  // Comes last because the variables must be in place when the provider loads. For the same reason
  // the Wine question above goes to UnderWine(): there is no landscape_ to ask yet.
  LandscapeTest::SetUp();
}

void TracedLandscapeTest::TearDown() {
  LandscapeTest::TearDown();  // unloading ends the trace
  for (const char* v : kTraceVariables) unsetenv(v);
}

std::string TracedLandscapeTest::Trace() const {
  std::ifstream in(traceFile_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool LandscapeTest::Exchange(const std::vector<uint8_t>& request, broker::Exchange* out,
                             std::chrono::milliseconds timeout) {
  broker::SendOptions options;
  options.timeout = timeout;
  Status s = host_.Send(request, options, out);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return s.ok();
}

std::vector<uint8_t> LandscapeTest::Confirm(const std::vector<uint8_t>& request) {
  broker::Exchange x;
  if (!Exchange(request, &x)) return {};
  // Only a view of x.confirmation, so it must not outlive x.
  const protocol::ByteView block(x.confirmation.data(), x.confirmation.size());
  const uint32_t headerLen = protocol::hdr::kHeaderLen.GetOr(block);
  // The sub-function part starts where the header ends, so its length field is read at offset
  // headerLen. A mismatch adds a failure, but the block is still returned.
  EXPECT_EQ(headerLen + protocol::sub::kSubFuncLen.GetOr(block.From(headerLen)), x.confirmation.size())
      << "subFuncLen";
  return x.confirmation;
}

}  // namespace orv::e2e
