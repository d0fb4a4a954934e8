#include "landesk/console/console_model_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "landesk/console/console_model_json.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace orv::console {

namespace {

// Whether a file modified at `mtime` may still change without changing its stamp
// (the system's clock and the file system's times, as the platform gives both:
// the C++ library's file times are whole seconds on some systems).
bool Unsettled(platform::TimePoint mtime) {
  return platform::Env::Current()->Now() - mtime < ConsoleModelFile::kSettleTime;
}

// "systems" in the folder of the model file `path`, as an absolute path: the
// programs started there get it as their ORV_PREFIX, and run in another
// working directory.
std::string SystemsBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  std::string dir = ec ? folder : absolute.lexically_normal().string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/systems";
}

// "run/console-run.log" in the folder of the model file `path`.
std::string RunLogBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/run/console-run.log";
}

}  // namespace

std::shared_ptr<const ConsoleModel> ConsoleModel::Load() { return ConsoleModelFile::OfPrefix().Current(); }

ConsoleModelFile::ConsoleModelFile(std::function<std::string()> path) : pathOf_(std::move(path)) {}

ConsoleModelFile& ConsoleModelFile::OfPrefix() {
  static ConsoleModelFile file(&ConsoleModelFile::PrefixModelPath);
  return file;
}

std::string ConsoleModelFile::PrefixModelPath() { return platform::PrefixDir() + "/console.json"; }

ConsoleModelFile::Stamp ConsoleModelFile::StampOf(const std::string& path) {
  Stamp stamp;
  platform::FileInfo info;
  if (!platform::Env::Current()->GetFileInfo(path, &info).ok()) return stamp;
  stamp.exists = true;
  stamp.mtime = info.lastWrite;
  stamp.size = info.isDirectory ? 0 : info.size;
  return stamp;
}

std::shared_ptr<const ConsoleModel> ConsoleModelFile::Current() {
  const std::string path = pathOf_();
  const Stamp stamp = StampOf(path);
  std::lock_guard<std::mutex> lock(mu_);
  if (!loaded_ || path != path_ || !(stamp == stamp_)) {
    Reload(path, stamp);
  } else if (unsettled_) {
    std::string text;
    if (!platform::Env::Current()->ReadFileToString(path, &text).ok() || text != text_) {
      Reload(path, stamp);
    } else if (!Unsettled(stamp.mtime)) {
      unsettled_ = false;
      text_.clear();
    }
  }
  return model_;
}

void ConsoleModelFile::Reload(const std::string& path, const Stamp& stamp) {
  loaded_ = true;
  path_ = path;
  stamp_ = stamp;
  unsettled_ = false;
  text_.clear();
  auto model = std::make_shared<ConsoleModel>();
  if (!stamp.exists) {
    model_ = std::move(model);
    return;
  }
  std::string text;
  Status s = platform::Env::Current()->ReadFileToString(path, &text);
  if (s.ok()) s = ParseConsoleModel(text, model.get());
  if (s.ok()) {
    model->SetRunLog(RunLogBeside(path));
    model->SetSystemsDir(SystemsBeside(path));
    model_ = std::move(model);
  } else {
    std::fprintf(stderr, "LdConsole: console model %s: %s; the console is empty\n", path.c_str(),
                 s.message().c_str());
    model_ = std::make_shared<ConsoleModel>();
  }
  if (Unsettled(stamp.mtime)) {
    unsettled_ = true;
    text_ = std::move(text);
  }
}

}  // namespace orv::console
