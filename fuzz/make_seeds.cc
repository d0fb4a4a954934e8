// make_seeds CORPUS_DIR: writes the seed corpus of the fuzz targets into
// CORPUS_DIR/<target>/ (fuzz/corpus in the source tree): real request blocks
// of every command of every subsystem, the provider's own confirmations of them
// and blocks laid out as confirmations of the other subsystems, the provider's
// information block, identifier store files, the example landscape's console
// and inventory files, find patterns with names, the agent's command files
// (landesk/agent/testdata) and AMS alerts. Seeds are named "seed-<what>";
// inputs the fuzzers found keep the names libFuzzer gave them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "alerts/alert_testing.h"
#include "command/handler_context.h"
#include "frame/frame.h"
#include "fuzz/fuzz_support.h"
#include "protocol/builder.h"
#include "protocol/file_records.h"
#include "protocol/id_store.h"
#include "protocol/ids.h"
#include "protocol/info_block.h"
#include "protocol/layout.h"
#include "protocol/requests.h"

namespace fs = std::filesystem;
using namespace orv;
using namespace orv::protocol;

namespace {

// Set once by main before the first Write, which builds its paths beneath it.
std::string g_corpus;

// Target and name together are the seed's identity: Write("wildcard", "8-3", ...) makes
// wildcard/seed-8-3 under the corpus folder. Truncation lets a second run replace its own seeds,
// but it also means that a name used twice for one target keeps only the later bytes.
void Write(const std::string& target, const std::string& name, const void* data, size_t size) {
  const fs::path dir = fs::path(g_corpus) / target;
  fs::create_directories(dir);
  std::ofstream out(dir / ("seed-" + name), std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Write(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  Write(target, name, bytes.data(), bytes.size());
}

// A file that can't be opened reads as an empty string, the same as an empty file. The loop over
// the agent's fixtures in main relies on this to pass over folders without a command file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The name becomes part of a file name, so it must be unique within its list and hold no path
// separator.
struct Named {
  std::string name;
  std::vector<uint8_t> block;
};

// Builds one finished block per request. Main writes each of them for two targets and also feeds
// it to the provider, so an entry added here can yield three seeds.
std::vector<Named> Requests() {
  const TargetDescriptor targets{0, {1, 2}, {7}};
  Credentials who;
  who.userID = "admin";
  who.domain = "SALES";
  ExecCommand exec;
  // One command description serves both execute seeds, which therefore differ only in the command
  // code given to ExecRequest.
  exec.targets = targets;
  exec.workingDirectory = "C:\\TEMP";
  exec.path = "C:\\TOOLS\\SCAN.EXE";
  exec.commandLine = "/all";
  FilePut put;
  put.targets = targets;
  put.source = "C:\\XFER\\REPORT.TXT";
  put.target = "C:\\DATA\\REPORT.TXT";
  put.timeStamp = "1997-06-30T14:05:09.250-0500";
  // The same request as "disc-groups", with slush added. It needs a named builder because SetSlush
  // has to come between building the request and Finish; the other requests are finished in the
  // expression that makes them.
  BlockBuilder withSlush = DiscGetGroupsRequest(0, {0, 2});
  withSlush.SetSlush("0123456789abcdef");
  return {
      {"disc-features", DiscGetSupportedFeaturesRequest().Finish()},
      {"disc-groups", DiscGetGroupsRequest(0, {0, 2}).Finish()},
      {"disc-groups-slush", withSlush.Finish()},
      {"disc-systems-by-group", DiscGetSystemsByGroupRequest(1, {0, 1, 2, 3, 5, 7, 8, 9, 13, 22, 26}).Finish()},
      {"disc-systems-by-subsystems", DiscGetSystemsBySubsystemsRequest(0, 3, {0, 3}).Finish()},
      {"disc-group-details", DiscGetGroupDetailsRequest(1, {0, 2}).Finish()},
      {"disc-system-details", DiscGetSystemDetailsRequest(3, {0, 1, 2, 3, 5, 8, 13, 22, 26}).Finish()},
      {"disc-group-desc", DiscGetGroupDetailDescRequest(2).Finish()},
      {"disc-system-desc", DiscGetSystemDetailDescRequest(26).Finish()},
      {"inv-features", InvGetSupportedFeaturesRequest().Finish()},
      {"inv-attributes", InvGetAttributesInGroupRequest("DMI/DMTF|Processor|003").Finish()},
      {"inv-begin-read", InvBeginReadRequest(targets, {"DMI/DMTF|Processor|003/*/*"}).Finish()},
      {"inv-end-read", InvEndReadRequest(5).Finish()},
      {"inv-read", InvReadDataRequest(targets, {"DMI/DMTF|General Information|001//1", "*"}, 1, 5).Finish()},
      {"inv-refresh", InvRefreshDatabaseRequest(targets, {"*"}).Finish()},
      {"file-system-info", FileGetSystemInfoRequest(7, who).Finish()},
      {"file-get", FileGetRequest(targets, "C:\\AUTOEXEC.BAT", "C:\\XFER\\", who).Finish()},
      {"file-put", FilePutRequest(put).Finish()},
      {"file-query", FileQueryRequest(7, "C:\\*.*").Finish()},
      {"directory-add", DirectoryAddRequest(7, "C:\\NEW").Finish()},
      {"directory-delete", DirectoryDeleteRequest(7, "C:\\OLD").Finish()},
      {"file-delete", FileDeleteRequest(7, "C:\\OLD\\A.TXT").Finish()},
      {"file-put-begin", FilePutBeginRequest(targets).Finish()},
      {"file-put-end", FilePutEndRequest(1).Finish()},
      {"file-get-single", FileGetSingleRequest(7, "C:\\CONFIG.SYS", "C:\\XFER\\CONFIG.SYS").Finish()},
      {"exec-remote", ExecRequest(ORV_EXEC_REMOTE, exec).Finish()},
      {"exec-remote-nowait", ExecRequest(ORV_EXEC_REMOTE_NOWAIT, exec).Finish()},
      {"indication-enumerate", IndicationEnumerateRequest().Finish()},
      {"indication-subscribe", IndicationSubscribeRequest(1, 0x1234, "Intel|AMS", 3, "PRINTER").Finish()},
      {"subsystem-reset", EmptyRequest(ORV_REQUIRED_SUBSYSTEM, ORV_SUBSYSTEM_RESET).Finish()},
      {"languages", GetSupportedLanguagesRequest().Finish()},
      {"set-language", SetResponseLanguageRequest(u"en|US").Finish()},
      {"set-language-other", SetResponseLanguageRequest(u"de|DE").Finish()},
      {"broker-provider-update", BrokerProviderUpdateRequest(1, "Intel|LANDesk", "C:\\ORV").Finish()},
      {"undefined-subsystem", EmptyRequest(7, 1).Finish()},
  };
}

// Blocks laid out as confirmations of commands whose handlers come later.
std::vector<Named> LaidOutConfirmations() {
  namespace L = layout;
  // Each block below has a scope of its own, so the builder name b can be used again and no field
  // carries over from one block to the next.
  std::vector<Named> out;
  {
    BlockBuilder b(ORV_INVENTORY_SUBSYSTEM, ORV_INV_GET_ATTRIBUTES_IN_GROUP, L::inv::attrs_cnf::kFixedSize - 16);
    // The count must agree with both lists, which run in parallel: ID 1 goes with type 0 and ID 2
    // with type 5. A third attribute means changing all three lines.
    b.Set(L::inv::attrs_cnf::kNumAttributeIDs, 2u);
    // The list is appended first, as the argument of Set, and what the append returns is stored in
    // the fixed field that refers to it.
    b.Set(L::inv::attrs_cnf::kAttributeIDList, b.AppendU32List({1, 2}));
    b.Set(L::inv::attrs_cnf::kAttributeTypeList, b.AppendU32List({0, 5}));
    out.push_back({"inv-attributes-cnf", b.Finish()});
  }
  {
    BlockBuilder b(ORV_INVENTORY_SUBSYSTEM, ORV_INV_BEGIN_READ, L::inv::query::kFixedSize - 16);
    b.Set(L::inv::query::kQueryID, 5u);
    out.push_back({"inv-begin-read-cnf", b.Finish()});
  }
  {
    BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_GET_SINGLE, L::file::get_single_cnf::kFixedSize - 16);
    b.SetDateTime(L::file::get_single_cnf::kTimeDate, "1997-06-30T14:05:09.250-0500");
    b.Set(L::file::get_single_cnf::kLength, uint64_t{5000});
    out.push_back({"file-get-single-cnf", b.Finish()});
  }
  // The file and execute answers as the transaction engine completes them.
  {
    VolumeRecord c;
    c.volumeRoot = u"C:\\";
    c.componentDelimiter = u'\\';
    c.volumeName = u"SYSTEM";
    // Both sizes are larger than 32 bits can hold (4294967296 and up), so a decoder that dropped
    // the upper half would show a wrong figure.
    c.totalSize = 42003038208ull;
    c.freeSpace = 13207024640ull;
    c.maxComponentLength = 255;
    c.characteristics = L::file::FILE_CASE_PRESERVIING | L::file::FILE_UNICODE_SUPPORTED;
    c.fileSystem = u"NTFS";
    // The second volume sets only its root, characteristics and file system. The name, delimiter
    // and sizes keep the record's defaults, so the seed has a full record followed by a sparse
    // one.
    VolumeRecord a;
    a.volumeRoot = u"A:\\";
    a.characteristics = L::file::FILE_REMOVABLE_MEDIA;
    a.fileSystem = u"FAT";
    BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_GET_SYSTEM_INFO, L::file::responses::kFixedSize - 16);
    // The count is set by hand and must equal the number of records appended after it, here and in
    // the other answers that carry kNumResponses.
    b.Set(L::file::responses::kNumResponses, 2u);
    b.Append(EncodeVolumeRecord(c));
    b.Append(EncodeVolumeRecord(a));
    out.push_back({"file-system-info-volumes-cnf", b.Finish()});
  }
  {
    // A directory and a file in one answer: the directory sets no length, and the two time stamps
    // have offsets on either side of UTC, -0500 and +0100.
    QueryRecord dir;
    dir.fileAttributes = L::file::FILE_ATTR_DIRECTORY;
    dir.responseString = u"TOOLS";
    dir.timeStamp = "1997-06-30T14:05:09.250-0500";
    QueryRecord file;
    file.fileAttributes = L::file::FILE_ATTR_READ_ACCESS | L::file::FILE_ATTR_ARCHIVE;
    file.responseString = u"README.TXT";
    file.timeStamp = "2001-01-02T03:04:05.006+0100";
    file.fileLength = 1024;
    BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_QUERY, L::file::query_cnf::kFixedSize - 16);
    b.Set(L::file::query_cnf::kNumResponses, 2u);
    b.Append(EncodeQueryRecord(dir));
    b.Append(EncodeQueryRecord(file));
    out.push_back({"file-query-entries-cnf", b.Finish()});
  }
  {
    BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_GET, L::file::responses::kFixedSize - 16);
    b.Set(L::file::responses::kNumResponses, 2u);
    // One record that succeeded and one that failed: the first has code 0, a time stamp and length
    // 47, the second an error code with an empty time stamp and length 0. The put answer below
    // mixes success and failure in the same way.
    b.Append(EncodeGetRecord({2, 0, "2026-12-16T08:45:59.570+0100", 47}));
    b.Append(EncodeGetRecord({7, ORV_FILE_DOES_NOT_EXIST, "", 0}));
    out.push_back({"file-get-systems-cnf", b.Finish()});
  }
  {
    BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT, L::file::responses::kFixedSize - 16);
    b.Set(L::file::responses::kNumResponses, 2u);
    b.Append(EncodePutRecord({2, 0}));
    b.Append(EncodePutRecord({7, ORV_SUBPROVIDER_NOT_AVAILABLE}));
    out.push_back({"file-put-systems-cnf", b.Finish()});
  }
  {
    BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_FILE_PUT_BEGIN, L::file::kPutHandleFixedSize - 16);
    b.Set(L::file::kPutHandle, 1u);
    out.push_back({"file-put-begin-handle-cnf", b.Finish()});
  }
  {
    BlockBuilder b(ORV_FILE_SUBSYSTEM, ORV_DIRECTORY_ADD, L::file::kResultFixedSize - 16);
    b.Set(L::file::kResultReturnCode, 20u);
    out.push_back({"directory-add-result-cnf", b.Finish()});
  }
  {
    BlockBuilder b(ORV_EXECUTE_SUBSYSTEM, ORV_EXEC_REMOTE, L::file::responses::kFixedSize - 16);
    b.Set(L::file::responses::kNumResponses, 2u);
    // The two values after the system differ here (3 and 0), so mixing them up would show in the
    // output. The next record carries the same error code in both.
    b.Append(EncodeExecRecord({7, 3, 0}));
    b.Append(EncodeExecRecord({8, ORV_SUBPROVIDER_NOT_AVAILABLE, ORV_SUBPROVIDER_NOT_AVAILABLE}));
    out.push_back({"exec-remote-systems-cnf", b.Finish()});
  }
  {
    BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_SUBSCRIBE, L::alert::subscribe_cnf::kFixedSize - 16);
    b.Set(L::alert::subscribe_cnf::kResultFlags, uint16_t{3});
    b.Set(L::alert::subscribe_cnf::kResultCode, 0u);
    out.push_back({"indication-subscribe-cnf", b.Finish()});
  }
  {
    BlockBuilder b(ORV_REQUIRED_SUBSYSTEM, ORV_INDICATION_CALLBACK, L::alert::indication::kFixedSize - 16);
    // The stated length and the number of bytes appended two lines down come from the same
    // constant and must stay equal.
    b.Set(L::alert::indication::kAlertLength, L::alert::indication::kRawDataSize);
    b.Set(L::alert::indication::kTopologyID, 3u);
    b.Set(L::alert::indication::kData, b.Append(std::string(L::alert::indication::kRawDataSize, 'A')));
    out.push_back({"indication-raw", b.Finish()});
  }
  return out;
}

