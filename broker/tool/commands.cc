/*
 * Holds the table of orvbroker's commands and derives from it the lookup, the option check and the
 * help. The command line parser finds an entry with FindCommand and asks AcceptsOption about its
 * options; Main then calls the entry's run function. GeneralHelp, CommandHelp and UsageError draw
 * on the same entries, so a usage line reads the same wherever it is shown. The table is constant
 * and is the only state shared here. The help command's run function is defined beside it because
 * it reads the table itself.
 */
#include "broker/tool/commands.h"

#include "broker/tool/alert_args.h"
#include "broker/tool/file_args.h"
#include "broker/tool/target_args.h"
#include "broker/tool/transfer_args.h"

namespace orv::broker::tool {
namespace {

// Declared ahead of the table because the two need each other: the table's last entry stores this
// function's address, and the body reaches the table through FindCommand and GeneralHelp.
int RunHelp(Context& ctx, const std::vector<std::string>& args);

// The last lines of the file and execute commands' help.
#define FILE_WAIT_HELP                                                               \
  "The answer comes once an agent started on the system has answered, which may\n" \
  "take minutes: orvbroker waits up to 600000 ms unless --timeout MS is given,\n"  \
  "and shows how long it has waited when standard error is a terminal.\n"

// An entry gives, in order, the name, the usage that follows the name, the summary, the help text,
// the run function and the options string read by AcceptsOption; exec adds a flag that makes its
// first argument close the options. In an options string "--dot" takes no value, "--parent=" takes
// one and "--attr=*" takes one and may be repeated. Items are separated by a blank, which is why
// joined macros have " " between them: without it two options would merge into one. The general
// help lists commands in the order they have here.
const std::vector<Command> kCommands = {
    {"info", "", "show the provider information block (orv_GetSubSystemInfo)",
     "Asks the provider for its information block and shows its fields: versions,\n"
     "vendor, the date and time of the call, copyright, vendor, home directory and\n"
     "product texts, and the five subsystem entries.\n",
     RunInfo, ""},
    {"languages", "", "list the response languages (ORV_GET_SUPPORTED_LANGUAGES)",
     "Sends ORV_GET_SUPPORTED_LANGUAGES and shows the languages the provider offers\n"
     "and the index of the current one.\n",
     RunLanguages, ""},
    {"set-language", "TEXT", "choose a response language (ORV_SET_RESPONSE_LANGUAGE)",
     "Sends ORV_SET_RESPONSE_LANGUAGE with TEXT (language and country separated by\n"
     "\"|\", as the languages command shows them, e.g. \"en|US\"). The provider\n"
     "compares the text exactly, letter case included; a language it does not offer\n"
     "is answered with return code 34 (exit status 1).\n",
     RunSetLanguage, ""},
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
     RunRaw, ""},
    {"features", "", "list the discovery commands and details (ORV_DISC_GET_SUPPORTED_FEATURES)",
     "Sends ORV_DISC_GET_SUPPORTED_FEATURES and shows the discovery commands the\n"
     "provider supports and the group and system details it serves.\n",
     RunFeatures, ""},
    {"groups", "[--parent ID] [--details LIST]", "list groups (ORV_DISC_GET_GROUPS)",
     "Sends ORV_DISC_GET_GROUPS and shows one record per group with its values.\n"
     "  --parent ID      the group whose member groups and servers to list; 0 (the\n"
     "                   default) lists the top-level groups\n"
     "  --details LIST   group detail IDs separated by commas (default \"0,2\":\n"
     "                   Label, Type); names such as \"Label\" work too\n"
     "IDs are decimal or hexadecimal with 0x (0x00000003). A server recorded as a\n"
     "group has Type 0; an ID that is no group is answered with return code 12.\n",
     RunGroups, "--parent= --details="},
    {"systems", "--group ID [--subsystem N] [--details LIST]", "list a group's systems (ORV_DISC_GET_SYSTEMS_BY_GROUP)",
     "Sends ORV_DISC_GET_SYSTEMS_BY_GROUP for group ID and shows one record per\n"
     "member server and workstation with its values.\n"
     "  --group ID       the group (required); the root, 0, has no systems\n"
     "  --subsystem N    list only the systems that support subsystem N (1 Discovery,\n"
     "                   2 Inventory, 3 File, 4 Execute): sends\n"
     "                   ORV_DISC_GET_SYSTEMS_BY_SUBSYSTEMS instead\n"
     "  --details LIST   system detail IDs separated by commas (default \"0,2,3\":\n"
     "                   Label, Type, Availability); names work too\n",
     RunSystems, "--group= --subsystem= --details="},
    {"group-details", "ID [--details LIST]", "show one group's details (ORV_DISC_GET_GROUP_DETAILS)",
     "Sends ORV_DISC_GET_GROUP_DETAILS for group ID and shows its values.\n"
     "  --details LIST   group detail IDs separated by commas (default \"0,2\")\n"
     "The provider answers from its group store without asking the console: an ID\n"
     "it has never given is answered with return code 12.\n",
     RunGroupDetails, "--details="},
    {"system-details", "ID [--details LIST]", "show one system's details (ORV_DISC_GET_SYSTEM_DETAILS)",
     "Sends ORV_DISC_GET_SYSTEM_DETAILS for system ID and shows its values.\n"
     "  --details LIST   system detail IDs separated by commas; by default all the\n"
     "                   provider serves: \"0,1,2,3,5,7,8,9,13,26,22\" (Oper. Sys., 22,\n"
     "                   comes after Availability, 3, whose user check sets it)\n"
     "A detail the provider does not serve for the system gives no value; an ID that\n"
     "is no system is answered with return code 13.\n",
     RunSystemDetails, "--details="},
    {"describe", "group|system DETAIL", "describe a detail (ORV_DISC_GET_GROUP/SYSTEM_DETAIL_DESC)",
     "Sends ORV_DISC_GET_GROUP_DETAIL_DESC or ORV_DISC_GET_SYSTEM_DETAIL_DESC for\n"
     "DETAIL (its ID, or its name such as \"Availability\") and shows the detail's\n"
     "label, description and ID string. A detail outside the supported ones is\n"
     "answered with return code 2.\n",
     RunDescribe, ""},
    {"tree", "[--dot]", "show the whole console tree of groups and systems",
     "Walks the topology through the provider: the top-level groups\n"
     "(ORV_DISC_GET_GROUPS), then for each group its member groups and servers\n"
     "(ORV_DISC_GET_GROUPS with the group as parent) and its systems\n"
     "(ORV_DISC_GET_SYSTEMS_BY_GROUP), down to the workstations. Prints an indented\n"
     "tree with names, IDs, types and availability:\n"
     "  Head Office (group 0x00000001)\n"
     "    FS1 (server, system 0x00000001, group 0x00000002, off-line)\n"
     "      PC-ADMIN (workstation, system 0x00000002, on-line)\n"
     "A server is listed once, with both its system ID and the group ID its\n"
     "attached workstations are listed under. A group met a second time (two\n"
     "groups of one name share an ID) is shown as \"shown above\" and not walked again.\n"
     "  --dot            print the tree as a Graphviz digraph instead\n"
     "With --json the tree is one nested object. The first non-zero return code\n"
     "stops the walk (exit status 1).\n",
     RunTree, "--dot"},
    {"inv-features", "", "list the inventory commands and group classes (ORV_INV_GET_SUPPORTED_FEATURES)",
     "Sends ORV_INV_GET_SUPPORTED_FEATURES and shows how the provider keeps its\n"
     "inventory (commandFeaturesSupported: ORV_INV_DATABASE), the inventory commands\n"
     "it supports and the DMI group classes it can read, such as\n"
     "\"DMI/DMTF|Processor|003\". A provider whose inventory database cannot be used\n"
     "lists no group classes.\n",
     RunInvFeatures, ""},
    {"inv-attributes", "CLASS", "list the attributes of a DMI group (ORV_INV_GET_ATTRIBUTES_IN_GROUP)",
     "Sends ORV_INV_GET_ATTRIBUTES_IN_GROUP for the group class CLASS (as\n"
     "inv-features lists it, e.g. \"DMI/DMTF|Processor|003\"; quote it for the shell)\n"
     "and shows the group's attribute IDs with their types (ULONG, STRING, DATETIME)\n"
     "and its key attributes. A class no group has exactly is answered with return\n"
     "code 27.\n",
     RunInvAttributes, ""},
    {"inv-read", "(--group ID | --system ID)... [--scope subtree|members] --attr REQUEST...",
     "read inventory values of systems (ORV_INV_READ_DATA)",
     "Sends ORV_INV_READ_DATA for the target systems and attribute requests given\n"
     "and shows, for each system, each group read as a table: one line per row, one\n"
     "column per attribute, headed by its number and type (1:ULONG  4:STRING); \"-\"\n"
     "marks a value the row does not hold. Systems are shown with their Label when\n"
     "the provider's discovery gives one.\n"
     "  --group ID       a target group (may be repeated)\n"
     "  --system ID      a target system (may be repeated)\n"
     "  --scope subtree  every system below the groups, at any depth (default)\n"
     "  --scope members  only the groups' own members\n"
     "  --attr REQUEST   an attribute request (may be repeated; at least one):\n"
     "                   CLASS/KEY.../ATTRIBUTE, \"*\" for all of them:\n"
     "      \"DMI/DMTF|Processor|003/*/*\"           every row, every attribute\n"
     "      \"DMI/DMTF|Processor|003/1/4\"           attribute 4 of the row of key 1\n"
     "      \"DMI/DMTF|General Information|001/*\"   a group without keys\n"
     "      \"DMI/DMTF|Disks|002/3/0/*\"             a group of two keys: one row\n"
     "                   a class without version (\"DMI/DMTF|Processor|\") matches\n"
     "                   any version\n"
     "IDs are decimal or hexadecimal with 0x. The return code is that of the last\n"
     "attribute request (30 too few keys, 31 too many, 33 a request that does not\n"
     "parse, 12 or 13 an unknown group or system); each system has its own too.\n",
     RunInvRead, "--attr=* " ORV_TARGET_OPTIONS},
    {"fs-info", "--system ID", "list a system's volumes (ORV_FILE_GET_SYSTEM_INFO)",
     "Sends ORV_FILE_GET_SYSTEM_INFO for system ID and shows one line per volume:\n"
     "its root, label, file system, size and free space (in KiB, MiB, GiB ...;\n"
     "in bytes with --json) and its characteristics by name (case-sensitive,\n"
     "case-preserving, unicode, compressed, network, removable, read-only).\n"
     "  --system ID      the system (required)\n"
     FILE_WAIT_HELP,
     RunFsInfo, ORV_FILE_OPTIONS},
    {"query", "--system ID PATH", "list the files and folders at a path (ORV_FILE_QUERY)",
     "Sends ORV_FILE_QUERY for PATH on system ID (a folder, whose entries are\n"
     "listed, a pattern such as \"C:\\DATA\\*.TXT\" or a file; quote it for the shell)\n"
     "and shows one line per entry the system's agent found: its attributes as\n"
     "letters, its length in bytes, its time stamp and its name. The letters are\n"
     "d directory, r read, w write, x execute, h hidden, s system, a archive, \"-\"\n"
     "for a flag not set:\n"
     "  d------     0  1997-06-30T14:05:09.250-0500  TOOLS\n"
     "  -rw---a  1024  2001-01-02T03:04:05.006+0100  README.TXT\n"
     "The system's own return code is shown when it is not 0 (exit status 1).\n"
     "  --system ID      the system (required)\n"
     FILE_WAIT_HELP,
     RunQuery, ORV_FILE_OPTIONS},
    {"mkdir", "--system ID PATH", "make a folder on a system (ORV_DIRECTORY_ADD)",
     "Sends ORV_DIRECTORY_ADD for PATH on system ID and shows the system's return\n"
     "code (\"result: 0 (Success)\"; any code but 0 gives exit status 1).\n"
     "  --system ID      the system (required)\n"
     FILE_WAIT_HELP,
     RunMkdir, ORV_FILE_OPTIONS},
    {"rmdir", "--system ID PATH", "remove a folder from a system (ORV_DIRECTORY_DELETE)",
     "Sends ORV_DIRECTORY_DELETE for PATH on system ID and shows the system's return\n"
     "code (\"result: 0 (Success)\"; any code but 0 gives exit status 1).\n"
     "  --system ID      the system (required)\n"
     FILE_WAIT_HELP,
     RunRmdir, ORV_FILE_OPTIONS},
    {"rm", "--system ID PATH", "delete a file on a system (ORV_FILE_DELETE)",
     "Sends ORV_FILE_DELETE for PATH on system ID and shows the system's return\n"
     "code (\"result: 0 (Success)\"; any code but 0 gives exit status 1).\n"
     "  --system ID      the system (required)\n"
     FILE_WAIT_HELP,
     RunRm, ORV_FILE_OPTIONS},
    {"put",
     "(--group ID | --system ID)... [--scope subtree|members] [--attributes LETTERS] [--time NOW|DATETIME] [--keep] "
     "LOCAL TARGET [LOCAL TARGET]...",
     "copy local files to systems (ORV_FILE_PUT)",
     "Copies each LOCAL file (a path here) to TARGET (its path on the systems, e.g.\n"
     "C:\\DATA\\REPORT.TXT) on every target system. The provider takes the files from\n"
     "its primary server's data-file directory (\"FileOps Directory\" with xferTemp\\,\n"
     "e.g. \\\\FS1\\SYS\\FILEOPS\\xferTemp\\), so they are copied there first, by\n"
     "their names here, and removed again when the put is confirmed. One file is\n"
     "one ORV_FILE_PUT; several go as a put sequence (ORV_FILE_PUT_BEGIN, one\n"
     "ORV_FILE_PUT per file with its handle, ORV_FILE_PUT_END). Shows each\n"
     "confirmation with one line per system and its return code (any code but 0\n"
     "gives exit status 1).\n"
     "  --group ID       a target group (may be repeated)\n"
     "  --system ID      a target system (may be repeated)\n"
     "  --scope subtree  every system below the groups, at any depth (default)\n"
     "  --scope members  only the groups' own members\n"
     "  --attributes LETTERS  the files' attributes on the systems: r read, w write,\n"
     "                   x execute, h hidden, s system, a archive (\"-\" for none);\n"
     "                   default rwa, ra for a read-only file\n"
     "  --time NOW|DATETIME  the files' time stamp: NOW, a date-time string\n"
     "                   (2026-12-16T08:45:59.570+0100) or a local time\n"
     "                   (2026-12-16T08:45); default each file's last-write time\n"
     "  --keep           leave the data files in the data-file directory\n"
     "Two files of one name (letter case aside) cannot go in one command.\n"
     FILE_WAIT_HELP,
     RunPut, ORV_PUT_OPTIONS " " ORV_TARGET_OPTIONS},
    {"get", "(--group ID | --system ID)... [--scope subtree|members] [--to DIR] SOURCE",
     "fetch a file from systems (ORV_FILE_GET)",
     "Fetches SOURCE (a file's path on the systems, e.g. C:\\DATA\\REPORT.TXT) from\n"
     "every target system: the provider copies each system's file into a fresh\n"
     "folder of its primary server's data-file directory, from where it is copied\n"
     "to DIR, named by the system (ADMIN-PC, or its ID as 0000001A when it has no\n"
     "name); the folder is removed afterwards. Shows one line per system: its\n"
     "return code (21 no such file, 43 the system did not answer) and, for a file\n"
     "fetched, its length, its time stamp and where it was saved. Any code but 0,\n"
     "or a copy that could not be saved, gives exit status 1.\n"
     "  --group ID       a target group (may be repeated)\n"
     "  --system ID      a target system (may be repeated)\n"
     "  --scope subtree  every system below the groups, at any depth (default)\n"
     "  --scope members  only the groups' own members\n"
     "  --to DIR         the folder here for the copies (default: the current one)\n"
     FILE_WAIT_HELP,
     RunGet, ORV_GET_OPTIONS " " ORV_TARGET_OPTIONS},
    {"get-single", "--system ID [--to FILE] SOURCE", "fetch a file from one system (ORV_FILE_GET_SINGLE)",
     "Fetches SOURCE (a file's path on the system) from system ID, as get does for\n"
     "several: through the primary server's data-file directory to FILE here.\n"
     "Shows the file's length and time stamp and where it was saved. The return\n"
     "code is 21 for no such file, 43 when the system did not answer, 49 when the\n"
     "copy back failed (exit status 1).\n"
     "  --system ID      the system (required)\n"
     "  --to FILE        the copy here: a file, or a folder for a copy named by the\n"
     "                   system (default: the current folder)\n"
     FILE_WAIT_HELP,
     RunGetSingle, ORV_GET_OPTIONS " " ORV_FILE_OPTIONS},
    {"exec", "(--group ID | --system ID)... [--scope subtree|members] [--cwd DIR] PROGRAM [ARGS...]",
     "run a program on systems (ORV_EXEC_REMOTE)",
     "Sends ORV_EXEC_REMOTE: the agent on each target system runs PROGRAM (its path\n"
     "there, e.g. C:\\TOOLS\\SCAN.EXE) with ARGS and answers when it ends. Shows one\n"
     "line per system: its ID and Label, its return code (0 the program ran, 22 no\n"
     "such working directory, 23 unknown program, 43 the system did not answer)\n"
     "and, for a program that ran, its exit status. Neither changes orvbroker's\n"
     "exit status.\n"
     "  --group ID       a target group (may be repeated)\n"
     "  --system ID      a target system (may be repeated)\n"
     "  --scope subtree  every system below the groups, at any depth (default)\n"
     "  --scope members  only the groups' own members\n"
     "  --cwd DIR        the working directory on the systems (default: the\n"
     "                   program's folder)\n"
     "Options go before PROGRAM: everything after it is the program's, dashes and\n"
     "all. The agent splits the command line at blanks and knows no quoting, so an\n"
     "argument may not be empty or hold a blank.\n"
     FILE_WAIT_HELP,
     RunExec, "--cwd= " ORV_TARGET_OPTIONS, /*argumentsEndOptions=*/true},
    {"alerts", "", "list the alert types (ORV_INDICATION_ENUMERATE)",
     "Sends ORV_INDICATION_ENUMERATE and shows the alert types the provider\n"
     "delivers: for each its flags (COOKED, VALID TOPO, NON-PREDICATED), its\n"
     "architecture (IntelAMSV1), its UID (\"Printer Manager.Printer Offline\") and its\n"
     "label. The type \"*\" takes every alert of its architecture that no other type\n"
     "takes.\n",
     RunAlerts, ""},
    {"subscribe", "[--cancel] [--code CODE] [--arch ARCH] [--raw | --flags F] [--non-predicated] [UID...]",
     "subscribe to alert types, or cancel (ORV_INDICATION_SUBSCRIBE)",
     "Sends ORV_INDICATION_SUBSCRIBE, one for each UID (as alerts lists them), or\n"
     "one for every type when no UID is given, and shows each result code (0, or\n"
     "37 no type of those flags, 38 no such architecture, 39 no such UID, 40 a code\n"
     "the provider does not know, 41 a callback it does not know; any but 0 gives\n"
     "exit status 1).\n"
     "  --cancel         cancel the subscription instead\n"
     "  --code CODE      the subscription code: subscribe (0, the default with a\n"
     "                   UID), all (1), cancel (2), cancel-all (4), architecture (5),\n"
     "                   cancel-architecture (6), or any number; without a UID the\n"
     "                   default is all with --non-predicated\n"
     "  --non-predicated add the type \"*\" (bit 31 of the code)\n"
     "  --arch ARCH      the architecture (default IntelAMSV1)\n"
     "  --raw            ask for the alert's 640 bytes instead of its cooked elements\n"
     "                   (Alert Flags 0; the default is 0x1, COOKED)\n"
     "  --flags F        send F as the Alert Flags\n"
     "The provider keeps a subscription as long as it stays loaded, which for\n"
     "orvbroker ends with the command: listen subscribes and then shows the\n"
     "indications that come.\n",
     RunSubscribe, ORV_SUBSCRIBE_OPTIONS},
    {"listen", "[--count N] [subscribe's options] [UID...]", "subscribe and show the alerts that come (ORV_INDICATION_CALLBACK)",
     "Subscribes as subscribe does (the result codes go to standard error, then\n"
     "\"orvbroker: listening for indications\"), then shows each indication as it\n"
     "arrives: its topology ID, flags, architecture, UID, label and severity, and\n"
     "its cooked elements with their labels and values (or, for --raw, the length\n"
     "of its alert data). With --json each indication is one line of JSON.\n"
     "  --count N        stop after N indications\n"
     "  --timeout MS     stop after MS milliseconds (exit status 3 when --count was\n"
     "                   given and fewer came)\n"
     "Without either it listens until it is stopped. Any subscription's result\n"
     "code but 0 ends it at once with exit status 1. Raise an alert with amsalert:\n"
     "  amsalert --application \"Printer Manager\" --event \"Printer Offline\"\n",
     RunListen, "--count= " ORV_SUBSCRIBE_OPTIONS},
    {"serve", "[--output FILE]", "host the provider for a program that drives it line by line",
     "Reads requests from standard input, one per line, and answers each with one\n"
     "line on standard output: load PATH, unload, info, send TIMEOUT_MS FLAGS HEX,\n"
     "post TIMEOUT_MS FLAGS HEX, await ID, receive HEX, receive-repeat COUNT HEX,\n"
     "receive-unreadable HEX, delete-receive ADDRESS, indication TIMEOUT_MS,\n"
     "keep-indications 0|1, return ADDRESS, stats, hold-callback, held-codes and\n"
     "quit (broker/serve_line.h in the sources says what each answers). What the\n"
     "provider itself prints goes to FILE, or to standard error without --output.\n"
     "For test suites that run on another system than the provider\n"
     "(docs/windows.md).\n"
     "  --output FILE    where the provider's own standard output goes\n",
     RunServe, "--output="},
    {"help", "[COMMAND]", "show this help, or the help of one command", "Shows the help of COMMAND, or the list of commands.\n",
     RunHelp, ""},
};

// The command to explain comes as an argument, so "help groups" and "groups --help" print the same
// text: this function and Main both end in CommandHelp. Nothing here asks for the provider, so
// help works where none can be loaded.
int RunHelp(Context& ctx, const std::vector<std::string>& args) {
  if (args.empty()) {
    // Help that was asked for goes to the output with status 0. Main sends the same text to the
    // error stream, with the usage status, when no command is given.
    ctx.Print(GeneralHelp());
    return kExitOk;
  }
  // The result of FindCommand is used without a test, which holds as long as the table has an
  // entry named "help"; renaming that entry means changing this line too. A second name is
  // refused, not ignored, so "help get put" ends here.
  if (args.size() > 1) return UsageError(ctx, *FindCommand("help"), "help takes at most one command name");
  const Command* c = FindCommand(args[0]);
  if (!c) {
    // Main words its message for an unknown command the same way, so "nope" and "help nope" read
    // alike. The two are separate strings and have to be changed together.
    ctx.Complain("no command named '" + args[0] + "' (orvbroker --help lists them)");
    return kExitUsage;
  }
  ctx.Print(CommandHelp(*c));
  return kExitOk;
}

// The one place that forms a usage line, shared by CommandHelp and UsageError. For mkdir it gives
// "orvbroker [OPTIONS] mkdir --system ID PATH"; the leading "usage: " and the line end are left to
// the callers.
std::string UsageLine(const Command& c) {
  std::string s = "orvbroker [OPTIONS] " + std::string(c.name);
  // An empty usage is recognised by its first character being the ending zero, so the pointer
  // itself must not be null. Without the test, a command such as info would get a stray blank
  // after its name.
  if (*c.usage) s += " " + std::string(c.usage);
  return s;
}

}  // namespace

