// The Windows wildcard match of file finds: a pattern (a find request's file
// name) against a name, both any bytes. The answer must be the one the plain
// definition gives (a table over every pair of prefixes: "?" one character,
// "*" any run, ASCII case ignored, a trailing ".*" also matching nothing),
// which the matcher's one-star backtracking must agree with for every input.
//
// The input is the pattern, a NUL byte, then the name (no NUL: the name is
// empty). Both are cut at 512 bytes to keep the table small.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win_files.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Plain(const std::string& p, const std::string& n) {
  // at[i][j]: p[i..] matches n[j..].
  std::vector<std::vector<char>> at(p.size() + 1, std::vector<char>(n.size() + 1, 0));
  at[p.size()][n.size()] = 1;
  for (size_t i = p.size(); i-- > 0;) {
    for (size_t j = n.size() + 1; j-- > 0;) {
      if (p[i] == '*')
        at[i][j] = at[i + 1][j] || (j < n.size() && at[i][j + 1]);
      else
        at[i][j] = j < n.size() && (p[i] == '?' || Lower(p[i]) == Lower(n[j])) && at[i + 1][j + 1];
    }
  }
  return at[0][0];
}

bool Reference(std::string p, const std::string& n) {
  if (Plain(p, n)) return true;
  while (p.size() >= 2 && p.compare(p.size() - 2, 2, ".*") == 0) {
    p.resize(p.size() - 2);
    if (Plain(p, n)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  std::string pattern = input.substr(0, nul);
  std::string name = nul == std::string::npos ? std::string() : input.substr(nul + 1);
  if (pattern.size() > 512) pattern.resize(512);
  if (name.size() > 512) name.resize(512);
  if (orv::platform::WildcardMatch(pattern, name) != Reference(pattern, name)) std::abort();
  return 0;
}