std::vector<uint8_t> InformationBlock() {
  InfoBlock info;
  info.dateAndTime = "1997-06-30T14:05:09.250-0500";
  info.copyright = u"Copyright (C) 1997-2026 Drevik Systems. All rights reserved.";
  info.vendor = u"Drevik Systems";
  info.homeDir = u"C:\\ORV2LD";
  info.product = u"ORV Provider For Intel LANDesk";
  // The block is sized from info and then encoded into place, so info must not change between the
  // two calls. The buffer starts out zeroed.
  std::vector<uint8_t> block(InfoBlockSize(info), 0);
  EncodeInfoBlock(info, MutableByteView(block.data(), block.size()));
  return block;
}

void IdStores() {
  // The first records are deliberately not in ascending order (2, 1, 3). In the EncodeIdStore
  // calls the first argument is one above the highest leading number of the records, 4 for 1 to 3
  // and 2 for a lone 1, and the second repeats the fourth number of each record.
  const IdStoreRecord groups[] = {{2, "R&D", "", 1, 2, 4}, {1, "Sales", "", 1, 1, 4}, {3, "FS1", "10.1.0.101", 1, 3, 0}};
  const IdStoreRecord systems[] = {{1, "FS1", "10.1.0.101", 2, 1, 0}, {2, "PC-ROE", "10.1.0.2", 2, 2, 7},
                                   {3, "NOT-LOGGED-IN", "10.1.0.9", 2, 3, 7}};
  // The first byte chooses the store: even the group store, odd the system store.
  const std::string g = "\x00" + EncodeIdStore(4, 1, groups);
  const std::string s = "\x01" + EncodeIdStore(4, 2, systems);
  Write("id_store", "groups", g.data(), g.size());
  Write("id_store", "systems", s.data(), s.size());
  // A name of 300 characters is longer than a single length byte could count.
  std::string longText = "\x00" + EncodeIdStore(2, 1, std::vector<IdStoreRecord>{{1, std::string(300, 'G'), "", 1, 1, 4}});
  Write("id_store", "long-name", longText.data(), longText.size());
}