// The table has internal linkage, so other files reach it through this function or FindCommand. It
// is a vector filled during static initialisation: a static initialiser in another file must not
// rely on it, since that may run before the entries exist. Afterwards the table does not change,
// so references and pointers to its entries stay good while the program runs.
const std::vector<Command>& Commands() { return kCommands; }

// Goes through the options string item by item and strips the marks from an item's end before
// comparing. For inv-read the first item is "--attr=*": the "*" comes off and sets `again`, then
// the "=" comes off and sets `value`, which leaves "--attr". With "--parent=" only the second step
// applies, with "--dot" neither. `name` is expected with its dashes but without an attached value:
// "--parent=5" as a whole would match nothing.
bool AcceptsOption(const Command& command, std::string_view name, bool* takesValue, bool* repeats) {
  std::string_view list = command.options;
  while (!list.empty()) {
    // In "--parent= --details=" the blank is at index 9, so the first round takes "--parent=" and
    // leaves "--details=". The second round finds no blank, and npos as a length takes all that is
    // left.
    const size_t blank = list.find(' ');
    std::string_view item = list.substr(0, blank);
    // The last item needs its own branch: npos + 1 wraps to 0, so substr would hand back the same
    // list again and the loop would never end.
    list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
    // The size test keeps item.size() - 2 from wrapping on an item of one character or none, where
    // substr would throw. The two marks are matched as a pair, so "*" means repetition only on an
    // option that takes a value.
    const bool again = item.size() > 1 && item.substr(item.size() - 2) == "=*";
    // Takes off the "*" alone; the "=" has to stay so that the next test can see that a value is
    // wanted.
    if (again) item.remove_suffix(1);
    // Emptiness is asked first because back() on an empty view is undefined; two blanks in a row
    // in an options string would produce such an item.
    const bool value = !item.empty() && item.back() == '=';
    if (value) item.remove_suffix(1);
    // Empty items are passed over, so an extra blank changes nothing and an empty name never
    // matches. Names must be equal in full: "--detail" is not taken as short for "--details".
    if (!item.empty() && item == name) {
      *takesValue = value;
      // `repeats` may be null for a caller that has no use for it, while `takesValue` is written
      // without a test and must be given.
      if (repeats) *repeats = again;
      return true;
    }
  }
  // Also the result for a command with an empty options string, such as info. Neither output has
  // been written then, so a caller should set them beforehand, as ParseCommandLine does with
  // false.
  return false;
}

