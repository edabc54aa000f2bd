// Payload reader: locating the header record, the checksum, the text blocks,
// token descrambling and the TGFileInfo accessors. No system calls beyond stdio.
#include "payload/PackX.h"

#include <cstring>
#include <utility>

#include "util/ZSUB.h"
#include "util/FileIO.h"
#include "util/Utils.h"

using namespace pack;

// ---------------------------------------------------------------------------
// Locating the header

bool IsPEImage(ByteSource& src) {
  char mz[2], pe[2];
  return src.ReadAt(0, mz, 2) && src.ReadAt(kPeOffset, pe, 2) && mz[0] == 'M' && mz[1] == 'Z' &&
         pe[0] == 'P' && pe[1] == 'E';
}

bool IsPEImage(const std::string& bytes) {
  MemSource src(bytes);
  return IsPEImage(src);
}

bool IsPEImageFile(const std::string& path) {
  BinFile f;
  return f.Open(path) && IsPEImage(f);
}

uint64_t PayloadEnd(ByteSource& src) {
  uint32_t hi = 0, lo = 0;
  if (!src.ReadU32At(kPayloadEndHi, hi) || !src.ReadU32At(kPayloadEndLo, lo)) return 0;
  return (uint64_t(hi) << 32) | lo;
}

uint64_t PayloadEnd(const std::string& image) {
  MemSource src(image);
  return PayloadEnd(src);
}

uint64_t PayloadEndOf(const std::string& path) {
  BinFile f;
  return f.Open(path) ? PayloadEnd(f) : 0;
}

bool LocateHeader(ByteSource& src, TFileInfoRec& hdr, uint64_t& start, uint64_t& end) {
  std::memset(&hdr, 0, sizeof hdr);
  start = end = 0;
  bool pe = IsPEImage(src);
  uint64_t size = src.Size();
  uint64_t recEnd = size;
  if (pe) {
    uint64_t pend = PayloadEnd(src);
    if (pend > 0) recEnd = pend;
  }
  uint32_t len = 0;
  bool ok = recEnd >= 4 && recEnd <= size && src.ReadU32At(recEnd - 4, len) && len <= recEnd;
  if (ok) {
    uint32_t n = len < kHeaderLen ? len : kHeaderLen;
    // A record shorter than its own length field cannot be read at all.
    if (n >= 4) ok = src.ReadAt(recEnd - len, &hdr, n - 4);
    if (ok) {
      hdr.HeaderLen = n;
      start = recEnd - len;
      end = recEnd;
    } else {
      std::memset(&hdr, 0, sizeof hdr);
    }
  }
  if (hdr.StringBlocks == 0) hdr.StringBlocks = 2;
  return hdr.Magic == kMagic;
}

bool ReadHeader(ByteSource& src, TFileInfoRec& hdr) {
  uint64_t start, end;
  return LocateHeader(src, hdr, start, end);
}

bool ReadHeader(const std::string& path, TFileInfoRec& hdr) {
  BinFile f;
  if (!f.Open(path)) {
    std::memset(&hdr, 0, sizeof hdr);
    hdr.StringBlocks = 2;
    return false;
  }
  return ReadHeader(f, hdr);
}

// ---------------------------------------------------------------------------
// Checksum

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#error "the checksum's word loads assume a little-endian machine"
#endif

// A little-endian word at p, read in one load on the little-endian targets.
inline uint32_t LoadWord(const unsigned char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Sum of the first n little-endian words of p (n words must be there); four
// running sums let the compiler vectorise the loop. Each word is its own
// 4-byte load: a 16-byte copy to the stack became a string move per 16 bytes
// in the size-optimised build, slower than the read of the file.
uint32_t SumWords(const unsigned char* p, size_t n) {
  uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  size_t i = 0;
  for (; i + 4 <= n; i += 4, p += 16) {
    s0 += LoadWord(p);
    s1 += LoadWord(p + 4);
    s2 += LoadWord(p + 8);
    s3 += LoadWord(p + 12);
  }
  for (; i < n; ++i, p += 4) s0 += GetU32LE(p);
  return s0 + s1 + s2 + s3;
}

}  // namespace

