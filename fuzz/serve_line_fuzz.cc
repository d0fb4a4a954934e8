// The lines `orvbroker serve` reads (requests) and those its client reads
// (answers), both any bytes. A request that parses must come back from its
// formatted line as the same request; an answer line must never bring a
// parser down, and a field read as a list of numbers (held-codes) must read
// back the same from its formatted form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "broker/serve_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  orv::broker::ServeRequest request;
  if (orv::broker::ParseServeRequest(line, &request).ok()) {
    const std::string again = orv::broker::FormatServeRequest(request);
    orv::broker::ServeRequest reread;
    if (!orv::broker::ParseServeRequest(again, &reread).ok()) std::abort();
    if (orv::broker::FormatServeRequest(reread) != again) std::abort();
  }
  orv::broker::ServeAnswer answer;
  if (orv::broker::ParseServeAnswer(line, &answer).ok()) {
    for (const std::string& field : answer.fields) {
      std::vector<uint32_t> numbers;
      if (!orv::broker::ParseNumberListField(field, &numbers).ok()) continue;
      std::vector<uint32_t> again;
      if (!orv::broker::ParseNumberListField(orv::broker::NumberListField(numbers), &again).ok()) std::abort();
      if (again != numbers) std::abort();
    }
  }
  return 0;
}
