// Container scanner of stubpack: walks the blocks as extraction does and
// decodes each record in a stream, so a hostile length never sizes a buffer.
#include "PackScan.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "PackWriter.h"
#include "payload/PackX.h"
#include "util/FileIO.h"

namespace stubpack {

using namespace pack;

namespace {

constexpr size_t kPiece = 65536;
constexpr size_t kMaxHeaderText = 4096;

// Receives decoded bytes: the header text up to the first NUL, then content.
struct RecordSink {
  RecordInfo& rec;
  bool inHeader = true;
  void Take(const unsigned char* p, size_t n) {
    if (inHeader) {
      const void* nul = std::memchr(p, 0, n);
      size_t h = nul ? size_t(static_cast<const unsigned char*>(nul) - p) : n;
      if (rec.headerText.size() < kMaxHeaderText) rec.headerText.append(reinterpret_cast<const char*>(p), h);
      if (!nul) return;
      inHeader = false;
      p += h + 1;
      n -= h + 1;
    }
    rec.contentSize += n;
  }
};

void DecodeRecord(ByteSource& src, uint64_t pos, uint64_t len, bool packed, RecordInfo& rec) {
  RecordSink sink{rec};
  std::string in(kPiece, '\0');
  if (!packed) {
    for (uint64_t done = 0; done < len;) {
      size_t n = size_t(len - done < kPiece ? len - done : kPiece);
      if (!src.ReadAt(pos + done, &in[0], n)) {
        rec.error = "cannot be read";
        return;
      }
      sink.Take(reinterpret_cast<unsigned char*>(&in[0]), n);
      done += n;
    }
  } else {
    std::string out(kPiece, '\0');
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) {
      rec.error = "zlib cannot start";
      return;
    }
    uint64_t done = 0;
    for (;;) {
      if (z.avail_in == 0 && done < len) {
        size_t n = size_t(len - done < kPiece ? len - done : kPiece);
        if (!src.ReadAt(pos + done, &in[0], n)) {
          rec.error = "cannot be read";
          break;
        }
        done += n;
        z.next_in = reinterpret_cast<Bytef*>(&in[0]);
        z.avail_in = uInt(n);
      }
      z.next_out = reinterpret_cast<Bytef*>(&out[0]);
      z.avail_out = uInt(kPiece);
      int rc = inflate(&z, Z_NO_FLUSH);
      sink.Take(reinterpret_cast<unsigned char*>(&out[0]), kPiece - z.avail_out);
      if (rc == Z_STREAM_END) {
        if (z.avail_in != 0 || done != len) rec.error = "has bytes after its zlib stream";
        break;
      }
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && done == len) {
        rec.error = "zlib stream is cut short";
        break;
      }
      if (rc != Z_OK) {
        rec.error = std::string("does not inflate (") + (z.msg ? z.msg : "zlib error") + ")";
        break;
      }
    }
    inflateEnd(&z);
  }
  if (rec.error.empty() && sink.inHeader) rec.error = "has no NUL after its header text";
}

std::string Hex32(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

void CheckRecordHeader(const RecordInfo& rec, size_t index, std::vector<std::string>& problems) {
  const std::string& t = rec.headerText;
  if (t.empty()) return;  // a record without a file
  std::string where = "record " + std::to_string(index + 1) + ": ";
  if (t.size() < 2 || t.front() != '|' || t.back() != '|') {
    problems.push_back(where + "header text \"" + t + "\" is not a |name|date| list");
    return;
  }
  size_t bar = t.find('|', 1);
  std::string name = t.substr(1, bar - 1);
  name = name.substr(0, name.find('*'));
  std::string problem = NameProblem(name);
  if (!problem.empty()) problems.push_back(where + problem);
}

}  // namespace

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
  std::string base = path;
  size_t n = base.size();
  if (n >= 4 && base.compare(n - 4, 4, ".001") == 0) base.erase(n - 4);
  char num[16];
  std::snprintf(num, sizeof num, ".%03d", diskNumber);
  return base + num;
}