// Attribute requests of an inventory read, as UTF-16LE bytes.
void AttributeRequests() {
  // The texts vary the number of keys (none, one, two) and the place of the star. The fifth has a
  // star beside a second key, while the target accepts a star only as the sole key of a parsed
  // request. The last two try empty pieces and an attribute part with a space, a sign and a
  // trailing letter.
  const char* const texts[] = {"DMI/DMTF|General Information|001/*", "DMI/DMTF|Processor|003/1/6",
                               "DMI/DMTF|Processor|003/*/*", "DMI/DMTF|Disks|002/3/1/16", "DMI/DMTF|Disks|002/*/1/*",
                               "DMI//X|Y|001/A//B/*", "DMI/DMTF|Mouse|/ +2x"};
  int n = 0;
  for (const char* t : texts) {
    std::string bytes;
    // Each ASCII character becomes its own byte and a zero byte: "/" is 2F 00, which the target
    // joins to 0x002F. The braces matter, as they make a string of exactly these two characters.
    // Text outside ASCII would need a real conversion.
    for (const char* c = t; *c; ++c) bytes += std::string{*c, '\0'};
    Write("attribute_request", "request-" + std::to_string(n++), bytes.data(), bytes.size());
  }
}

// Find patterns and names: pattern, a NUL byte, name.
void Wildcards() {
  const struct {
    const char* name;
    const char* pattern;
    const char* file;
  } pairs[] = {{"8-3", "????????.A??", "0000001A.A00"}, {"short", "????????.A??", "1A.A00"},
               {"star-dot-star", "*.*", "NAME"},       {"dots", "*.*", "a.b.c"},
               {"readme", "README.*", "readme"},       {"stars", "a*b*c*?", "aXbYcZ"},
               {"case", "*.TXT", "notes.txt"}};
  for (const auto& p : pairs) {
    // The NUL is added as a char, so it counts towards the size: "*.*" with "NAME" gives 3 + 1 + 4
    // = 8 bytes.
    const std::string bytes = std::string(p.pattern) + '\0' + p.file;
    Write("wildcard", p.name, bytes.data(), bytes.size());
  }
  // One byte and no NUL, so the input has a pattern but no separator and no name.
  Write("wildcard", "no-name", "*", 1);
}

