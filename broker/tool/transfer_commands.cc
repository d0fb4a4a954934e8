// The file transfer sub-commands: put, get and get-single.
//
// The provider moves files only between the managed systems and its primary
// server's data-file directory (data_files.h), so each command does its part
// of the way here: put copies the local files there first and sends their
// Windows paths; get and get-single make a fresh folder there, have the
// provider fetch into it, and copy the files out. Whatever a command placed or
// made there is removed when it ends (a put's data files stay with --keep).
//
// A put of one file is one ORV_FILE_PUT. Several files go as a put sequence:
// ORV_FILE_PUT_BEGIN (confirmed at once with a put handle), one ORV_FILE_PUT per
// file with that handle, then ORV_FILE_PUT_END. The blocks are confirmed only
// after the end block came, so all of them are handed over first and their
// confirmations taken afterwards, in order, the end's last. Like the other file
// commands they are long waits (context.h).
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "broker/tool/answer.h"
#include "broker/tool/commands.h"
#include "broker/tool/data_files.h"
#include "broker/tool/file_answer.h"
#include "broker/tool/render.h"
#include "broker/tool/system_names.h"
#include "broker/tool/target_args.h"
#include "broker/tool/transfer_args.h"
#include "broker/tool/transfer_render.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "protocol/ids.h"
#include "protocol/requests.h"
#include "protocol/strings.h"