uint32_t PayloadChecksum(ByteSource& src, uint32_t headerLen) {
  const uint64_t size = src.Size();
  if (size > kChecksumMaxFile) return kNoChecksum;
  int64_t s = int64_t(size);
  uint64_t pos = 0;
  bool signedLayout = false;
  if (IsPEImage(src)) {
    uint32_t lo = 0;
    if (src.ReadU32At(kPayloadEndLo, lo) && lo > 0) {
      s = lo;
      signedLayout = true;
    }
  }
  // R counts down the bytes still to be summed; a word is taken while more
  // than 4 bytes remain after it, so the 8 bytes before the header record,
  // the record itself and whatever follows the payload never count.
  int64_t r = s - int64_t(headerLen);
  if (signedLayout) {
    pos = kSignedSkip;
    r -= kSignedSkip;
  }
  // Read in chunks of 16 blocks; the blocks are still summed one by one.
  const size_t kBlock = 4096;
  const size_t kChunk = 16 * kBlock;
  std::string chunk(kChunk, '\0');
  unsigned char* buf = reinterpret_cast<unsigned char*>(&chunk[0]);
  uint32_t sum = 0;
  auto addBlock = [&](const unsigned char* p, size_t len) {
    const size_t words = len / 4;  // a partial word at the end of the file is ignored
    int64_t take = r > 8 ? (r - 5) / 4 : 0;
    if (take > int64_t(words)) take = int64_t(words);
    sum += SumWords(p, size_t(take));
    r -= int64_t(words) * 4;
    if (r > 4) sum += kNoChecksum;
  };
  // Once R is 4 or less nothing more can be added, so the rest of the file
  // (a certificate, for instance) need not be read.
  while (r > 4) {
    const size_t got = src.ReadSome(pos, buf, kChunk);
    pos += got;
    size_t off = 0;
    for (; got - off >= kBlock; off += kBlock) addBlock(buf + off, kBlock);
    if (got < kChunk) {  // end of the file: the last, short (maybe empty) block
      addBlock(buf + off, got - off);
      break;
    }
  }
  return sum;
}

uint32_t PayloadChecksum(const std::string& path, uint32_t headerLen) {
  BinFile f;
  if (!f.Open(path)) return 0;
  return PayloadChecksum(f, headerLen);
}

// ---------------------------------------------------------------------------
// Token descrambling

namespace {

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Every call gives a fresh value, so two failed descramblings in the same
// clock tick do not produce equal texts.
std::string RandomNumberText() {
  static uint64_t state = 0;
  if (state == 0)
    state = ClockMillis() | 1;
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return std::to_string(z % 99999);
}

}  // namespace

bool TryDescramble(const std::string& text, std::string& out) {
  std::string b;
  b.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = HexDigit(uint8_t(uint8_t(text[i]) - 50));
    int lo = HexDigit(uint8_t(uint8_t(text[i + 1]) - 50));
    if (hi < 0 || lo < 0) return false;
    b.push_back(char(hi * 16 + lo));
  }
  const size_t n = b.size();
  if (n <= 4) return false;
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i)
    if (i != n - 2) sum = uint8_t(sum + uint8_t(b[i]));
  if (sum != uint8_t(b[n - 2])) return false;
  const uint8_t key = uint8_t(b[0]) ^ uint8_t(b[n - 1]);
  for (size_t i = 1; i + 1 < n; ++i) b[i] = char(uint8_t(b[i]) ^ key);
  const size_t p = uint8_t(b[1]), q = uint8_t(b[2]);
  // A token whose fill counts reach past its end is damaged, not a short read.
  if (p + q + 4 > n) return false;
  out = b.substr(p + 3, n - p - q - 4);
  return true;
}

