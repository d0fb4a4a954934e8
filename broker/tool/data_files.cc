#include "broker/tool/data_files.h"

#include <cinttypes>
#include <cstdio>

#include "platform/env.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/win_files.h"

namespace orv::broker::tool {
namespace {

platform::Env* Env() { return platform::Env::Current(); }

// A failure of the file-system call that `what` describes.
Status Failed(const std::string& what, const platform::FsResult& r) {
  return Status::IoError(what + ": " + r.ToString());
}

// Makes the data-file directory when it is missing (its parent must be there:
// the provider's file-operations directory).
Status EnsureDirectory(const std::string& windowsPath) {
  const std::string host = platform::ToHostPath(windowsPath);
  if (Env()->IsDirectory(host)) return Status::Ok();
  const platform::FsResult r = Env()->MakeDir(host);
  if (r.ok() || (r.code() == platform::kErrorAlreadyExists && Env()->IsDirectory(host))) return Status::Ok();
  return Failed("cannot make the data-file directory " + windowsPath, r);
}

}  // namespace

std::string StemOf(uint32_t systemID) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08" PRIX32, systemID);
  return buf;
}

std::string LocalCopyName(const std::string& systemName, uint32_t systemID) {
  if (systemName.empty() || systemName == "." || systemName == "..") return StemOf(systemID);
  std::string name;
  for (unsigned char c : systemName) name += (c < 0x20 || c == '/' || c == 0x7F) ? '_' : static_cast<char>(c);
  return name;
}

std::string DataFileDirectoryOf(const std::string& fileOpsDirectory) {
  std::string dir = fileOpsDirectory;
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir + "xferTemp\\";
}

Status FindDataFileDirectory(std::string* windowsPath) {
  platform::RegistryKey key;
  if (Status s = platform::RegistryKey::Open(platform::Hive::kLocalMachine, kProviderKey, &key); !s.ok())
    return Status::NotFound("the provider's registry key HKEY_LOCAL_MACHINE\\" + std::string(kProviderKey) +
                            " cannot be read from " + platform::RegistryFilePath() + ": " + s.message());
  platform::RegistryValue value;
  if (!key.QueryValue("FileOps Directory", &value) || value.type != platform::REG_SZ || value.text().empty())
    return Status::NotFound("the provider's registry key has no \"FileOps Directory\" text in " +
                            platform::RegistryFilePath());
  *windowsPath = DataFileDirectoryOf(value.text());
  return Status::Ok();
}

DataFiles::~DataFiles() {
  // A command that ends normally has removed everything and reported what it
  // could not; this only tidies up after one that returned early.
  if (!keep_) RemoveAll().IgnoreError();
}

Status DataFiles::Place(const std::string& local, const std::string& name, std::string* windowsPath) {
  if (Status s = EnsureDirectory(directory_); !s.ok()) return s;
  *windowsPath = directory_ + name;
  const std::string host = platform::ToHostPath(*windowsPath);
  // A file left there by an earlier put (kept, or of a broker that ended early)
  // gives way, read-only or not.
  if (Env()->FileExists(host) && !Env()->IsDirectory(host)) {
    if (const platform::FsResult r = Env()->EraseFile(host); !r.ok())
      return Failed("cannot replace " + *windowsPath, r);
  }
  if (const platform::FsResult r = Env()->CopyFileTo(local, host, /*failIfExists=*/true); !r.ok())
    return Failed("cannot copy " + local + " to " + *windowsPath, r);
  placed_.push_back(host);
  // The data file is left writable, whatever the local file is: the provider's
  // copies on the other servers keep its permission, and a read-only copy is one
  // it could not remove again. What the file is on the systems the put says.
  if (const platform::FsResult r = Env()->SetReadOnly(host, false); !r.ok())
    return Failed("cannot make " + *windowsPath + " writable", r);
  return Status::Ok();
}

Status DataFiles::MakeFetchFolder(std::string* windowsPath) {
  if (Status s = EnsureDirectory(directory_); !s.ok()) return s;
  const std::string stem = "GET-" + std::to_string(platform::CurrentProcessId()) + "-";
  for (uint32_t n = 1; n <= 1000; ++n) {
    const std::string folder = directory_ + stem + std::to_string(n);
    const std::string host = platform::ToHostPath(folder);
    const platform::FsResult r = Env()->MakeDir(host);
    if (r.code() == platform::kErrorAlreadyExists) continue;
    if (!r.ok()) return Failed("cannot make the folder " + folder, r);
    folders_.push_back(host);
    *windowsPath = folder;
    return Status::Ok();
  }
  return Status::IoError("no free folder name " + directory_ + stem + "N for the files to fetch");
}

Status DataFiles::CopyOut(const std::string& fetched, const std::string& local) {
  const std::string host = platform::ToHostPath(fetched);
  if (Env()->FileExists(local) && !Env()->IsDirectory(local)) {
    if (const platform::FsResult r = Env()->EraseFile(local); !r.ok()) return Failed("cannot replace " + local, r);
  }
  if (const platform::FsResult r = Env()->CopyFileTo(host, local, /*failIfExists=*/true); !r.ok())
    return Failed("cannot copy " + fetched + " to " + local, r);
  return Status::Ok();
}

Status DataFiles::RemoveAll() {
  Status first;
  auto note = [&first](const std::string& what, const platform::FsResult& r) {
    if (!r.ok() && first.ok()) first = Failed(what, r);
  };
  for (const std::string& file : placed_) {
    const platform::FsResult r = Env()->EraseFile(file);
    if (r.code() != platform::kErrorFileNotFound && r.code() != platform::kErrorPathNotFound)
      note("cannot remove " + platform::ToWindowsPath(file), r);
  }
  placed_.clear();
  for (const std::string& folder : folders_) {
    std::vector<platform::FileInfo> entries;
    if (const platform::FsResult r = Env()->ListDir(folder, &entries); !r.ok()) {
      if (r.code() != platform::kErrorFileNotFound && r.code() != platform::kErrorPathNotFound)
        note("cannot list " + platform::ToWindowsPath(folder), r);
      continue;
    }
    for (const platform::FileInfo& e : entries)
      if (!e.isDirectory) note("cannot remove " + platform::ToWindowsPath(folder + "/" + e.name),
                               Env()->EraseFile(folder + "/" + e.name));
    note("cannot remove the folder " + platform::ToWindowsPath(folder), Env()->RemoveDir(folder));
  }
  folders_.clear();
  return first;
}

}  // namespace orv::broker::tool