// The whole name has to match, letter case included, so neither "Info" nor "inf" finds the info
// command. The search runs from the top and stops at the first match, so a second entry of the
// same name could not be reached. The pointer leads into the table and is not the caller's to
// free.
const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  // Callers have to expect this. Main and RunHelp turn it into a usage error; ParseCommandLine
  // lets an unknown command name through to Main, but reports a non-global option after such a
  // name as unknown.
  return nullptr;
}

// The text has three parts: a fixed opening, one entry per command in table order, and a fixed
// ending with the global options and exit statuses. A command added to the table appears by
// itself, while a new global option or exit status must be written into the ending by hand.
std::string GeneralHelp() {
  std::string s =
      "usage: orvbroker [OPTIONS] COMMAND [ARGS...]\n"
      "\n"
      "Loads the ORV2LD provider as a broker does, sends it one command and shows\n"
      "the confirmation.\n"
      "\n"
      "Commands:\n";
  for (const Command& c : kCommands) {
    // The head is an indent of two blanks, the name and, where there is one, the usage: "
    // inv-attributes CLASS" comes to 22 characters.
    std::string head = "  " + std::string(c.name) + (*c.usage ? " " + std::string(c.usage) : "");
    // Summaries start after 24 characters. A head of 22 is padded with two blanks and shares its
    // line with the summary. A head of 24 or more would touch it, so the summary goes to the next
    // line behind 24 blanks; "  query --system ID PATH", with exactly 24, is the shortest such
    // case. Testing with "<=" would run that head and its summary together.
    if (head.size() < 24) head.resize(24, ' ');
    else head += "\n" + std::string(24, ' ');
    // The line end is added here and a full stop in CommandHelp, so the summaries in the table
    // carry neither.
    s += head + c.summary + "\n";
  }
  // The timeouts of 10000 and 600000 ms and the default provider path are plain text here, not
  // taken from the values in use, so a changed default needs a change here as well. The tests look
  // for the wording around 600000.
  s +=
      "\n"
      "Options:\n"
      "  --provider PATH   the provider library, in Windows or host form\n"
      "                    (default C:\\Orv2Ld\\Orv2Ld.dll, i.e. the one in the prefix)\n"
      "  --prefix DIR      the prefix to run in (sets ORV_PREFIX; otherwise\n"
      "                    $ORV_PREFIX, or ~/.orv2ld)\n"
      "  --json            print JSON instead of text\n"
      "  --timeout MS      how long to wait for a confirmation (default 10000; for\n"
      "                    the file and execute commands 600000)\n"
      "  --help            this help; after a command, that command's help\n"
      "Options of a command follow its name (orvbroker help COMMAND lists them).\n"
      "\n"
      "Exit status: 0 success; 1 the provider answered with a non-zero return code\n"
      "(query, mkdir, rmdir, rm, put, get, get-single: or a system did); 2 usage\n"
      "error; 3 the provider could not be loaded, refused the block or did not\n"
      "answer in time.\n";
  return s;
}

// The usage line comes first, so the output starts with "usage: orvbroker [OPTIONS]", then the
// summary as a sentence, then the long help. The full stop is supplied here, so a summary that had
// its own would end in two. The help text must bring its own last newline, since none is added
// after it.
std::string CommandHelp(const Command& c) {
  return "usage: " + UsageLine(c) + "\n\n" + c.summary + ".\n\n" + c.help;
}

// Reports wrong use of one command: the message first, then that command's usage line, both on the
// error stream. It answers the usage status, so a run function can check its arguments and leave
// in one step with "return UsageError(...)", as RunHelp does. The tests expect both parts,
// together with status 2, for the argument errors of the discovery, inventory, file and execute
// commands.
int UsageError(const Context& ctx, const Command& c, const std::string& message) {
  ctx.Complain(message);
  // The usage line is an argument to "%s" and not the format itself, so a percent sign in a usage
  // text would be printed as it stands. The temporary string lives until the call is over, which
  // is as long as c_str() is needed.
  std::fprintf(ctx.err(), "usage: %s\n", UsageLine(c).c_str());
  return kExitUsage;
}

}  // namespace orv::broker::tool
