// Writing setup files: records, text blocks, header, payload-end field and
// checksum, each container first under a temporary name.
#include "PackWriter.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "launcher/UnPackCore.h"
#include "payload/PackX.h"
#include "util/FileIO.h"
#include "util/Utils.h"
#include "util/ZSUB.h"

namespace stubpack {

using namespace pack;

namespace {

// The largest content one record can carry: its 32-bit length is signed.
constexpr uint64_t kMaxRecordContent = 0x7FFF0000u;

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out, std::string& error) {
  BinFile f;
  if (!f.Open(path)) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  uint64_t size = f.Size();
  // Larger files are refused before any memory is reserved. An empty file gives an empty string
  // without a read.
  if (size > kMaxRecordContent) {
    error = path + " is too large to be packed (" + std::to_string(size) + " bytes)";
    return false;
  }
  out.assign(size_t(size), '\0');
  if (size && !f.ReadAt(0, &out[0], size_t(size))) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

// Stricter than the setup's own rule: "|" and "*" would break the record
// header, and the other characters cannot name a file on the target system.
// Whatever passes here must pass IsSafeFileName, which the setup applies.
std::string NameProblem(const std::string& name) {
  if (name.empty()) return "an empty name cannot be stored";
  for (unsigned char c : name) {
    // The control-character test comes first, so a NUL never reaches strchr, where it would match
    // the terminator of the set.
    if (c < 0x20) return "the name \"" + name + "\" contains a control character";
    if (std::strchr("\\/:|*<>?\"", c))
      return "the name \"" + name + "\" contains \"" + std::string(1, char(c)) + "\", which cannot be stored";
  }
  if (!unpack::IsSafeFileName(name))
    return "the name \"" + name + "\" cannot be stored: the setup refuses a name of only dots and blanks or a device name";
  return "";
}

// The whole record is zeroed first, so any field set neither here nor by DiskWriter::Finish stays
// 0.
TFileInfoRec SetupHeader(const PackOptions& opt, const std::vector<uint64_t>& sizes) {
  TFileInfoRec hdr;
  std::memset(&hdr, 0, sizeof hdr);
  hdr.StringBlocks = opt.stringBlocks;
  ComputeSpaceNeeded(sizes, hdr.SpaceNeeded);
  hdr.Flags = opt.flags;
  hdr.WebSetup = opt.webSetup;
  hdr.WebConfirm = opt.webConfirm;
  hdr.MakeAgent = opt.makeAgent;
  hdr.IsAgent = opt.isAgent;
  return hdr;
}

std::string RecordHeaderText(const PackFile& f, uint32_t dosDateTime) {
  std::string name = f.name;
  if (f.isMain) name += "*" + f.params;
  return "|" + name + "|" + std::to_string(dosDateTime) + "|";
}

// The body is the header text, a NUL, then the content. The record is a 4-byte little-endian
// length and the body. The length is positive for zlib data and negative for stored data.
std::string EncodeRecord(const std::string& headerText, const std::string& content) {
  std::string raw = headerText;
  raw.push_back('\0');
  raw += content;
  // compressBound sizes the buffer for the worst case, and compress2 shrinks packedLen to the real
  // output size.
  uLongf packedLen = compressBound(uLong(raw.size()));
  std::string packed(packedLen, '\0');
  int rc = compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedLen,
                     reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), Z_BEST_COMPRESSION);
  // The compressed form is kept only when it is strictly smaller. Otherwise the raw body is
  // stored, so a record never exceeds 4 + header + 1 + content bytes.
  bool usePacked = rc == Z_OK && packedLen < raw.size();
  const std::string& body = usePacked ? packed : raw;
  size_t len = usePacked ? size_t(packedLen) : raw.size();
  int32_t l = usePacked ? int32_t(len) : -int32_t(len);
  std::string rec(4, '\0');
  PutU32LE(&rec[0], uint32_t(l));
  rec.append(body, 0, len);
  return rec;
}

// For example, "ab" becomes 02 00 00 00 'a' 'b'.
std::string TextBlock(const std::string& text) {
  std::string b(4, '\0');
  PutU32LE(&b[0], uint32_t(text.size()));
  return b + text;
}

// out[0] holds the exact byte total. out[i] rounds each size up to a cluster of 256 << i, which is
// 512 for i = 1 and 65536 for i = 8. For example, sizes {1, 600} give 512 + 1024 = 1536 in out[1].
// An empty file adds 0 everywhere.
void ComputeSpaceNeeded(const std::vector<uint64_t>& sizes, uint32_t out[9]) {
  for (int i = 0; i <= 8; ++i) {
    uint64_t cluster = i == 0 ? 1 : (uint64_t(256) << i);
    uint64_t total = 0;
    for (uint64_t s : sizes) total += (s + cluster - 1) / cluster * cluster;
    out[i] = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(total);
  }
}

