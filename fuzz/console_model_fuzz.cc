// The console model reader: the text of a `console.json` (the console stand-in
// reads it from the prefix at every change). A model it accepts must hold
// together: every group in the group list and every member of an entry is an
// entry of the model, and every node is found by its own key.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "landesk/console/console_model.h"
#include "landesk/console/console_model_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using orv::console::ConsoleModel;
  ConsoleModel model;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!orv::console::ParseConsoleModel(text, &model).ok()) return 0;
  for (size_t g = 0; g < model.groupCount(); ++g)
    if (model.group(g) == nullptr) std::abort();
  for (size_t e = 0; e < model.entryCount(); ++e) {
    const ConsoleModel::Entry* entry = model.entry(e);
    if (entry == nullptr) std::abort();
    for (size_t m : entry->members)
      if (model.entry(m) == nullptr) std::abort();
  }
  return 0;
}
