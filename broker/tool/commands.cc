#include "broker/tool/commands.h"

namespace orv::broker::tool {
namespace {

int RunHelp(Context& ctx, const std::vector<std::string>& args);

const std::vector<Command> kCommands = {
    {"info", "", "show the provider information block (orv_GetSubSystemInfo)",
     "Asks the provider for its information block and shows its fields: versions,\n"
     "vendor, the date and time of the call, copyright, vendor, home directory and\n"
     "product texts, and the five subsystem entries.\n",
     RunInfo},
    {"languages", "", "list the response languages (ORV_GET_SUPPORTED_LANGUAGES)",
     "Sends ORV_GET_SUPPORTED_LANGUAGES and shows the languages the provider offers\n"
     "and the index of the current one.\n",
     RunLanguages},
    {"set-language", "TEXT", "choose a response language (ORV_SET_RESPONSE_LANGUAGE)",
     "Sends ORV_SET_RESPONSE_LANGUAGE with TEXT (language and country separated by\n"
     "\"|\", as the languages command shows them, e.g. \"en|US\"). The provider\n"
     "compares the text exactly, letter case included; a language it does not offer\n"
     "is answered with return code 34 (exit status 1).\n",
     RunSetLanguage},
    {"raw", "HEX...", "send any block given in hex and show the confirmation",
     "Sends the block given as hex digits (white space anywhere; several arguments\n"
     "are joined; \"-\" reads them from standard input). The block needs at least\n"
     "the 44-byte header and may not be shorter than its own overallLen. The host\n"
     "fills in ProviderHandle, correlatorID and callBack; everything else goes as\n"
     "given. Shows every header field and the decoded confirmation.\n"
     "Example (ORV_GET_SUPPORTED_LANGUAGES):\n"
     "  orvbroker raw 3c000000 01000000 2c000000 00000000 ffff0000 01000000\n"
     "                04000000 00000000 00000000 00000000 00000000\n"
     "                10000000 01000000 00000000 00000000\n",
     RunRaw},
    {"help", "[COMMAND]", "show this help, or the help of one command", "Shows the help of COMMAND, or the list of commands.\n",
     RunHelp},
};

int RunHelp(Context& ctx, const std::vector<std::string>& args) {
  if (args.empty()) {
    ctx.Print(GeneralHelp());
    return kExitOk;
  }
  if (args.size() > 1) return UsageError(ctx, *FindCommand("help"), "help takes at most one command name");
  const Command* c = FindCommand(args[0]);
  if (!c) {
    ctx.Complain("no command named '" + args[0] + "' (orvbroker --help lists them)");
    return kExitUsage;
  }
  ctx.Print(CommandHelp(*c));
  return kExitOk;
}

std::string UsageLine(const Command& c) {
  std::string s = "orvbroker [OPTIONS] " + std::string(c.name);
  if (*c.usage) s += " " + std::string(c.usage);
  return s;
}

}  // namespace

const std::vector<Command>& Commands() { return kCommands; }

const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

std::string GeneralHelp() {
  std::string s =
      "usage: orvbroker [OPTIONS] COMMAND [ARGS...]\n"
      "\n"
      "Loads the ORV2LD provider as a broker does, sends it one command and shows\n"
      "the confirmation.\n"
      "\n"
      "Commands:\n";
  for (const Command& c : kCommands) {
    std::string head = "  " + std::string(c.name) + (*c.usage ? " " + std::string(c.usage) : "");
    if (head.size() < 24) head.resize(24, ' ');
    else head += "  ";
    s += head + c.summary + "\n";
  }
  s +=
      "\n"
      "Options:\n"
      "  --provider PATH   the provider library, in Windows or host form\n"
      "                    (default C:\\Orv2Ld\\Orv2Ld.dll, i.e. the one in the prefix)\n"
      "  --prefix DIR      the prefix to run in (sets ORV_PREFIX; otherwise\n"
      "                    $ORV_PREFIX, or ~/.orv2ld)\n"
      "  --json            print JSON instead of text\n"
      "  --timeout MS      how long to wait for a confirmation (default 10000)\n"
      "  --help            this help; after a command, that command's help\n"
      "\n"
      "Exit status: 0 success; 1 the provider answered with a non-zero return code;\n"
      "2 usage error; 3 the provider could not be loaded, refused the block or did\n"
      "not answer in time.\n";
  return s;
}

std::string CommandHelp(const Command& c) {
  return "usage: " + UsageLine(c) + "\n\n" + c.summary + ".\n\n" + c.help;
}

int UsageError(const Context& ctx, const Command& c, const std::string& message) {
  ctx.Complain(message);
  std::fprintf(ctx.err(), "usage: %s\n", UsageLine(c).c_str());
  return kExitUsage;
}

}  // namespace orv::broker::tool
