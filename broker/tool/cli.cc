/*
 * Turns the argument list into options, a command name and its arguments, then runs that command.
 * ParseCommandLine goes once from left to right and asks the command table which options the
 * command named so far accepts, which is why a command's own options must follow its name. Main
 * deals with usage errors and help first, sets the prefix next and only then calls the command's
 * run function, whose result becomes the exit status.
 */
#include "broker/tool/cli.h"

#include <cstdlib>
#include <filesystem>

#include "broker/tool/commands.h"
#include "platform/process_environment.h"

namespace orv::broker::tool {
namespace {

// The number in `text`: decimal digits only, 1 ms to one day.
bool ParseTimeout(const std::string& text, std::chrono::milliseconds* out) {
  // Nine digits keep v far from overflow: at most 999999999 reaches the range check below.
  if (text.empty() || text.size() > 9) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 86400000) return false;
  *out = std::chrono::milliseconds(v);
  return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
  *out = CommandLine{};
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty string count as arguments.
    const bool isOption = !optionsEnded && a.size() > 1 && a[0] == '-' && a != "-";
    if (!isOption) {
      if (out->command.empty()) {
        out->command = a;
      } else {
        out->args.push_back(a);
        // For such a command the first argument closes the options: in "exec --system 2 X.EXE
        // --help" the --help lands in args.
        if (const Command* command = FindCommand(out->command); command && command->argumentsEndOptions)
          optionsEnded = true;
      }
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = a, value;
    bool hasValue = false;
    // Only long options are split: "--parent=2" gives the name "--parent" and the value "2".
    if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      hasValue = true;
    }
    // Takes the next argument whatever it looks like, so "--parent -1" yields "-1", and moves i
    // past it so that it is not read again.
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) {
        *error = name + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    if (name == "--help" || name == "-h") {
      out->options.help = true;
    } else if (name == "--json") {
      out->options.json = true;
    } else if (name == "--provider") {
      if (!takeValue()) return false;
      if (value.empty()) {
        *error = "--provider needs a path";
        return false;
      }
      out->options.provider = value;
    } else if (name == "--prefix") {
      if (!takeValue()) return false;
      if (value.empty()) {
        *error = "--prefix needs a folder";
        return false;
      }
      out->options.prefix = value;
    } else if (name == "--timeout") {
      if (!takeValue()) return false;
      if (!ParseTimeout(value, &out->options.timeout)) {
        *error = "--timeout takes milliseconds from 1 to 86400000, not '" + value + "'";
        return false;
      }
      out->options.timeoutGiven = true;
    } else if (const Command* command = out->command.empty() ? nullptr : FindCommand(out->command)) {
      // The global names were tried first, so a command cannot have an option of its own under one
      // of them.
      bool needsValue = false, repeats = false;
      if (!AcceptsOption(*command, name, &needsValue, &repeats)) {
        *error = "unknown option " + name + " (" + out->command + " --help lists its options)";
        return false;
      }
      if (!needsValue && hasValue) {
        *error = name + " takes no value";
        return false;
      }
      if (needsValue && !takeValue()) return false;
      if (!repeats && out->commandOptions.count(name) != 0) {
        *error = name + " is given twice";
        return false;
      }
      out->commandOptions.emplace(name, needsValue ? value : std::string());
    } else {
      *error = "unknown option " + name;
      return false;
    }
    // These flags never call takeValue, so a value attached to them, as in "--json=yes", is
    // noticed only here.
    if ((name == "--help" || name == "-h" || name == "--json") && hasValue) {
      *error = name + " takes no value";
      return false;
    }
  }
  return true;
}

int Main(const std::vector<std::string>& args, FILE* out, FILE* err) {
  CommandLine cl;
  std::string error;
  if (!ParseCommandLine(args, &cl, &error)) {
    // No Context exists before the options have parsed, so the message is written to err directly.
    std::fprintf(err, "orvbroker: %s\n(orvbroker --help shows the usage)\n", error.c_str());
    return kExitUsage;
  }
  Context ctx(cl.options, out, err);
  ctx.SetCommandOptions(cl.commandOptions);
  if (cl.command.empty()) {
    if (cl.options.help) {
      ctx.Print(GeneralHelp());
      return kExitOk;
    }
    // With no command and no --help the same text is an error: it goes to err with the usage
    // status.
    std::fputs(GeneralHelp().c_str(), err);
    return kExitUsage;
  }
  const Command* command = FindCommand(cl.command);
  if (!command) {
    ctx.Complain("no command named '" + cl.command + "' (orvbroker --help lists them)");
    return kExitUsage;
  }
  if (cl.options.help) {
    ctx.Print(CommandHelp(*command));
    return kExitOk;
  }
  // The prefix is the process's: it must be in place before the provider loads.
  if (cl.options.prefix) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::absolute(*cl.options.prefix, ec);
    // Without an absolute path the text is used as given; otherwise "." and ".." are folded by
    // text alone, without asking the file system.
    const std::string prefix = ec ? *cl.options.prefix : dir.lexically_normal().string();
    if (!platform::SetEnvironmentValue("ORV_PREFIX", prefix)) {
      ctx.Complain("cannot use the prefix " + prefix);
      return kExitUsage;
    }
  }
  return command->run(ctx, cl.args);
}

}  // namespace orv::broker::tool
