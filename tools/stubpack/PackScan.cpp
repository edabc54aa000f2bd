// Container scanner of stubpack: checks the header and text blocks, then walks
// the records with the stub's own extraction core (decoding in a stream, so a
// hostile length never sizes a buffer).
#include "PackScan.h"

#include <cstdio>
#include <cstring>

#include "PackWriter.h"
#include "launcher/StubUtil.h"
#include "launcher/UnPackCore.h"
#include "payload/PackX.h"
#include "util/FileIO.h"

namespace stubpack {

using namespace pack;

namespace {

// Notes what the stub's own walk meets: each record's offset, stored length,
// header text and content size.
class ScanSink : public unpack::ExtractSink {
 public:
  // Holds a reference to the caller's vector, so the sink must not outlive it. Each record is
  // appended in the order the walk meets it.
  explicit ScanSink(std::vector<RecordInfo>& records) : records_(records) {}
  // Later callbacks write into records_.back(), so they rely on BeginRecord having come first for
  // each record.
  void BeginRecord(uint64_t offset, int32_t storedLength) override {
    RecordInfo rec;
    rec.offset = offset;
    rec.length = storedLength;
    records_.push_back(rec);
  }
  void RecordText(const std::string& text) override { records_.back().headerText = text; }
  void BeginFile(const std::string&, uint32_t) override {}
  // Data that the walk skips counts toward contentSize as well as data that it writes, so the size
  // covers the whole content.
  void WriteData(const char*, size_t n) override { records_.back().contentSize += n; }
  void SkipData(size_t n) override { records_.back().contentSize += n; }
  void EndFile(uint64_t, bool) override {}