uint32_t ToDosDateTime(int year, int month, int day, int hour, int minute, int second) {
  // The DOS format spans 1980 to 2107; earlier times take its first day.
  if (year < 1980) return (uint32_t(1) << 21) | (uint32_t(1) << 16);
  // Years past 2107 take 2107, but their month, day and time are kept.
  if (year > 2107) year = 2107;
  uint32_t date = uint32_t((year - 1980) << 9 | month << 5 | day);
  // DOS time has two-second steps. For example, 12:30:45 stores 22 in the low five bits:
  // (12<<11)|(30<<5)|22 = 25558.
  uint32_t time = uint32_t(hour << 11 | minute << 5 | second / 2);
  return date << 16 | time;
}

uint32_t FileDosDateTime(const std::string& path) {
  struct stat st;
  // On failure the result is 0, which DosDateTimeText shows as "-".
  if (stat(path.c_str(), &st) != 0) return 0;
  time_t t = st.st_mtime;
  struct tm lt;
#ifdef _WIN32
  struct tm* p = localtime(&t);
  if (!p) return 0;
  // localtime returns a shared buffer, so the result is copied at once.
  lt = *p;
#else
  if (!localtime_r(&t, &lt)) return 0;
#endif
  return ToDosDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

std::string JoinList(const std::vector<std::string>& items) {
  // Takes the first delimiter in kListDelimiters that no item contains. For example, {"a","b"}
  // with '|' gives "|a|b|". If every delimiter clashes, the result is "".
  for (const char* d = kListDelimiters; *d; ++d) {
    bool clash = false;
    for (const std::string& it : items) clash = clash || it.find(*d) != std::string::npos;
    if (clash) continue;
    std::string list(1, *d);
    for (const std::string& it : items) list += it + *d;
    return list;
  }
  return "";
}

std::string StubProblem(const std::string& image) {
  if (image.size() < 2 || image[0] != 'M' || image[1] != 'Z') return "the stub is not an executable (no \"MZ\")";
  // IsPEImage wants "PE" at 0x100, the layout pefix produces.
  if (!IsPEImage(image)) return "the stub's PE header is not at 0x100 (was it fixed up with pefix?)";
  MemSource src(image);
  TFileInfoRec hdr;
  // A set payload-end field or a readable header means the stub has been packed before. Packing it
  // again would leave two headers.
  if (PayloadEnd(image) != 0 || ReadHeader(src, hdr)) return "the stub already carries a payload";
  if (image.size() > 0xFFFFFFF0u) return "the stub is too large";
  return "";
}

// ---------------------------------------------------------------------------

DiskWriter::~DiskWriter() {
  if (!committed_) Discard();
}

void DiskWriter::Discard() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  // The temp file is removed only before Commit. After the rename, temp_ names the final file.
  if (!temp_.empty() && !committed_) std::remove(temp_.c_str());
  temp_.clear();
}

bool DiskWriter::Write(const void* p, size_t n, std::string& error) {
  if (n && std::fwrite(p, 1, n, f_) != n) {
    error = "cannot write " + temp_ + ": " + std::strerror(errno);
    return false;
  }
  // written_ advances only on success. It gives both the header's position in Finish and the room
  // left on a disk.
  written_ += n;
  return true;
}

bool DiskWriter::Begin(const std::string& finalPath, const std::string& image, const std::string& textBlocks,
                       std::string& error) {
  final_ = finalPath;
  temp_ = finalPath + ".stubpack-tmp";
  f_ = std::fopen(temp_.c_str(), "wb");
  if (!f_) {
    error = "cannot create " + temp_ + ": " + std::strerror(errno);
    temp_.clear();
    return false;
  }
  // Only a file that starts with the image is a PE file needing the payload-end field. Later disks
  // pass an empty image, which also makes their DataOffset 0.
  pe_ = !image.empty();
  dataOffset_ = uint32_t(image.size());
  return Write(image.data(), image.size(), error) && Write(textBlocks.data(), textBlocks.size(), error);
}

bool DiskWriter::AddRecord(const std::string& record, std::string& error) {
  if (!Write(record.data(), record.size(), error)) return false;
  ++records_;
  return true;
}

