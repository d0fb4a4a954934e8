// The frame's sub-commands: info, languages, set-language and raw.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "broker/hex.h"
#include "broker/tool/commands.h"
#include "broker/tool/render.h"
#include "protocol/requests.h"
#include "protocol/strings.h"

namespace orv::broker::tool {

int RunInfo(Context& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError(ctx, *FindCommand("info"), "info takes no arguments");
  // info asks the host directly through GetInfo and builds no request block, so the provider is
  // loaded here first; a failure of either gives the transport exit code.
  if (!ctx.LoadProvider()) return kExitTransport;
  std::vector<uint8_t> info;
  Status s = ctx.host().GetInfo(&info);
  if (!s.ok()) {
    ctx.Complain(s.ToString());
    return kExitTransport;
  }
  const protocol::ByteView block(info.data(), info.size());
  // The JSON text gets its line end here, while InfoText is printed as it comes.
  ctx.Print(ctx.options().json ? DumpJson(InfoJson(block)) + "\n" : InfoText(block));
  return kExitOk;
}

int RunLanguages(Context& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError(ctx, *FindCommand("languages"), "languages takes no arguments");
  return ctx.SendAndShow(protocol::GetSupportedLanguagesRequest().Finish(), false);
}

int RunSetLanguage(Context& ctx, const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError(ctx, *FindCommand("set-language"), "set-language takes one argument, TEXT");
  // The request takes the language as UTF-16, so the argument is converted first; the text itself
  // is not judged here.
  return ctx.SendAndShow(protocol::SetResponseLanguageRequest(protocol::Utf8ToUtf16(args[0])).Finish(), false);
}

int RunRaw(Context& ctx, const std::vector<std::string>& args) {
  const Command& raw = *FindCommand("raw");
  if (args.empty()) return UsageError(ctx, raw, "raw needs the block in hex");
  std::string text;
  if (args.size() == 1 && args[0] == "-") {
    // A lone "-" reads standard input to its end, line breaks included, so a block can be piped
    // in.
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    // The arguments are joined with a blank after each, so raw 01 02 reaches ParseHex as "01 02 ".
    for (const std::string& a : args) text += a + " ";
  }
  std::vector<uint8_t> block;
  Status s = ParseHex(text, &block);
  if (!s.ok()) return UsageError(ctx, raw, "the block is not hex: " + s.message());
  return ctx.SendAndShow(block, true);
}

}  // namespace orv::broker::tool
