/*
 * Runs one provider for the end-to-end tests, either loaded into this process or inside a serving
 * program started through Wine. The public calls choose the side with inProcess(); under Wine they
 * turn their arguments into a ServeRequest, and Ask exchanges one line out for one line back over
 * pipes before the answer's fields are decoded by position. Load must come before the other
 * requests, and Unload collects outstanding answers and held codes before the program ends, so
 * Await and HeldCodes still work afterwards. serveMu_ guards the exchange and afterMu_ the
 * collected state; the two are never held together.
 */
#include "tests/suite_broker.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/module.h"
#include "protocol/block.h"
#include "protocol/provider_exports.h"
#include "tests/landscape_fixture.h"

// POSIX leaves this declaration to the program; passing it to posix_spawn gives the child this
// process's environment.
extern char** environ;

namespace orv::e2e {
namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A program started through the shell with a pipe to its standard input and
// one from its standard output; its standard error is this process's.
class ServeProcess {
 public:
  // Sets *out only on success. Success means that the shell started, not that the command was
  // found; a command that fails at once shows up later, when its output ends.
  static Status Start(const std::string& command, std::unique_ptr<ServeProcess>* out) {
    int toChild[2], fromChild[2];
    // With close-on-exec the child keeps only the two dup2 copies, which don't carry the flag.
    // Otherwise it would hold the write end of its own input and never see that input end.
    if (pipe2(toChild, O_CLOEXEC) != 0) return Status::IoError("pipe failed");
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
      close(toChild[0]);
      close(toChild[1]);
      return Status::IoError("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    const int err = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here too: while this process held fromChild[1], reading out_
    // would never report that the program had ended.
    close(toChild[0]);
    close(fromChild[1]);
    if (err != 0) {
      close(toChild[1]);
      close(fromChild[0]);
      return Status::IoError("cannot start " + command);
    }
    auto p = std::unique_ptr<ServeProcess>(new ServeProcess);
    p->pid_ = pid;
    p->in_ = toChild[1];
    p->out_ = fromChild[0];
    *out = std::move(p);
    return Status::Ok();
  }

  // Asks the program to end and waits for it (a minute, then it is killed).
  ~ServeProcess() {
    (void)WriteLine("quit");
    // Both pipes close before the wait, so the program sees end of input even if "quit" didn't get
    // through, and can't stay blocked writing output that nobody reads.
    close(in_);
    close(out_);
    int status = 0;
    // 600 polls of 100 ms make the minute. WNOHANG returns 0 while the child still runs.
    for (int i = 0; i < 600; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(milliseconds(100));
    }
    ADD_FAILURE() << "the serving program did not end within a minute of quit";
    kill(pid_, SIGKILL);
    // SIGKILL can't be ignored, so this wait without a limit ends, and it reaps the child.
    waitpid(pid_, &status, 0);
  }

  // A pipe may take only part of the text, so the loop goes on from `done` until the closing
  // newline is written too. There is no time limit on this side.
  Status WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(in_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Status::IoError("the serving program takes no more requests");
      done += static_cast<size_t>(n);
    }
    return Status::Ok();
  }