namespace orv::broker::tool {
namespace {

platform::Env* Env() { return platform::Env::Current(); }

std::function<Status(protocol::ByteView)> Into(FileAnswer* answer) {
  return [answer](protocol::ByteView cnf) { return DecodeFileAnswer(cnf, answer); };
}

// The data-file directory of the prefix; false having said why on err.
bool DataFileDirectory(Context& ctx, std::string* out) {
  if (Status s = FindDataFileDirectory(out); !s.ok()) {
    ctx.Complain(s.message());
    ctx.Complain("(the provider takes and leaves the files of puts and gets there; a prefix made by "
                 "scripts/landscape has it)");
    return false;
  }
  return true;
}

// Removes what `files` holds and says so on err when that fails.
void Tidy(Context& ctx, DataFiles* files) {
  if (Status s = files->RemoveAll(); !s.ok()) ctx.Complain(s.message());
}

// Prints `output` and answers the exit status for `failure` ("" when nothing failed).
int Finish(Context& ctx, const std::string& output, const std::string& failure) {
  ctx.Print(output);
  if (failure.empty()) return kExitOk;
  ctx.Complain(failure);
  return kExitReturnCode;
}

// Each file as it will be sent: its attributes and time from the options or
// from the local file. False (having said why, as a usage error) for a local
// file that is missing or a folder.
bool DescribeFiles(Context& ctx, const Command& c, const PutArgs& put, std::vector<PutSent>* out) {
  const std::string now = platform::DateTimeString(Env()->Now());
  for (const PutFile& f : put.files) {
    platform::FileInfo info;
    if (const platform::FsResult r = Env()->GetFileInfo(f.local, &info); !r.ok() || info.isDirectory) {
      UsageError(ctx, c, "'" + f.local + "' is no file here" + (r.ok() ? " (a folder)" : ": " + r.ToString()));
      return false;
    }
    PutSent sent;
    sent.local = f.local;
    sent.target = f.target;
    sent.attributes = put.attributes.value_or(DefaultAttributes(info.readOnly));
    sent.timeStamp = put.now ? now : put.timeStamp.value_or(platform::DateTimeString(info.lastWrite));
    out->push_back(std::move(sent));
  }
  return true;
}

protocol::FilePut PutBlock(const PutArgs& put, const PutSent& file, uint32_t handle) {
  protocol::FilePut block;
  block.putHandle = handle;
  block.targets = put.targets;
  block.source = file.source;
  block.target = file.target;
  block.fileAttributes = file.attributes;
  block.timeStamp = file.timeStamp;
  return block;
}

// A put sequence: the begin, then every block and the end handed over before
// any of their confirmations is awaited. Fills `outcome` as far as it gets.
int PutSequence(Context& ctx, const PutArgs& put, PutOutcome* outcome) {
  FileAnswer begin;
  if (int rc = SendAndDecode(ctx, protocol::FilePutBeginRequest(put.targets).Finish(), Into(&begin)); rc != kExitOk)
    return rc;
  outcome->begin = begin;
  if (begin.header.returnCode != 0) return kExitOk;

  const size_t count = outcome->files.size() + 1;  // the blocks and the end
  auto waitFor = [&](size_t done) {
    return LongWait{TargetsText(put.targets) + " to answer the put sequence: " + std::to_string(done) + " of " +
                    std::to_string(count) + " confirmations"};
  };
  const LongWait first = waitFor(0);
  std::vector<PendingSend> pending(count);
  for (size_t i = 0; i < count; ++i) {
    const protocol::BlockBuilder request = i + 1 < count
                                               ? protocol::FilePutRequest(PutBlock(put, outcome->files[i], begin.putHandle))
                                               : protocol::FilePutEndRequest(begin.putHandle);
    if (int rc = ctx.Post(request.Finish(), &first, &pending[i]); rc != kExitOk) return rc;
  }
  for (size_t i = 0; i < count; ++i) {
    const LongWait wait = waitFor(i);
    std::vector<uint8_t> cnf;
    FileAnswer a;
    if (int rc = ctx.Await(&pending[i], &wait, &cnf); rc != kExitOk) return rc;
    if (int rc = DecodeConfirmation(ctx, cnf, Into(&a)); rc != kExitOk) return rc;
    if (i + 1 < count) outcome->blocks.push_back(std::move(a));
    else outcome->end = std::move(a);
  }
  return kExitOk;
}

}  // namespace

int RunPut(Context& ctx, const std::vector<std::string>& args) {
  const Command& c = *FindCommand("put");
  PutArgs put;
  std::string error;
  if (!ParsePutArgs(ctx.commandOptions(), args, platform::StandardOffsetMinutes(), &put, &error))
    return UsageError(ctx, c, error);
  PutOutcome outcome;
  if (!DescribeFiles(ctx, c, put, &outcome.files)) return kExitUsage;

  std::string directory;
  if (!DataFileDirectory(ctx, &directory)) return kExitTransport;
  DataFiles data(directory);
  if (put.keep) data.Keep();
  for (size_t i = 0; i < put.files.size(); ++i) {
    if (Status s = data.Place(put.files[i].local, put.files[i].dataName, &outcome.files[i].source); !s.ok()) {
      ctx.Complain(s.message());
      return kExitTransport;
    }
  }

  if (put.files.size() == 1) {
    FileAnswer a;
    const LongWait wait{TargetsText(put.targets) + " to answer ORV_FILE_PUT"};
    if (int rc = SendAndDecode(ctx, protocol::FilePutRequest(PutBlock(put, outcome.files[0], 0)).Finish(), Into(&a),
                               &wait);
        rc != kExitOk)
      return rc;
    outcome.blocks.push_back(std::move(a));
  } else if (int rc = PutSequence(ctx, put, &outcome); rc != kExitOk) {
    return rc;
  }

  std::vector<uint32_t> ids;
  for (const FileAnswer& b : outcome.blocks)
    for (const TransferResult& t : b.transfers) ids.push_back(t.systemID);
  const SystemNames names = AskSystemNames(ctx, ids);
  if (put.keep) ctx.Complain("the data files stay in " + directory + " (--keep)");
  else Tidy(ctx, &data);
  return Finish(ctx, ctx.options().json ? DumpJson(PutJson(outcome, names)) + "\n" : PutText(outcome, names),
                PutFailure(outcome));
}

int RunGet(Context& ctx, const std::vector<std::string>& args) {
  const Command& c = *FindCommand("get");
  GetArgs get;
  std::string error;
  if (!ParseGetArgs(ctx.commandOptions(), args, &get, &error)) return UsageError(ctx, c, error);
  if (!get.to.empty() && !Env()->IsDirectory(get.to)) return UsageError(ctx, c, "--to '" + get.to + "' is no folder here");

  std::string directory, folder;
  if (!DataFileDirectory(ctx, &directory)) return kExitTransport;
  DataFiles data(directory);
  if (Status s = data.MakeFetchFolder(&folder); !s.ok()) {
    ctx.Complain(s.message());
    return kExitTransport;
  }
  GetOutcome outcome;
  outcome.source = get.source;
  const LongWait wait{TargetsText(get.targets) + " to answer ORV_FILE_GET"};
  if (int rc = SendAndDecode(ctx, protocol::FileGetRequest(get.targets, get.source, folder).Finish(),
                             Into(&outcome.answer), &wait);
      rc != kExitOk)
    return rc;

  std::vector<uint32_t> ids;
  for (const TransferResult& t : outcome.answer.transfers) ids.push_back(t.systemID);
  const SystemNames names = AskSystemNames(ctx, ids);
  if (outcome.answer.header.returnCode == 0) {
    std::set<std::string> used;
    for (const TransferResult& t : outcome.answer.transfers) {
      if (t.returnCode != 0 || outcome.saved.count(t.systemID)) continue;
      auto name = names.find(t.systemID);
      std::string base = LocalCopyName(name == names.end() ? "" : name->second, t.systemID);
      // Two systems of one name: the second copy goes by its ID.
      if (!used.insert(base).second) base = StemOf(t.systemID);
      used.insert(base);
      SavedCopy& copy = outcome.saved[t.systemID];
      const std::string local = get.to.empty() ? base : (std::filesystem::path(get.to) / base).string();
      if (Status s = data.CopyOut(folder + "\\" + StemOf(t.systemID), local); s.ok()) copy.local = local;
      else copy.error = s.message();
    }
  }
  Tidy(ctx, &data);
  return Finish(ctx, ctx.options().json ? DumpJson(GetJson(outcome, names)) + "\n" : GetText(outcome, names),
                GetFailure(outcome));
}

int RunGetSingle(Context& ctx, const std::vector<std::string>& args) {
  const Command& c = *FindCommand("get-single");
  GetSingleArgs get;
  std::string error;
  if (!ParseGetSingleArgs(ctx.commandOptions(), args, &get, &error)) return UsageError(ctx, c, error);
  // --to names the copy, or a folder for it; without it the copy goes into the
  // current folder. Either way it is named by the system unless --to names it.
  const bool intoFolder = get.to.empty() || Env()->IsDirectory(get.to);
  if (!intoFolder) {
    // The system's separators ("\\" as well as "/" on Windows).
    std::string parent = std::filesystem::path(get.to).parent_path().string();
    if (parent.empty()) parent = ".";
    if (!Env()->IsDirectory(parent)) return UsageError(ctx, c, "--to '" + get.to + "': no folder " + parent + " here");
  }

  std::string directory, folder;
  if (!DataFileDirectory(ctx, &directory)) return kExitTransport;
  DataFiles data(directory);
  if (Status s = data.MakeFetchFolder(&folder); !s.ok()) {
    ctx.Complain(s.message());
    return kExitTransport;
  }
  const std::string fetched = folder + "\\" + StemOf(get.systemID);
  GetOutcome outcome;
  outcome.source = get.source;
  outcome.systemID = get.systemID;
  const LongWait wait{"system " + Hex32(get.systemID) + " to answer ORV_FILE_GET_SINGLE"};
  if (int rc = SendAndDecode(ctx, protocol::FileGetSingleRequest(get.systemID, get.source, fetched).Finish(),
                             Into(&outcome.answer), &wait);
      rc != kExitOk)
    return rc;

  const SystemNames names = AskSystemNames(ctx, {get.systemID});
  if (outcome.answer.header.returnCode == 0) {
    std::string local = get.to;
    if (intoFolder) {
      auto name = names.find(get.systemID);
      const std::string base = LocalCopyName(name == names.end() ? "" : name->second, get.systemID);
      local = get.to.empty() ? base : (std::filesystem::path(get.to) / base).string();
    }
    SavedCopy& copy = outcome.saved[get.systemID];
    if (Status s = data.CopyOut(fetched, local); s.ok()) copy.local = local;
    else copy.error = s.message();
  }
  Tidy(ctx, &data);
  return Finish(ctx, ctx.options().json ? DumpJson(GetJson(outcome, names)) + "\n" : GetText(outcome, names),
                GetFailure(outcome));
}

}  // namespace orv::broker::tool
