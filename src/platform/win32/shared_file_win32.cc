// The Win32 SharedFile: ReadFile and WriteFile at an offset given in an
// OVERLAPPED (the handle is synchronous), the file shared for reading, writing
// and deletion as POSIX files are, and LockFileEx on one byte far past any end
// of the file as the writer lock: Windows' byte-range locks are mandatory, so a
// lock on the data itself would fail the readers' ReadFile. The lock belongs to
// the handle, so two handles of one process exclude each other.
#include "platform/win32/win32.h"

#include <algorithm>
#include <utility>

#include "platform/shared_file.h"
#include "platform/win32/fs_errors_win32.h"
#include "platform/win32/wide.h"

namespace orv::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The writer lock's byte: no file of the record manager comes near it.
constexpr uint64_t kLockOffset = 0x7FFFFFFE00000000ULL;
// Each ReadFile and WriteFile moves at most this much.
constexpr DWORD kChunk = 1u << 30;

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o = {};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

Status LastError(const std::string& what, const std::string& path) {
  const DWORD code = ::GetLastError();
  return Status::IoError(what + " " + path + ": " + win32::Win32ErrorText(code));
}

class Win32SharedFile final : public SharedFile {
 public:
  Win32SharedFile(std::string path, HANDLE h) : path_(std::move(path)), h_(h) {}
  ~Win32SharedFile() override { ::CloseHandle(h_); }

  Status Size(uint64_t* out) override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(h_, &size)) return LastError("cannot size", path_);
    *out = static_cast<uint64_t>(size.QuadPart);
    return Status::Ok();
  }

  Status ReadAt(uint64_t offset, size_t n, std::string* out) override {
    out->resize(n);
    size_t got = 0;
    while (got < n) {
      OVERLAPPED o = At(offset + got);
      const DWORD want = static_cast<DWORD>(std::min<size_t>(n - got, kChunk));
      DWORD read = 0;
      if (!::ReadFile(h_, out->data() + got, want, &read, &o)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        Status s = LastError("cannot read", path_);
        out->clear();
        return s;
      }
      if (read == 0) break;
      got += read;
    }
    out->resize(got);
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, std::string_view data) override {
    size_t done = 0;
    while (done < data.size()) {
      OVERLAPPED o = At(offset + done);
      const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - done, kChunk));
      DWORD written = 0;
      if (!::WriteFile(h_, data.data() + done, want, &written, &o)) return LastError("cannot write", path_);
      if (written == 0) return Status::IoError("cannot write " + path_ + ": nothing written");
      done += written;
    }
    return Status::Ok();
  }

  Status Truncate(uint64_t size) override {
    FILE_END_OF_FILE_INFO end = {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(h_, FileEndOfFileInfo, &end, sizeof end)) {
      return LastError("cannot truncate", path_);
    }
    return Status::Ok();
  }

  Status Sync() override {
    if (!::FlushFileBuffers(h_)) return LastError("cannot sync", path_);
    return Status::Ok();
  }

  Status TryLock(bool* locked) override {
    *locked = false;
    OVERLAPPED o = At(kLockOffset);
    if (::LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o)) {
      *locked = true;
      return Status::Ok();
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return Status::Ok();
    return Status::IoError("cannot lock " + path_ + ": " + win32::Win32ErrorText(code));
  }

  Status Unlock() override {
    OVERLAPPED o = At(kLockOffset);
    if (!::UnlockFileEx(h_, 0, 1, 0, &o)) return LastError("cannot unlock", path_);
    return Status::Ok();
  }

 private:
  std::string path_;
  HANDLE h_;
};

}  // namespace

Status SharedFile::Open(const std::string& path, Mode mode, std::unique_ptr<SharedFile>* out) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if (mode == Mode::kReadOnly) access = GENERIC_READ;
  if (mode == Mode::kCreateNew) disposition = CREATE_NEW;
  HANDLE h = ::CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return Status::InvalidArgument(path + " exists");
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return Status::NotFound(path);
    if (mode != Mode::kCreateNew) {
      // A folder opened as a file is refused (5) by CreateFile.
      const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Status::NotFound(path + " is not a file");
      }
    }
    return Status::IoError("cannot open " + path + ": " + win32::Win32ErrorText(code));
  }
  *out = std::make_unique<Win32SharedFile>(path, h);
  return Status::Ok();
}

}  // namespace orv::platform