  // The next line, waiting up to `wait` for it.
  Status ReadLine(milliseconds wait, std::string* line) {
    // Fixed once, so that partial reads and interrupted calls don't lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      // The buffer is searched before the clock is checked, so a line already read is returned
      // even with no time left. With "a\nb" buffered, the caller gets "a" and "b" stays for the
      // next call.
      const size_t end = buffered_.find('\n');
      if (end != std::string::npos) {
        *line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return Status::Ok();
      }
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
      // Less than a millisecond left is cut to 0 and counts as expired. This test also keeps a
      // negative value from poll, which would take it as no limit.
      if (left.count() <= 0) return Status::TimedOut("the serving program did not answer");
      pollfd p{out_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      // A poll that ran out of time goes round once more, and the deadline test above returns
      // TimedOut.
      if (ready <= 0) continue;
      char buf[65536];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      // Poll also wakes when the other end closes; read then gives 0. An unfinished last line is
      // not returned.
      if (n <= 0) return Status::IoError("the serving program ended");
      buffered_.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  // Private, so that objects come only from Start and the destructor has a real child and open
  // pipes to work on.
  ServeProcess() = default;
  pid_t pid_ = 0;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
};

namespace {

// How much longer than the provider's own wait an answer may take to come
// back through Wine.
constexpr milliseconds kAnswerSlack{60000};

// A missing field reads as 0 and a parse error is not reported, so callers must judge an answer by
// the status from Ask.
uint64_t NumberField(const broker::ServeAnswer& a, size_t i) {
  uint64_t v = 0;
  if (i < a.fields.size()) (void)broker::ParseNumberField(a.fields[i], &v);
  return v;
}

// The address belongs to the serving program's memory. Here it is only a token to hand back
// through AddressOf and must not be dereferenced.
const void* AddressFieldOf(const broker::ServeAnswer& a, size_t i) {
  uint64_t v = 0;
  if (i < a.fields.size()) (void)broker::ParseAddressField(a.fields[i], &v);
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(v));
}

std::vector<uint8_t> BlockFieldOf(const broker::ServeAnswer& a, size_t i) {
  std::vector<uint8_t> block;
  if (i < a.fields.size()) (void)broker::ParseBlockField(a.fields[i], &block);
  return block;
}

uint64_t AddressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// A send or post of `request` with `options`.
broker::ServeRequest BlockRequest(broker::ServeVerb verb, const std::vector<uint8_t>& request,
                                  const broker::SendOptions& options) {
  return {.verb = verb,
          .timeout = options.timeout,
          .keep = options.keep,
          .retryNotPosted = options.retryNotPosted,
          .block = request};
}

// The exchange a send or await answer carries.
void ReadExchange(const broker::ServeAnswer& a, broker::Exchange* out) {
  // The indexes are the order of fields in the answer. An answer without fields still overwrites
  // *out, with zeros, a null address and empty blocks.
  out->correlatorId = static_cast<uint32_t>(NumberField(a, 0));
  out->receiveResult = static_cast<uint32_t>(NumberField(a, 1));
  out->kept = AddressFieldOf(a, 2);
  out->request = BlockFieldOf(a, 3);
  out->confirmation = BlockFieldOf(a, 4);
}

}  // namespace

SuiteBroker::SuiteBroker() = default;
SuiteBroker::~SuiteBroker() { Unload(); }

// The pointer is kept, not owned, so the landscape must outlive its use here. inProcess() looks at
// it on each call, so changing it between Load and Unload would switch sides midway.
void SuiteBroker::Use(const Landscape* landscape) { landscape_ = landscape; }

bool SuiteBroker::inProcess() const { return landscape_ == nullptr || !landscape_->wine(); }

Status SuiteBroker::Ask(const broker::ServeRequest& request, milliseconds wait, broker::ServeAnswer* out) {
  // Held over both the write and the read, because answers are matched to requests by order alone.
  // A long await therefore makes requests from other threads queue.
  std::lock_guard<std::mutex> lock(serveMu_);
  *out = broker::ServeAnswer{};
  if (!serve_) return Status::Unavailable("no provider is loaded");
  Status s = serve_->WriteLine(broker::FormatServeRequest(request));
  std::string line;
  // The slack comes on top of the provider's wait: 5000 ms gives 65000 ms here, and callers
  // passing 0 still allow a full minute.
  if (s.ok()) s = serve_->ReadLine(wait + kAnswerSlack, &line);
  if (s.ok()) s = broker::ParseServeAnswer(line, out);
  return s.ok() ? broker::AnswerStatus(*out) : s;
}

// Returns 0 when the answer has no field; the recorded test failure is then what tells it from a
// real result of 0.
uint32_t SuiteBroker::AskForResult(const broker::ServeRequest& request) {
  broker::ServeAnswer a;
  const Status s = Ask(request, milliseconds(0), &a);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return static_cast<uint32_t>(NumberField(a, 0));
}

Status SuiteBroker::Load(const std::string& path) {
  if (inProcess()) return host_.Load(path);
  if (serve_) return Status::InvalidArgument("a provider is loaded already");
  // Placed beside the prefix directory: "/t/prefix" gives "/t/provider-output.txt". A prefix
  // ending in a slash would put the file inside it instead.
  outputFile_ = (fs::path(landscape_->prefix()).parent_path() / "provider-output.txt").string();
  outputMark_ = 0;
  // The command runs through sh -c, hence the quoting. The program gets its own form of the output
  // path, while outputFile_ keeps the form that this process opens.
  const std::string command = landscape_->ProgramCommand("orvbroker") + " --prefix " +
                              ShellQuote(landscape_->ProgramPrefix()) + " serve --output " +
                              ShellQuote(landscape_->ProgramPath(outputFile_));
  {
    // Clears what an earlier load left. Should the new program reuse an id, Await would otherwise
    // return the old program's answer.
    std::lock_guard<std::mutex> lock(afterMu_);
    awaited_.clear();
    afterUnload_.clear();
    holding_ = false;
    heldCodes_.clear();
  }
  Status s = ServeProcess::Start(command, &serve_);
  if (!s.ok()) return s;
  broker::ServeAnswer a;
  s = Ask({.verb = broker::ServeVerb::kLoad, .path = landscape_->ProgramPath(path)}, milliseconds(0), &a);
  if (!s.ok()) {
    // Ends the program again, so loaded() is false and another Load is possible.
    serve_.reset();
    return s;
  }
  handle_ = static_cast<uint32_t>(NumberField(a, 0));
  callbackRef_ = static_cast<uint32_t>(NumberField(a, 1));
  return Status::Ok();
}

void SuiteBroker::Unload() {
  broker::HoldingCallback::Release();  // the serving program's unload does the same
  host_.Unload();
  // Nothing more to do in process, or when Unload is called again, as the destructor does after an
  // explicit call.
  if (!serve_) return;
  broker::ServeAnswer a;
  const Status s = Ask({.verb = broker::ServeVerb::kUnload}, milliseconds(0), &a);
  // A failure is recorded but doesn't stop the steps below, so the program is still ended.
  EXPECT_TRUE(s.ok()) << "unloading under Wine: " << s.ToString();
  // What the serving program knows after its unload is taken before it ends:
  // the answers of the sends still awaited (at once now), the holding
  // callback's codes.
  std::set<uint64_t> awaited;
  bool holding = false;
  {
    std::lock_guard<std::mutex> lock(afterMu_);
    // Taken out under the lock but asked for without it, since each Ask may last up to the slack
    // and Await needs afterMu_.
    awaited.swap(awaited_);
    holding = holding_;
  }
  for (uint64_t id : awaited) {
    Answered got;
    // The status is saved with the answer, so a later Await reports a failed send as such.
    got.status = Ask({.verb = broker::ServeVerb::kAwait, .id = id}, milliseconds(0), &got.answer);
    std::lock_guard<std::mutex> lock(afterMu_);
    afterUnload_[id] = std::move(got);
  }
  if (holding) {
    broker::ServeAnswer h;
    const Status hs = Ask({.verb = broker::ServeVerb::kHeldCodes}, milliseconds(0), &h);
    EXPECT_TRUE(hs.ok()) << "the holding callback's codes: " << hs.ToString();
    std::vector<uint32_t> codes;
    if (h.fields.size() > 1) {
      EXPECT_TRUE(broker::ParseNumberListField(h.fields[1], &codes).ok()) << h.fields[1];
    }
    std::lock_guard<std::mutex> lock(afterMu_);
    heldCodes_ = std::move(codes);
  }
  // Waits for an exchange in progress before the process object goes; a later Ask finds serve_
  // null and returns Unavailable.
  std::lock_guard<std::mutex> lock(serveMu_);
  serve_.reset();
  handle_ = callbackRef_ = 0;
}

bool SuiteBroker::loaded() const { return inProcess() ? host_.loaded() : serve_ != nullptr; }
uint32_t SuiteBroker::handle() const { return inProcess() ? host_.handle() : handle_; }
uint32_t SuiteBroker::callbackRef() const { return inProcess() ? host_.callbackRef() : callbackRef_; }

Status SuiteBroker::GetInfo(std::vector<uint8_t>* out) {
  if (inProcess()) return host_.GetInfo(out);
  broker::ServeAnswer a;
  const Status s = Ask({.verb = broker::ServeVerb::kInfo}, milliseconds(0), &a);
  *out = BlockFieldOf(a, 0);
  return s;
}

Status SuiteBroker::Send(const std::vector<uint8_t>& request, const broker::SendOptions& options,
                         broker::Exchange* out) {
  if (inProcess()) return host_.Send(request, options, out);
  broker::ServeAnswer a;
  // The timeout is used twice: inside the request for the provider, and here so that reading the
  // answer outlasts it.
  const Status s = Ask(BlockRequest(broker::ServeVerb::kSend, request, options), options.timeout, &a);
  ReadExchange(a, out);
  return s;
}

Status SuiteBroker::Post(const std::vector<uint8_t>& request, const broker::SendOptions& options, Posted* out) {
  if (inProcess()) return host_.Post(request, options, &out->local);
  broker::ServeAnswer a;
  const Status s = Ask(BlockRequest(broker::ServeVerb::kPost, request, options), options.timeout, &a);
  out->remote = NumberField(a, 0);
  out->wait = options.timeout;
  // Only a successful post has an id worth collecting at Unload.
  if (s.ok()) {
    std::lock_guard<std::mutex> lock(afterMu_);
    awaited_.insert(out->remote);
  }
  return s;
}

Status SuiteBroker::Await(Posted* posted, broker::Exchange* out) {
  if (inProcess()) return host_.Await(&posted->local, out);
  {
    std::lock_guard<std::mutex> lock(afterMu_);
    // Erased before the request goes out, so that Unload doesn't ask for the same id a second
    // time.
    awaited_.erase(posted->remote);
    auto it = afterUnload_.find(posted->remote);
    // Unload has already fetched this answer; it is handed out once, with its own status.
    if (it != afterUnload_.end()) {
      const Answered got = std::move(it->second);
      afterUnload_.erase(it);
      posted->remote = 0;
      ReadExchange(got.answer, out);
      return got.status;
    }
  }
  broker::ServeAnswer a;
  const Status s = Ask({.verb = broker::ServeVerb::kAwait, .id = posted->remote}, posted->wait, &a);
  posted->remote = 0;
  ReadExchange(a, out);
  return s;
}

Status SuiteBroker::WaitIndication(milliseconds timeout, broker::Indication* out) {
  if (inProcess()) return host_.WaitIndication(timeout, out);
  broker::ServeAnswer a;
  const Status s = Ask({.verb = broker::ServeVerb::kIndication, .timeout = timeout}, timeout, &a);
  out->kept = AddressFieldOf(a, 0);
  out->block = BlockFieldOf(a, 1);
  return s;
}

void SuiteBroker::SetKeepIndications(bool keep) {
  if (inProcess()) return host_.SetKeepIndications(keep);
  broker::ServeAnswer a;
  const Status s = Ask({.verb = broker::ServeVerb::kKeepIndications, .keep = keep}, milliseconds(0), &a);
  EXPECT_TRUE(s.ok()) << s.ToString();
}

Status SuiteBroker::ReturnKept(const void* block, uint32_t* result) {
  if (inProcess()) return host_.ReturnKept(block, result);
  broker::ServeAnswer a;
  const Status s = Ask({.verb = broker::ServeVerb::kReturn, .address = AddressOf(block)}, milliseconds(0), &a);
  // The result is optional here, but the status is returned either way.
  if (result) *result = static_cast<uint32_t>(NumberField(a, 0));
  return s;
}

broker::HostStats SuiteBroker::stats() {
  if (inProcess()) return host_.stats();
  broker::ServeAnswer a;
  const Status s = Ask({.verb = broker::ServeVerb::kStats}, milliseconds(0), &a);
  EXPECT_TRUE(s.ok()) << s.ToString();
  broker::HostStats st;
  // The indexes follow the order in which the serving program lists its counters, so both sides
  // must change together.
  st.accepted = NumberField(a, 0);
  st.refused = NumberField(a, 1);
  st.confirmations = NumberField(a, 2);
  st.timeouts = NumberField(a, 3);
  st.unmatched = NumberField(a, 4);
  st.indications = NumberField(a, 5);
  st.droppedIndications = NumberField(a, 6);
  return st;
}

namespace {

// An export of the library loaded in this process.
template <typename Fn>
Fn Export(const broker::ProviderHost& host, uint32_t ordinal) {
  // The cast is unchecked: Fn must match the export behind the ordinal, and the library must be
  // loaded.
  return reinterpret_cast<Fn>(platform::GetProcAddress(host.module(), ordinal));
}

}  // namespace

uint32_t SuiteBroker::Receive(const std::vector<uint8_t>& block) {
  if (!inProcess()) return AskForResult({.verb = broker::ServeVerb::kReceive, .block = block});
  uint32_t result = 0;
  const Status s = broker::ReceiveRaw(host_, protocol::ByteView(block.data(), block.size()), &result);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return result;
}

uint32_t SuiteBroker::DeleteReceive(const void* block) {
  if (!inProcess()) return AskForResult({.verb = broker::ServeVerb::kDeleteReceive, .address = AddressOf(block)});
  return Export<OrvDeleteReceiveFn>(host_, kOrdinalDeleteReceive)(const_cast<void*>(block));
}

uint32_t SuiteBroker::DeleteForeign() {
  // An address from this process would mean nothing in the serving program, so the request carries
  // a flag instead.
  if (!inProcess()) return AskForResult({.verb = broker::ServeVerb::kDeleteReceive, .foreign = true});
  static uint8_t foreign[64] = {};  // a block the provider never handed out
  return Export<OrvDeleteReceiveFn>(host_, kOrdinalDeleteReceive)(foreign);
}

uint64_t SuiteBroker::ReceiveRepeatedly(const std::vector<uint8_t>& block, uint64_t times) {
  uint64_t accepted = 0;
  if (inProcess()) {
    uint32_t last = 0;
    const Status s =
        broker::ReceiveRepeatedly(host_, protocol::ByteView(block.data(), block.size()), times, &accepted, &last);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return accepted;
  }
  broker::ServeAnswer a;
  // All repeats travel as one request, not one exchange each, so the whole run has to finish
  // within the answer slack.
  const Status s = Ask({.verb = broker::ServeVerb::kReceiveRepeat, .block = block, .count = times}, milliseconds(0), &a);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return NumberField(a, 0);
}

Status SuiteBroker::ReceiveUnreadable(const std::vector<uint8_t>& block, broker::UnreadableReceives* out) {
  if (inProcess()) return broker::ReceiveUnreadable(host_, protocol::ByteView(block.data(), block.size()), out);
  broker::ServeAnswer a;
  const Status s = Ask({.verb = broker::ServeVerb::kReceiveUnreadable, .block = block}, milliseconds(0), &a);
  out->acrossPages = static_cast<uint32_t>(NumberField(a, 0));
  out->onPage = static_cast<uint32_t>(NumberField(a, 1));
  out->null = static_cast<uint32_t>(NumberField(a, 2));
  return s;
}

uint32_t SuiteBroker::RegisterHoldingCallback() {
  uint32_t ref = 0;
  if (inProcess()) {
    const Status s = broker::HoldingCallback::Register(host_, &ref);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return ref;
  }
  broker::ServeAnswer a;
  const Status s = Ask({.verb = broker::ServeVerb::kHoldCallback}, milliseconds(0), &a);
  EXPECT_TRUE(s.ok()) << s.ToString();
  if (!s.ok()) return 0;
  std::lock_guard<std::mutex> lock(afterMu_);
  // Tells Unload to fetch the codes before the program ends.
  holding_ = true;
  heldCodes_.clear();
  return static_cast<uint32_t>(NumberField(a, 0));
}

std::vector<uint32_t> SuiteBroker::HeldCodes() {
  if (inProcess()) return broker::HoldingCallback::Codes();
  // After an unload under Wine there is no program to ask, so the codes that Unload saved are
  // returned.
  if (!loaded()) {
    std::lock_guard<std::mutex> lock(afterMu_);
    return heldCodes_;
  }
  broker::ServeAnswer a;
  const Status s = Ask({.verb = broker::ServeVerb::kHeldCodes}, milliseconds(0), &a);
  EXPECT_TRUE(s.ok()) << s.ToString();
  std::vector<uint32_t> codes;
  if (a.fields.size() > 1) {
    EXPECT_TRUE(broker::ParseNumberListField(a.fields[1], &codes).ok()) << a.fields[1];
  }
  return codes;
}

namespace {
// Binary mode keeps the offset in bytes, matching file_size. A file that can't be opened gives an
// empty string.
std::string ReadFrom(const std::string& path, size_t offset) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  in.seekg(static_cast<std::streamoff>(offset));
  s << in.rdbuf();
  return s.str();
}
}  // namespace

void SuiteBroker::BeginOutput() {
  if (inProcess()) return ::testing::internal::CaptureStdout();
  std::error_code ec;
  const auto size = fs::file_size(outputFile_, ec);
  // Output is cut by position: with 120 bytes now and 150 at EndOutput, the last 30 are returned.
  // A file that doesn't exist yet counts as empty.
  outputMark_ = ec ? 0 : static_cast<size_t>(size);
}

std::string SuiteBroker::EndOutput() {
  if (inProcess()) return ::testing::internal::GetCapturedStdout();
  // The mark stays where it is, so a second call returns the same text and whatever was added
  // since.
  return ReadFrom(outputFile_, outputMark_);
}

}  // namespace orv::e2e