std::string DosDateTimeText(uint32_t v) {
  if (v == 0) return "-";
  char b[32];
  std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (v >> 25), (v >> 21) & 15, (v >> 16) & 31,
                (v >> 11) & 31, (v >> 5) & 63, (v & 31) * 2);
  return b;
}

bool ScanContainer(const std::string& path, ScanResult& out) {
  out = ScanResult();
  BinFile f;
  if (!f.Open(path)) return false;
  out.fileSize = f.Size();
  out.pe = IsPEImage(f);
  out.payloadEnd = out.pe ? PayloadEnd(f) : 0;
  out.laterDisk = IsLaterDiskName(path);
  out.magic = LocateHeader(f, out.hdr, out.headerStart, out.headerEnd);
  std::vector<std::string>& problems = out.problems;
  if (out.pe && out.payloadEnd > out.fileSize)
    problems.push_back("the payload-end field (" + std::to_string(out.payloadEnd) + ") lies past the end of the file (" +
                       std::to_string(out.fileSize) + ")");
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

  uint64_t pos = out.hdr.DataOffset;
  if (pos > out.headerStart) {
    problems.push_back("DataOffset " + std::to_string(pos) + " lies past the header record at " +
                       std::to_string(out.headerStart));
    return true;
  }
  if (!out.laterDisk) {
    int count = out.hdr.StringBlocks > 2 ? 3 : 2;
    out.blocksOk = ReadTextBlocks(f, pos, out.headerStart, count, out.blocks);
    if (!out.blocksOk) {
      problems.push_back("the text blocks are damaged");
      return true;
    }
    for (int i = 0; i < count; ++i) pos += 4 + out.blocks[i].size();
    static const char* kNames[] = {"LangBlocks", "AgentInfo", "WebInfo"};
    for (int i = 1; i < count; ++i) {
      const std::string& b = out.blocks[i];
      if (b.size() < 2 || b.front() != b.back())
        problems.push_back(std::string(kNames[i]) + " is not a delimited list");
    }
  }

  uint32_t fileRecords = 0;
  uint64_t contentTotal = 0;
  while (pos < out.headerStart) {
    RecordInfo rec;
    rec.offset = pos;
    uint32_t raw = 0;
    if (out.headerStart - pos < 4 || !f.ReadU32At(pos, raw)) {
      problems.push_back(std::to_string(out.headerStart - pos) + " stray bytes before the header record");
      break;
    }
    rec.length = int32_t(raw);
    uint64_t len = rec.length < 0 ? uint64_t(-rec.length) : uint64_t(rec.length);
    std::string where = "record " + std::to_string(out.records.size() + 1) + " at offset " + std::to_string(pos);
    if (rec.length == 0) {
      problems.push_back(where + ": length 0");
      break;
    }
    if (len > out.headerStart - pos - 4) {
      problems.push_back(where + ": length " + std::to_string(rec.length) + " runs past the header record");
      break;
    }
    DecodeRecord(f, pos + 4, len, rec.length > 0, rec);
    if (!rec.error.empty()) problems.push_back(where + " " + rec.error);
    else CheckRecordHeader(rec, out.records.size(), problems);
    ++fileRecords;
    contentTotal += rec.contentSize;
    out.records.push_back(rec);
    pos += 4 + len;
  }
  if (fileRecords != out.hdr.FilesCount)
    problems.push_back("FilesCount is " + std::to_string(out.hdr.FilesCount) + " but " +
                       std::to_string(fileRecords) + " records were found");
  bool multi = out.hdr.Flags & kFlagMultiDisk;
  if (!multi && !out.laterDisk && problems.empty() && out.hdr.SpaceNeeded[0] != (contentTotal > 0xFFFFFFFFu
                                                                                     ? 0xFFFFFFFFu
                                                                                     : uint32_t(contentTotal)))
    problems.push_back("SpaceNeeded[0] is " + std::to_string(out.hdr.SpaceNeeded[0]) + " but the files hold " +
                       std::to_string(contentTotal) + " bytes");
  return true;
}

}  // namespace stubpack