 private:
  std::vector<RecordInfo>& records_;
};

// Always eight hex digits, for example 0x0000ABCD.
std::string Hex32(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

// The builder's own rules on a record the stub accepted: a "|name|date|"
// list whose name stubpack could have stored.
void CheckRecordHeader(const RecordInfo& rec, size_t index, std::vector<std::string>& problems) {
  const std::string& t = rec.headerText;
  // An empty header text marks a record without a file, so no name rules apply.
  if (t.empty()) return;  // a record without a file
  std::string where = "record " + std::to_string(index + 1) + ": ";
  // The text must be at least two characters and start and end with '|', as in "|a.txt|0|".
  if (t.size() < 2 || t.front() != '|' || t.back() != '|') {
    problems.push_back(where + "header text \"" + t + "\" is not a |name|date| list");
    return;
  }
  unpack::RecordHeader h;
  // The parse result is not checked here. Only the name is held to NameProblem, the rule the
  // builder applies before storing a file.
  unpack::ParseRecordHeader(t, h);
  std::string problem = NameProblem(h.name);
  if (!problem.empty()) problems.push_back(where + problem);
}

}  // namespace

// True for a name ending in a dot and three digits whose number is 2 or more. For example,
// "set.exe.002" gives true, while "set.exe.001" and "set.exe.02" give false.
bool IsLaterDiskName(const std::string& path) {
  size_t n = path.size();
  if (n < 4 || path[n - 4] != '.') return false;
  int v = 0;
  for (size_t i = n - 3; i < n; ++i) {
    if (path[i] < '0' || path[i] > '9') return false;
    v = v * 10 + (path[i] - '0');
  }
  return v >= 2;
}

std::string NextDiskName(const std::string& path, int diskNumber) {
  return DiskFileName(DiskBaseName(path), diskNumber);
}

// The top seven bits hold the year since 1980, then four bits of month, five of day, five of hour
// and six of minute. The lowest five bits hold the seconds halved, so they are doubled back. For
// example, (1<<21)|(1<<16) prints "1980-01-01 00:00:00".
std::string DosDateTimeText(uint32_t v) {
  if (v == 0) return "-";
  char b[32];
  std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (v >> 25), (v >> 21) & 15, (v >> 16) & 31,
                (v >> 11) & 31, (v >> 5) & 63, (v & 31) * 2);
  return b;
}

// Each check appends to problems. The early returns still give true; they only stop the checks
// that would rely on what was found broken.
bool ScanContainer(const std::string& path, ScanResult& out) {
  out = ScanResult();
  BinFile f;
  if (!f.Open(path)) return false;
  out.fileSize = f.Size();
  out.pe = IsPEImage(f);
  // The payload-end field is read only from a PE image. Otherwise it stays 0, and the walk below
  // then runs to the end of the file.
  out.payloadEnd = out.pe ? PayloadEnd(f) : 0;
  out.laterDisk = IsLaterDiskName(path);
  out.magic = LocateHeader(f, out.hdr, out.headerStart, out.headerEnd);
  std::vector<std::string>& problems = out.problems;
  if (out.pe && out.payloadEnd > out.fileSize)
    problems.push_back("the payload-end field (" + std::to_string(out.payloadEnd) + ") lies past the end of the file (" +
                       std::to_string(out.fileSize) + ")");
  // Without the header, neither the offsets nor the counts are known, so nothing further can be
  // checked.
  if (!out.magic) {
    problems.push_back("no payload header found (magic value " + Hex32(kMagic) + " missing)");
    return true;
  }
  if (out.hdr.HeaderLen != kHeaderLen || out.headerEnd - out.headerStart != kHeaderLen)
    problems.push_back("header length is " + std::to_string(out.headerEnd - out.headerStart) + ", expected 74");
  out.computedChecksum = PayloadChecksum(f, out.hdr.HeaderLen);
  if (!ChecksumAccepted(out.computedChecksum, out.hdr.Checksum))
    problems.push_back("checksum mismatch: header holds " + std::to_string(out.hdr.Checksum) + ", the file sums to " +
                       std::to_string(out.computedChecksum));

  // DataOffset is where the text blocks begin, or the first record on a later disk. Any offset
  // past the header start leaves nothing sane to walk.
  uint64_t pos = out.hdr.DataOffset;
  if (pos > out.headerStart) {
    problems.push_back("DataOffset " + std::to_string(pos) + " lies past the header record at " +
                       std::to_string(out.headerStart));
    return true;
  }
  if (!out.laterDisk) {
    // A third text block, WebInfo, is present only when StringBlocks is above 2.
    int count = out.hdr.StringBlocks > 2 ? 3 : 2;
    out.blocksOk = ReadTextBlocks(f, pos, out.headerStart, count, out.blocks);
    if (!out.blocksOk) {
      problems.push_back("the text blocks are damaged");
      return true;
    }
    // Each block is a 4-byte length followed by its text, so pos ends on the first record.
    for (int i = 0; i < count; ++i) pos += 4 + out.blocks[i].size();
    static const char* kNames[] = {"LangBlocks", "AgentInfo", "WebInfo"};
    // Block 0, LangBlocks, is not checked. The others must begin and end with the same delimiter
    // character, the form JoinList writes.
    for (int i = 1; i < count; ++i) {
      const std::string& b = out.blocks[i];
      if (b.size() < 2 || b.front() != b.back())
        problems.push_back(std::string(kNames[i]) + " is not a delimited list");
    }
  }

  // The records are walked by the stub's own extraction core, so whatever
  // it would refuse is refused here, naming the record.
  unpack::WalkParams prm;
  prm.dataOffset = pos;
  // When the payload-end field is set, the walk stops there, so bytes appended after the payload
  // are not taken for records.
  prm.fileLen = out.pe && out.payloadEnd > 0 ? out.payloadEnd : out.fileSize;
  prm.stringBlocks = 0;  // the text blocks are behind pos already
  prm.dataLimit = out.hdr.SpaceNeeded[0];
  uint32_t blockCounter = 0;
  unpack::WalkResult walk;
  ScanSink sink(out.records);
  const bool walked = unpack::WalkRecords(f, prm, blockCounter, sink, walk);
  for (size_t i = 0; i < out.records.size(); ++i) {
    const RecordInfo& rec = out.records[i];
    // The stub takes an empty block for a record without a file; stubpack never writes one.
    if (rec.length == 0)
      problems.push_back("record " + std::to_string(i + 1) + " at offset " + std::to_string(rec.offset) +
                         ": length 0");
    // The record where the walk stopped gets the walk's reason. Its header is not checked, since
    // it did not decode.
    if (!walked && rec.offset == walk.damagedAt) {
      out.records[i].error = walk.reason;
      problems.push_back("record " + std::to_string(i + 1) + " at offset " + std::to_string(rec.offset) + ": " +
                         walk.reason);
    } else {
      CheckRecordHeader(rec, i, problems);
    }
  }
  // Damage that does not lie at the last record begun, such as damage before any record, is
  // reported without a record number.
  if (!walked && (out.records.empty() || out.records.back().offset != walk.damagedAt))
    problems.push_back(walk.reason);
  // Every record begun counts, including length-0 records and the damaged one.
  const uint32_t fileRecords = uint32_t(out.records.size());
  const uint64_t contentTotal = walk.dataBytes;
  if (fileRecords != out.hdr.FilesCount)
    problems.push_back("FilesCount is " + std::to_string(out.hdr.FilesCount) + " but " +
                       std::to_string(fileRecords) + " records were found");
  bool multi = out.hdr.Flags & kFlagMultiDisk;
  // This check runs only for a single-disk first file with no other problems. The content total is
  // clamped to 32 bits, as ComputeSpaceNeeded clamps its exact-byte entry.
  if (!multi && !out.laterDisk && problems.empty() && out.hdr.SpaceNeeded[0] != (contentTotal > 0xFFFFFFFFu
                                                                                     ? 0xFFFFFFFFu
                                                                                     : uint32_t(contentTotal)))
    problems.push_back("SpaceNeeded[0] is " + std::to_string(out.hdr.SpaceNeeded[0]) + " but the files hold " +
                       std::to_string(contentTotal) + " bytes");
  return true;
}

}  // namespace stubpack
