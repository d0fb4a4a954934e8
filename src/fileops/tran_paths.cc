/*
 * Rewrites Windows paths purely as text, splitting off or replacing the server part and keeping
 * the backslashes that later concatenation depends on.
 */
#include "fileops/tran_paths.h"

#include <cstdio>

namespace orv::fileops {

std::string MakeWorkerPath(const std::string& path, std::string* serverName) {
  serverName->clear();
  std::string result;
  const size_t p = path.find("\\\\");
  if (p != std::string::npos) {
    const size_t q = path.find('\\', p + 2);
    if (q != std::string::npos) {
      result = path.substr(q);
      *serverName = path.substr(p + 2, q - (p + 2));
    }
  } else if (const size_t colon = path.find(':'); colon != std::string::npos) {
    result = path.substr(colon + 1);
  }
  // A UNC path with no backslash after the server, such as "\\FS1", arrives here empty and becomes
  // "\", with serverName left empty.
  if (result.empty() || result[0] != '\\') result.insert(0, "\\");
  return result;
}

std::string DataFilePath(const std::string& tranPath) {
  // Dropping the final character makes rfind find the parent's backslash: "\SYS\FILEOPS\TRAN\"
  // gives last = 12, and the first 13 characters are "\SYS\FILEOPS\".
  const std::string shortened = tranPath.empty() ? tranPath : tranPath.substr(0, tranPath.size() - 1);
  const size_t last = shortened.rfind('\\');
  if (last == std::string::npos) return "\\xferTemp\\";
  return tranPath.substr(0, last + 1) + "xferTemp\\";
}

std::string MakeServerPath(const std::string& path, const std::string& serverName) {
  std::string rest = path;
  const size_t p = rest.find("\\\\");
  if (p != std::string::npos) {
    rest = rest.substr(p + 2);
    const size_t q = rest.find('\\');
    rest = q == std::string::npos ? "\\" : rest.substr(q);
  } else {
    const size_t first = rest.find('\\');
    if (first != std::string::npos && first != 0) rest.insert(0, "\\");
  }
  return "\\\\" + serverName + rest;
}

std::string StemOf(uint32_t systemId) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X", systemId);
  return name;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // Only A to Z are folded, independent of the locale; other bytes must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace orv::fileops