bool DiskWriter::Finish(TFileInfoRec hdr, bool noChecksum, std::string& error) {
  hdr.Tag = 1;
  hdr.Magic = kMagic;
  hdr.DataOffset = dataOffset_;
  // records_ counts every AddRecord call, so a file split across disks counts once on each disk
  // holding a piece.
  hdr.FilesCount = records_;
  // Checksum is written as 0 and patched in after the sum is taken over the finished file.
  hdr.Checksum = 0;
  hdr.HeaderLen = kHeaderLen;
  const uint64_t headerStart = written_;
  if (!Write(&hdr, sizeof hdr, error)) return false;
  const uint64_t end = written_;
  // The payload-end field lets a signature appended later leave the header
  // findable; the image's own copy of the field is zero.
  if (pe_) {
    unsigned char field[8];
    PutU32LE(field, uint32_t(end >> 32));
    PutU32LE(field + 4, uint32_t(end));
    // The payload-end field is written before the file is closed, so the checksum below covers it.
    if (std::fseek(f_, long(kPayloadEndHi), SEEK_SET) != 0 || std::fwrite(field, 1, 8, f_) != 8) {
      error = "cannot write " + temp_;
      return false;
    }
  }
  if (std::fclose(f_) != 0) {
    f_ = nullptr;
    error = "cannot write " + temp_ + ": " + std::strerror(errno);
    return false;
  }
  f_ = nullptr;
  // The sum is read from the temp file after fclose, when all buffered data has reached it.
  checksum_ = noChecksum ? kNoChecksum : PayloadChecksum(temp_, kHeaderLen);
  unsigned char cs[4];
  PutU32LE(cs, checksum_);
  std::FILE* f = std::fopen(temp_.c_str(), "r+b");
  bool ok = f != nullptr;
#ifdef _WIN32
  // A 64-bit seek, because headerStart may exceed the range of long.
  ok = ok && _fseeki64(f, (__int64)(headerStart + 16), SEEK_SET) == 0;
#else
  ok = ok && fseeko(f, off_t(headerStart + 16), SEEK_SET) == 0;
#endif
  ok = ok && std::fwrite(cs, 1, 4, f) == 4;
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) {
    error = "cannot write the checksum into " + temp_;
    return false;
  }
  finished_ = true;
  return true;
}

bool DiskWriter::Commit(std::string& error) {
  if (!finished_) {
    error = "internal error: " + final_ + " committed before it was finished";
    return false;
  }
#ifdef _WIN32
  // Removing first lets rename succeed on Windows, where it fails if the target exists.
  std::remove(final_.c_str());  // rename does not replace there
#endif
  if (std::rename(temp_.c_str(), final_.c_str()) != 0) {
    error = "cannot rename " + temp_ + " to " + final_ + ": " + std::strerror(errno);
    return false;
  }
  // Marks the file as committed, so the destructor does not delete the final file.
  committed_ = true;
  return true;
}

// ---------------------------------------------------------------------------

bool BuildSetup(const PackOptions& opt, BuildResult& result, std::string& error) {
  result = BuildResult();
  std::string image;
  if (!ReadWholeFile(opt.stubPath, image, error)) return false;
  std::string problem = StubProblem(image);
  if (!problem.empty()) {
    error = opt.stubPath + ": " + problem;
    return false;
  }
  for (size_t i = 0; i < opt.files.size(); ++i) {
    const PackFile& f = opt.files[i];
    problem = NameProblem(f.name);
    if (!problem.empty()) {
      error = f.source + ": " + problem;
      return false;
    }
    // The two-character set includes '\0', which a plain C string could not carry.
    if (f.params.find_first_of(std::string("|\0", 2)) != std::string::npos) {
      error = "the parameters of " + f.name + " must not contain \"|\"";
      return false;
    }
    for (size_t j = 0; j < i; ++j) {
      // The names are compared with SameText, pair by pair, against every earlier file.
      if (SameText(opt.files[j].name, f.name)) {
        error = "two files would be stored as \"" + f.name + "\" (" + opt.files[j].source + ", " + f.source + ")";
        return false;
      }
    }
  }

  std::string blocks = TextBlock(opt.langBlocks) + TextBlock(opt.agentInfo);
  // The third block is written only for stringBlocks of 3 or more, matching the scanner's count.
  if (opt.stringBlocks >= 3) blocks += TextBlock(opt.webInfo);
  if (opt.diskSize > 0 || opt.cdSpan) return BuildDiskSet(opt, image, blocks, result, error);

  DiskWriter disk;
  if (!disk.Begin(opt.outPath, image, blocks, error)) return false;
  // The image is already in the temp file, so its memory is freed before the contents are read.
  image.clear();
  image.shrink_to_fit();
  std::vector<uint64_t> sizes;
  for (const PackFile& f : opt.files) {
    std::string content;
    if (!ReadWholeFile(f.source, content, error)) return false;
    sizes.push_back(content.size());
    // With a disk size set, a planner would split content here and move on
    // to the next DiskWriter (DataOffset 0, no text blocks) when this one is full.
    std::string rec = EncodeRecord(RecordHeaderText(f, FileDosDateTime(f.source)), content);
    if (!disk.AddRecord(rec, error)) return false;
  }

  // The header is built after the records, because SpaceNeeded needs the sizes that were actually
  // read.
  if (!disk.Finish(SetupHeader(opt, sizes), opt.noChecksum, error)) return false;
  result.size = disk.Written();
  result.checksum = disk.Checksum();
  // If Commit fails, committed_ stays false and the destructor removes the temp file.
  if (!disk.Commit(error)) return false;
  result.files.push_back(opt.outPath);
  return true;
}

}  // namespace stubpack