std::string Descramble(const std::string& text) {
  std::string out;
  return TryDescramble(text, out) ? out : RandomNumberText();
}

// ---------------------------------------------------------------------------
// Text blocks and TGFileInfo

bool ReadTextBlocks(ByteSource& src, uint64_t offset, uint64_t limit, int count, std::string* blocks) {
  for (int i = 0; i < count; ++i) blocks[i].clear();
  uint64_t pos = offset;
  for (int i = 0; i < count; ++i) {
    uint32_t len = 0;
    bool ok = pos <= limit && limit - pos >= 4 && src.ReadU32At(pos, len);
    pos += 4;
    ok = ok && len <= limit - pos && len <= pack::kMaxTextBlock;
    if (ok) {
      blocks[i].resize(len);
      ok = src.ReadAt(pos, &blocks[i][0], len);
    }
    if (!ok) {
      for (int j = 0; j < count; ++j) blocks[j].clear();
      return false;
    }
    pos += len;
  }
  return true;
}

TGFileInfo::TGFileInfo(ByteSource& src) { Load(src); }

TGFileInfo::TGFileInfo(const std::string& path) {
  BinFile f;
  if (f.Open(path)) Load(f);
}

void TGFileInfo::Load(ByteSource& src) {
  uint64_t start, end;
  if (!LocateHeader(src, header, start, end)) {
    // Bytes without the magic value are no header: they must not make a
    // damaged setup an agent, a web download or a question before its setup
    // run reports the damage.
    header.Flags = header.WebSetup = header.WebConfirm = header.MakeAgent = header.IsAgent = 0;
    return;
  }
  std::string blocks[3];
  int count = header.StringBlocks > 2 ? 3 : 2;
  if (!ReadTextBlocks(src, header.DataOffset, start, count, blocks)) return;
  LangBlocks = std::move(blocks[0]);
  AgentInfo = std::move(blocks[1]);
  WebInfo = std::move(blocks[2]);
}

namespace {

std::string ListItem(const std::string& list, int i) { return SUB::Item(list, i, ""); }

}  // namespace

std::string TGFileInfo::InfoFileUrl() const { return ListItem(AgentInfo, 0); }
std::string TGFileInfo::InfoFileName() const { return ExtractFileName(ListItem(AgentInfo, 1)); }

std::string TGFileInfo::SettingsFileName() const {
  std::string name = InfoFileName();
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  name += ".original";
  return name;
}

std::string TGFileInfo::AgentExeName() const { return ListItem(AgentInfo, 2); }

std::string TGFileInfo::AgentToken(bool descramble) const {
  std::string t = ListItem(AgentInfo, 3);
  return descramble ? Descramble(t) : t;
}

bool TGFileInfo::HiddenSetup() const { return ListItem(AgentInfo, 4) == "1"; }
std::string TGFileInfo::WebUrl() const { return ListItem(WebInfo, 0); }
std::string TGFileInfo::WebFileName() const { return ListItem(WebInfo, 1); }
bool TGFileInfo::WebAlways() const { return ListItem(WebInfo, 2) == "1"; }

std::string TGFileInfo::WebToken(bool descramble) const {
  std::string t = ListItem(WebInfo, 3);
  return descramble ? Descramble(t) : t;
}

std::string TGFileInfo::WebSize() const { return ListItem(WebInfo, 4); }

bool TGFileInfo::SameWebToken(const TGFileInfo& other) const {
  std::string mine, theirs;
  return TryDescramble(WebToken(false), mine) && TryDescramble(other.WebToken(false), theirs) &&
         mine == theirs;
}

uint32_t SpaceForCluster(const TFileInfoRec& hdr, uint32_t clusterSize) {
  uint32_t space = hdr.SpaceNeeded[0];
  for (int i = 1; i <= 8; ++i)
    if ((uint64_t(256) << i) <= clusterSize) space = hdr.SpaceNeeded[i];
  return space;
}
