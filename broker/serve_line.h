// The line protocol of `orvbroker serve`: a program that is not the broker's
// process (a test suite on the build machine while the provider runs under
// Wine) drives a ProviderHost through it. One request per line on the serving
// program's standard input, one answer line for each on its standard output;
// lines end in LF, words are separated by one blank, blocks are hex digits
// without blanks.
//
//   load PATH                        -> CODE HANDLE CALLBACKREF [# MESSAGE]
//   unload                           -> 0
//   info                             -> CODE BLOCK [# MESSAGE]
//   send TIMEOUT_MS FLAGS BLOCK      -> CODE CORRELATOR RECEIVED KEPT REQUEST CONFIRMATION [# MESSAGE]
//   post TIMEOUT_MS FLAGS BLOCK      -> CODE ID CORRELATOR RECEIVED REQUEST [# MESSAGE]
//   await ID                         -> CODE CORRELATOR RECEIVED KEPT REQUEST CONFIRMATION [# MESSAGE]
//   receive BLOCK                    -> 0 RESULT
//   receive-repeat COUNT BLOCK       -> 0 ACCEPTED RESULT
//   receive-unreadable BLOCK         -> 0 ACROSS ONPAGE NULL
//   delete-receive ADDRESS           -> 0 RESULT
//   indication TIMEOUT_MS            -> CODE KEPT BLOCK [# MESSAGE]
//   keep-indications 0|1             -> 0
//   return ADDRESS                   -> CODE RESULT [# MESSAGE]
//   stats                            -> 0 ACCEPTED REFUSED CONFIRMATIONS TIMEOUTS UNMATCHED INDICATIONS DROPPED
//   hold-callback                    -> CODE CALLBACKREF [# MESSAGE]
//   held-codes                       -> 0 COUNT CODES
//   quit                             (no answer; the program unloads and ends)
//
// CODE is the Status code of the host's call (0 ok, util/status.h); a
// failure's message follows its fields after a "#" word. FLAGS is "-" or a comma list
// of "keep" (SendOptions::keep) and "no-retry" (retryNotPosted off). send fills
// in the header as ProviderHost::Send does; post and await are its two steps
// (ProviderHost::Post and Await), a posted send named by the ID post answered,
// so that several blocks (a put sequence) are handed over before any of them
// is confirmed. A send posted and not yet awaited stays posted through unload:
// a confirmation the provider hands over while it is being unloaded (an open
// put sequence's) is what await answers afterwards; one that got none by the
// end of the unload is answered with code 7 (timed out) at once.
//
// The rest are the broker's raw calls (broker/raw_calls.h). receive hands the
// block to orv_Receive exactly as given and answers its result;
// receive-repeat does so COUNT times (at most a million), stopping at the
// first result that is not 0, and answers how many were accepted and the last
// result. receive-unreadable places BLOCK (at most a page) at the end of a
// readable page that a page without access follows and answers orv_Receive's
// results for it, for the start of the page without access and for null.
// hold-callback registers the serving program's holding callback (its first
// call holds the provider's thread until the next unload begins) and answers
// its reference, for the callBack of blocks given to receive or
// receive-repeat; held-codes answers how many blocks it took and their return
// codes in the order they came, in decimal, comma-separated ("-" for none),
// also after the unload. A block field that is
// empty is "-". ADDRESS and KEPT are a provider block's address in the serving
// process, in hex ("0": none); delete-receive gives the address to
// orv_DeleteReceive as it is, and "foreign" names a block of the serving
// program's own instead. A request that is not understood is answered with
// code 2 (invalid argument) and the reason.
#ifndef ORV_BROKER_SERVE_LINE_H_
#define ORV_BROKER_SERVE_LINE_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/le.h"
#include "util/status.h"

namespace orv::broker {

enum class ServeVerb {
  kLoad,
  kUnload,
  kInfo,
  kSend,
  kPost,
  kAwait,
  kReceive,
  kReceiveRepeat,
  kReceiveUnreadable,
  kDeleteReceive,
  kIndication,
  kKeepIndications,
  kReturn,
  kStats,
  kHoldCallback,
  kHeldCodes,
  kQuit,
};

struct ServeRequest {
  ServeVerb verb = ServeVerb::kQuit;
  std::string path;                           // load
  std::chrono::milliseconds timeout{0};       // send, post, indication
  bool keep = false;                          // send, post; keep-indications
  bool retryNotPosted = true;                 // send, post
  std::vector<uint8_t> block;                 // send, post, receive, receive-repeat, receive-unreadable
  uint64_t address = 0;                       // delete-receive, return
  uint64_t id = 0;                            // await
  uint64_t count = 0;                         // receive-repeat
  bool foreign = false;                       // delete-receive foreign
};

// The request on `line` (without its line end); InvalidArgument saying what is
// wrong otherwise.
Status ParseServeRequest(std::string_view line, ServeRequest* out);
// The request line that ParseServeRequest reads back as `request`.
std::string FormatServeRequest(const ServeRequest& request);

// An answer: the status code, the fields, and the message of a failure.
struct ServeAnswer {
  Status::Code code = Status::kOk;
  std::vector<std::string> fields;
  std::string message;
};

// The Status an answer carries: its code with its message.
Status AnswerStatus(const ServeAnswer& answer);

// The answer line for `status` with `fields` (each a word without blanks, not
// "#"); a failure's message follows, its line ends made blanks.
std::string FormatServeAnswer(const Status& status, const std::vector<std::string>& fields);
// Reads an answer line; InvalidArgument when the line is not one.
Status ParseServeAnswer(std::string_view line, ServeAnswer* out);

// The field forms: a block as hex without blanks ("-" when empty), a number in
// decimal or (addresses) hex, a list of numbers in decimal with commas ("-"
// when empty).
std::string BlockField(protocol::ByteView block);
Status ParseBlockField(std::string_view field, std::vector<uint8_t>* out);
std::string AddressField(uint64_t address);
Status ParseAddressField(std::string_view field, uint64_t* out);
Status ParseNumberField(std::string_view field, uint64_t* out);
std::string NumberListField(const std::vector<uint32_t>& numbers);
Status ParseNumberListField(std::string_view field, std::vector<uint32_t>* out);

}  // namespace orv::broker

#endif  // ORV_BROKER_SERVE_LINE_H_