// AMS alerts as the alert hook sends them: every kind of field the conversion
// treats on its own, a predicated type, a cut-short field and an empty alert.
void AmsAlerts() {
  using alerts::testing::AmsAlert;
  using alerts::testing::Text;
  // The length is given because the bytes begin with zeros; without it the string would end at the
  // first one. The binary payloads in the table below that hold zeros need the same.
  const std::string ipx("\x00\x00\x00\x01\x00\xA0\x24\x12\x34\x56\x04\x51", 12);
  // "short-payloads" repeats fields of "every-kind" with less in them: field 4 has one byte
  // instead of two, 0x4002 two instead of four, the date two parts instead of three and the time
  // only one.
  const struct {
    const char* name;
    std::string alert;
  } alerts[] = {
      {"every-kind",
       AmsAlert({{1, Text("PC-1")}, {3, Text(" DID:1a")}, {4, std::string("\x34\x12", 2)}, {5, Text("Disk Full")},
                 {6, Text("Inventory")}, {16, Text("x")}, {109, Text("3")}, {301, Text("SRV")},
                 {0x2004, Text("10:11:12")}, {0x2005, Text(" 16/12/2026")}, {0x2011, Text("Critical")},
                 {0x4000, std::string("\x00\xA0\x24\x12\x34\x56", 6)}, {0x4001, ipx},
                 {0x4002, std::string("\xC0\xA8\x01\x0A", 4)}, {0x4003, std::string(6, '\x01')}})},
      {"printer-ready", AmsAlert({{6, Text("Printer Manager")}, {5, Text("Printer Ready")}, {0x2011, Text("Normal")}})},
      {"short-payloads", AmsAlert({{4, "\x01"}, {0x4002, "\x01\x02"}, {0x2005, Text("1/2")}, {0x2004, Text("1")}})},
      {"empty", AmsAlert({})},
  };
  for (const auto& a : alerts) Write("ams_alert", a.name, a.alert.data(), a.alert.size());
  // A field that runs past the 640 bytes, and a length byte below 2.
  std::string past(kAmsAlertSize, 'x');
  past[0] = 3;
  // The three length bytes stand 256 apart, so a length of 255 counted from its own position leads
  // to the next field: 1 + 255 = 256, whose length is at 257. The third reaches 513 + 255 = 768,
  // past the end.
  past[1] = past[257] = past[513] = static_cast<char>(255);
  Write("ams_alert", "field-past-the-end", past.data(), past.size());
  // Three bytes in all, far short of a full alert, with the length byte 1 in second place.
  const std::string tiny = std::string("\x03\x01\x05", 3);
  Write("ams_alert", "length-below-two", tiny.data(), tiny.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_DIR\n");
    return 2;
  }
  g_corpus = argv[1];
  const command::HandlerContext context;  // the string table of this program
  for (const Named& r : Requests()) {
    Write("request_path", r.name, r.block);
    Write("provider_e2e", r.name, r.block);
    // The provider's own answer, where it gives one at once.
    std::vector<uint8_t> copy = r.block;
    // The call takes a writable pointer, so it gets a copy and the request in the list stays as
    // built. A null reply means there is no answer to keep, and the request then has no "-cnf"
    // seed from here.
    void* reply = frame::AnswerRequest(copy.data(), true, context);
    if (reply) {
      // The reply comes back as a bare pointer, so its size is read from the overall length in its
      // own header. The caller owns the reply and releases it with free once it is written.
      const uint32_t len = hdr::kOverallLen.GetOr(ByteView(reply, kHeaderSize));
      Write("confirmation", r.name + "-cnf", reply, len);
      std::free(reply);
    }
  }
  // Runs after the loop above, so where the names meet, as for "inv-attributes-cnf", the laid-out
  // block replaces an answer the provider gave. Names with an extra word, such as
  // "file-query-entries-cnf", leave both seeds in place.
  for (const Named& c : LaidOutConfirmations()) Write("confirmation", c.name, c.block);
  Write("confirmation", "information-block", InformationBlock());
  IdStores();
  AttributeRequests();
  Wildcards();
  AmsAlerts();
  const std::string landscape = fuzz::SourceDir() + "/examples/landscape/";
  const std::string console = ReadFile(landscape + "console.json");
  Write("console_model", "example-landscape", console.data(), console.size());
  // A small model that still nests: a workstation inside a server inside a group. The
  // workstation's address is also the key under "nodes", so the two parts refer to each other, and
  // "fail" names one member of an object.
  const std::string small = R"({"groups": [{"name": "Sales", "members": [{"server": "FS1", "address": "10.1.0.1",)"
                            R"( "members": [{"workstation": "PC-7", "address": "10.1.0.7"}]}]}],)"
                            R"( "nodes": {"10.1.0.7": {"name": "PC-7", "agent": 1, "values": {"DOSVersion": "WIN95"}}},)"
                            R"( "fail": {"GroupList": ["Count"]}})";
  Write("console_model", "small", small.data(), small.size());
  const std::string inventory = ReadFile(landscape + "inventory.json");
  Write("inventory_json", "example-landscape", inventory.data(), inventory.size());
  // One machine with an item and an attribute, and one type, so that both top-level lists of the
  // import are filled.
  const std::string one = R"({"machines": [{"machineID": 7, "address": "10.1.0.7", "items": {"Full Name": "Jane Roe"},)"
                          R"( "attributes": {"3": "12"}}], "types": [{"typeID": 42, "typeOfType": 9,)"
                          R"( "description": "Lotus Notes"}]})";
  Write("inventory_json", "one-machine", one.data(), one.size());
  // The agent's command files: one seed per fixture, named by its case.
  std::error_code ec;
  // With the error code passed in, a folder that can't be opened gives an empty range instead of
  // an exception, and the program still ends with 0.
  for (const auto& c : fs::directory_iterator(fuzz::SourceDir() + "/landesk/agent/testdata", ec)) {
    const std::string q00 = ReadFile((c.path() / "0000001A.Q00").string());
    // The fixture folder's name becomes the seed's name; a fixture whose command file is empty or
    // absent gets no seed.
    if (!q00.empty()) Write("agent_command_file", c.path().filename().string(), q00.data(), q00.size());
  }
  return 0;
}
