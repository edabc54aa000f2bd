// Tests of the payload reader: header location in plain and signed layouts,
// the checksum, text blocks, token descrambling and damaged containers.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <random>
#include <type_traits>
#include <string>
#include <vector>

#include "TestDir.h"
#include "../../tools/stubpack/Scramble.h"
#include "payload/PackX.h"
#include "util/FileIO.h"

using namespace pack;

namespace {

// ---------------------------------------------------------------------------
// A small container writer for fixtures, independent of stubpack.

struct Fixture {
  std::string image;                 // empty: a disk file without stub
  std::vector<std::string> blocks = {"|", "|http://|.ini|.exe||0|"};
  std::vector<std::string> records;  // raw records (length field included)
  TFileInfoRec hdr{};
  bool setPayloadEnd = true;         // write the end of the header at 0xF8/0xFC
};

std::string U32(uint32_t v) {
  std::string s(4, '\0');
  PutU32LE(&s[0], v);
  return s;
}

// A fake stub image: "MZ", "PE" at 0x100, filler that is not all zero.
std::string FakeImage(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string img(size, '\0');
  for (size_t i = 0x200; i < size; ++i) img[i] = char(rng());
  for (size_t i = 0x104; i < 0x200; ++i) img[i] = char(rng());
  img[0] = 'M';
  img[1] = 'Z';
  img[0x100] = 'P';
  img[0x101] = 'E';
  return img;
}

std::string Record(const std::string& headerText, const std::string& content, bool compress) {
  std::string raw = headerText + std::string(1, '\0') + content;
  if (!compress) return U32(uint32_t(-int32_t(raw.size()))) + raw;
  uLongf n = compressBound(uLong(raw.size()));
  std::string z(n, '\0');
  compress2(reinterpret_cast<Bytef*>(&z[0]), &n, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
  z.resize(n);
  return U32(uint32_t(z.size())) + z;
}

// Builds the bytes; the checksum is filled in with the reader's own routine
// unless the header already holds one.
std::string Build(Fixture fx, bool fillChecksum = true) {
  std::string out = fx.image;
  for (const std::string& b : fx.blocks) out += U32(uint32_t(b.size())) + b;
  for (const std::string& r : fx.records) out += r;
  TFileInfoRec h = fx.hdr;
  h.Tag = 1;
  if (h.StringBlocks == 0) h.StringBlocks = uint8_t(fx.blocks.size());
  h.DataOffset = uint32_t(fx.image.size());
  h.FilesCount = uint32_t(fx.records.size());
  h.Magic = kMagic;
  h.HeaderLen = kHeaderLen;
  out.append(reinterpret_cast<const char*>(&h), sizeof h);
  if (!fx.image.empty() && fx.setPayloadEnd) {
    PutU32LE(&out[kPayloadEndHi], 0);
    PutU32LE(&out[kPayloadEndLo], uint32_t(out.size()));
  }
  if (fillChecksum) {
    MemSource src(out);
    PutU32LE(&out[out.size() - kHeaderLen + 16], PayloadChecksum(src, kHeaderLen));
  }
  return out;
}

// What a signing tool does: change PE fields inside the first 512 bytes and
// append a certificate table after the payload.
std::string Sign(std::string file) {
  file[0x158] ^= 0x5A;  // PE checksum field
  file[0x199] ^= 0x33;  // certificate directory entry
  file[0x1F0] ^= 0x01;
  std::mt19937 rng(77);
  for (int i = 0; i < 1500; ++i) file.push_back(char(rng()));
  return file;
}

// The checksum as a literal reading of its definition: 4096-byte reads, a
// remaining count decremented per word, 1234 after each block. Slow and
// obvious on purpose; the reader's version is compared against it.
uint32_t ReferenceChecksum(const std::string& f, uint32_t headerLen) {
  if (f.size() > kChecksumMaxFile) return kNoChecksum;
  int64_t s = int64_t(f.size());
  size_t pos = 0;
  bool pe = f.size() >= 0x102 && f[0] == 'M' && f[1] == 'Z' && f[0x100] == 'P' && f[0x101] == 'E';
  if (pe && GetU32LE(&f[kPayloadEndLo]) > 0) {
    s = GetU32LE(&f[kPayloadEndLo]);
    pos = 512;
  }
  int64_t r = s - headerLen - int64_t(pos);
  uint32_t sum = 0;
  for (;;) {
    size_t n = pos < f.size() ? std::min<size_t>(4096, f.size() - pos) : 0;
    for (size_t i = 0; i + 4 <= n; i += 4) {
      r -= 4;
      if (r > 4) sum += GetU32LE(&f[pos + i]);
    }
    pos += n;
    if (r > 4) sum += 1234;
    if (n < 4096) break;
  }
  return sum;
}


Fixture TypicalSetup() {
  Fixture fx;
  fx.image = FakeImage(6000, 1);
  fx.blocks = {"|GERMAN|s0=Hallo|", "|http://example.test/upd|Prod.beta.info|Prod.exe|tok|1|"};
  std::mt19937 rng(5);
  std::string big(20000, '\0');
  for (char& c : big) c = char(rng() % 7);
  fx.records = {Record("|Engine.exe*/x /y|1234567|", big, true), Record("|data.bin|0|", "abc", false)};
  fx.hdr.SpaceNeeded[0] = 20003;
  return fx;
}

TFileInfoRec HeaderOf(const std::string& bytes, uint64_t* start = nullptr) {
  MemSource src(bytes);
  TFileInfoRec h;
  uint64_t s, e;
  LocateHeader(src, h, s, e);
  if (start) *start = s;
  return h;
}

}  // namespace

// ---------------------------------------------------------------------------

TEST(PackXHeader, RecordFieldsSitAtTheirOffsets) {
  std::string raw(74, '\0');
  raw[0] = 1;
  raw[1] = 3;
  PutU32LE(&raw[4], 0x37200);
  PutU32LE(&raw[8], 5);
  PutU32LE(&raw[12], kMagic);
  PutU32LE(&raw[16], 4242);
  for (int i = 0; i < 9; ++i) PutU32LE(&raw[28 + 4 * i], 100 + i);
  raw[65] = 0x1F;
  raw[66] = 2;
  raw[67] = 3;
  raw[68] = 4;
  raw[69] = 5;
  PutU32LE(&raw[70], 74);
  TFileInfoRec h = HeaderOf(raw);
  EXPECT_EQ(+h.StringBlocks, 3);
  EXPECT_EQ(+h.DataOffset, 0x37200u);
  EXPECT_EQ(+h.FilesCount, 5u);
  EXPECT_EQ(+h.Magic, kMagic);
  EXPECT_EQ(+h.Checksum, 4242u);
  EXPECT_EQ(+h.SpaceNeeded[0], 100u);
  EXPECT_EQ(+h.SpaceNeeded[8], 108u);
  EXPECT_EQ(+h.Flags, 0x1F);
  EXPECT_EQ(+h.WebSetup, 2);
  EXPECT_EQ(+h.WebConfirm, 3);
  EXPECT_EQ(+h.MakeAgent, 4);
  EXPECT_EQ(+h.IsAgent, 5);
  EXPECT_EQ(+h.HeaderLen, 74u);
}

TEST(PackXHeader, FoundAtEndOfPlainFileAndThroughPayloadEndWhenSigned) {
  Fixture fx = TypicalSetup();
  fx.setPayloadEnd = false;
  std::string plain = Build(fx);
  uint64_t start = 0;
  TFileInfoRec h = HeaderOf(plain, &start);
  EXPECT_EQ(+h.Magic, kMagic);
  EXPECT_EQ(start, plain.size() - 74);
  EXPECT_EQ(+h.FilesCount, 2u);

  // A certificate after a payload without the payload-end field hides the header.
  std::string hidden = Sign(plain);
  PutU32LE(&hidden[kPayloadEndLo], 0);
  EXPECT_NE(+HeaderOf(hidden).Magic, kMagic);

  fx.setPayloadEnd = true;
  std::string signedFile = Sign(Build(fx));
  h = HeaderOf(signedFile, &start);
  EXPECT_EQ(+h.Magic, kMagic);
  EXPECT_EQ(start, signedFile.size() - 1500 - 74);
  EXPECT_EQ(+h.FilesCount, 2u);

  // The high half of the field counts: the same low half with a high half
  // set points far past the file.
  std::string far = signedFile;
  PutU32LE(&far[kPayloadEndHi], 1);
  EXPECT_NE(+HeaderOf(far).Magic, kMagic);
}

TEST(PackXHeader, LengthFieldRules) {
  // 100 bytes valued 1..100, then the length field: the record starts at
  // 104 - len. Longer records are read for their first 70 bytes, shorter
  // ones only as far as they go; HeaderLen becomes min(len, 74).
  std::string body(100, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = char(i + 1);
  const struct {
    uint32_t len, headerLen;
    uint8_t tag, stringBlocks;
    uint32_t magic, space0;
  } cases[] = {
      {74, 74, 31, 32, GetU32LE(&body[42]), GetU32LE(&body[58])},
      {90, 74, 15, 16, GetU32LE(&body[26]), GetU32LE(&body[42])},
      {20, 20, 85, 86, GetU32LE(&body[96]), 0},  // 16 bytes read, the rest zero
      {4, 4, 0, 2, 0, 0},                         // nothing read; StringBlocks 0 becomes 2
      {3, 3, 0, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.len);
    TFileInfoRec h = HeaderOf(body + U32(c.len));
    EXPECT_EQ(+h.HeaderLen, c.headerLen);
    EXPECT_EQ(+h.Tag, c.tag);
    EXPECT_EQ(+h.StringBlocks, c.stringBlocks);
    EXPECT_EQ(+h.Magic, c.magic);
    EXPECT_EQ(+h.SpaceNeeded[0], c.space0);
  }
}

TEST(PackXHeader, DamagedLengthsGiveZeroedHeader) {
  Fixture fx = TypicalSetup();
  std::string good = Build(fx);
  const size_t lenAt = good.size() - 4;
  const struct {
    const char* what;
    uint32_t len;
  } cases[] = {{"zero", 0}, {"negative", 0x80000000u}, {"huge", 0xFFFFFFFFu}, {"past start", uint32_t(good.size() + 1)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    PutU32LE(&bad[lenAt], c.len);
    MemSource bytes(bad);
    TGFileInfo info(bytes);
    EXPECT_FALSE(info.HasMagic());
    EXPECT_TRUE(info.LangBlocks.empty() && info.AgentInfo.empty() && info.WebInfo.empty());
    EXPECT_EQ(+info.header.StringBlocks, 2);
    MemSource src(bad);
    (void)PayloadChecksum(src, c.len > 74 ? 74 : c.len);
  }
  // Payload end past the end of the file, and in the middle of the image.
  for (uint32_t pend : {uint32_t(good.size() + 10), 3u, 0x150u}) {
    std::string bad = good;
    PutU32LE(&bad[kPayloadEndLo], pend);
    MemSource src(bad);
    TFileInfoRec h;
    EXPECT_FALSE(ReadHeader(src, h)) << pend;
    (void)PayloadChecksum(src, 74);
  }
}

TEST(PackXHeader, ShiftedPayloadEndChoosesNoRoleOrFlags) {
  // A payload-end field off by a few bytes reads a header at the wrong place:
  // its role and flag bytes are then whatever lies there (one byte off, the
  // record length 74 lands on IsAgent).
  Fixture fx = TypicalSetup();
  // Large enough that the misread length still points inside the file.
  fx.records.push_back(Record("|filler.bin|0|", std::string(40000, '\x5a'), false));
  fx.hdr.Flags = pack::kFlagAskTemp | pack::kFlagMultiDisk;
  fx.hdr.WebSetup = fx.hdr.WebConfirm = fx.hdr.MakeAgent = fx.hdr.IsAgent = 1;
  std::string good = Build(fx);
  {
    MemSource src(good);
    TGFileInfo info(src);
    ASSERT_TRUE(info.HasMagic());
    ASSERT_TRUE(info.IsAgent() && info.WebSetup() && info.MultiDisk());
  }
  for (int shift : {-4, -1, 1, 3}) {
    SCOPED_TRACE(shift);
    std::string bad = good;
    PutU32LE(&bad[kPayloadEndLo], uint32_t(int64_t(good.size()) + shift));
    bad += std::string(8, char(74));  // room for a shift past the end
    MemSource src(bad);
    TGFileInfo info(src);
    EXPECT_FALSE(info.HasMagic());
    EXPECT_FALSE(info.IsAgent() || info.WebSetup() || info.WebConfirm() || info.MakeAgent());
    EXPECT_EQ(+info.header.Flags, 0);
  }
}

TEST(PackXHeader, TruncatedAtEveryOffsetNeverCrashes) {
  Fixture fx = TypicalSetup();
  fx.records = {Record("|a.txt|1|", std::string(300, 'a'), true), Record("|b|2|", "bb", false)};
  std::string good = Build(fx);
  for (size_t n = 0; n <= good.size(); ++n) {
    std::string cut = good.substr(0, n);
    MemSource src(cut);
    TGFileInfo info(src);
    if (n == good.size()) {
      EXPECT_TRUE(info.HasMagic());
      EXPECT_EQ(info.AgentInfo, fx.blocks[1]);
    } else if (info.HasMagic()) {
      ADD_FAILURE() << "a header found in the first " << n << " bytes";
    }
    (void)PayloadChecksum(src, 74);
  }
}

TEST(PackXHeader, PathFormsAndMissingFile) {
  TestDir dir;
  Fixture fx = TypicalSetup();
  std::string bytes = Build(fx);
  std::string path = dir.Write("setup.exe", bytes);
  TFileInfoRec h;
  EXPECT_TRUE(ReadHeader(path, h));
  EXPECT_EQ(+h.FilesCount, 2u);
  EXPECT_TRUE(IsPEImageFile(path));
  EXPECT_EQ(PayloadEndOf(path), bytes.size());
  EXPECT_EQ(PayloadEnd(bytes), bytes.size());
  EXPECT_EQ(PayloadChecksum(path, 74), +h.Checksum);

  std::string missing = dir.Path("none.exe");
  EXPECT_FALSE(ReadHeader(missing, h));
  EXPECT_EQ(+h.Magic, 0u);
  EXPECT_FALSE(IsPEImageFile(missing));
  EXPECT_EQ(PayloadEndOf(missing), 0u);
  EXPECT_EQ(PayloadChecksum(missing, 74), 0u);
  TGFileInfo none(missing);
  EXPECT_FALSE(none.HasMagic());
  EXPECT_TRUE(none.AgentInfo.empty());
}

TEST(PackXHeader, PEImageNeedsBothMarks) {
  std::string img = FakeImage(0x200, 3);
  EXPECT_TRUE(IsPEImage(img));
  std::string noMz = img;
  noMz[1] = 'X';
  EXPECT_FALSE(IsPEImage(noMz));
  std::string peElsewhere = img;
  peElsewhere[0x100] = 0;
  peElsewhere[0x80] = 'P';
  peElsewhere[0x81] = 'E';
  EXPECT_FALSE(IsPEImage(peElsewhere));
  EXPECT_FALSE(IsPEImage(img.substr(0, 0x101)));
}

// ---------------------------------------------------------------------------

TEST(PackXChecksum, HandComputedSums) {
  // Words 1, 2, 3, 4 and no header: a word counts while more than 4 bytes
  // remain after it, so only 1 and 2 do.
  std::string w;
  for (uint32_t v : {1u, 2u, 3u, 4u}) w += U32(v);
  MemSource a(w);
  EXPECT_EQ(PayloadChecksum(a, 0), 3u);

  // One full block of 1s with a 74-byte header: (4096-74-4)/4 words, and no
  // 1234 because nothing remains after the block.
  std::string ones;
  for (int i = 0; i < 1024; ++i) ones += U32(1);
  MemSource b(ones);
  EXPECT_EQ(PayloadChecksum(b, 74), 1004u);

  // Two blocks: the first counts fully and earns 1234.
  std::string two = ones + ones;
  MemSource c(two);
  EXPECT_EQ(PayloadChecksum(c, 74), 1024u + 1234u + 1004u);

  // Trailing bytes that do not fill a word are ignored.
  std::string odd = w + "xyz";
  MemSource d(odd);
  EXPECT_EQ(PayloadChecksum(d, 0), 1u + 2u + 3u);
}

TEST(PackXChecksum, MatchesLiteralDefinitionAcrossSizesAndLayouts) {
  std::mt19937 rng(11);
  const size_t sizes[] = {0,    3,    4,    8,    9,    12,   513,  4095, 4096, 4097, 4100, 8191,
                          8192, 8193, 8196, 12288, 20001, 65535, 65536, 65537, 70000, 139264, 139265};
  for (size_t size : sizes) {
    std::string f(size, '\0');
    for (char& ch : f) ch = char(rng());
    for (uint32_t h : {0u, 3u, 74u}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, header " + std::to_string(h));
      MemSource plain(f);
      EXPECT_EQ(PayloadChecksum(plain, h), ReferenceChecksum(f, h));
      if (size >= 0x200) {
        std::string pe = f;
        pe[0] = 'M';
        pe[1] = 'Z';
        pe[0x100] = 'P';
        pe[0x101] = 'E';
        // Payload end inside the file, at its end, and past it.
        for (uint64_t pend : {uint64_t(0), uint64_t(size / 2 + 600), uint64_t(size), uint64_t(size + 9000)}) {
          PutU32LE(&pe[kPayloadEndLo], uint32_t(pend));
          MemSource src(pe);
          EXPECT_EQ(PayloadChecksum(src, h), ReferenceChecksum(pe, h)) << "payload end " << pend;
        }
      }
    }
  }
}

TEST(PackXChecksum, SigningKeepsChecksumPlainLayoutCoversFirst512) {
  Fixture fx = TypicalSetup();
  std::string signedLayout = Build(fx);
  const uint32_t stored = HeaderOf(signedLayout).Checksum;
  MemSource s1(signedLayout);
  EXPECT_EQ(PayloadChecksum(s1, 74), stored);
  EXPECT_EQ(stored, ReferenceChecksum(signedLayout, 74));

  std::string afterSigning = Sign(signedLayout);
  MemSource s2(afterSigning);
  EXPECT_EQ(PayloadChecksum(s2, 74), stored);

  // A changed byte in the payload is still caught.
  std::string damaged = afterSigning;
  damaged[7000] ^= 0x10;
  MemSource s3(damaged);
  EXPECT_NE(PayloadChecksum(s3, 74), stored);

  // Without the payload-end field the first 512 bytes count too.
  fx.setPayloadEnd = false;
  std::string plain = Build(fx);
  const uint32_t plainSum = HeaderOf(plain).Checksum;
  EXPECT_NE(plainSum, stored);
  std::string touched = plain;
  touched[0x1F0] ^= 0x01;
  MemSource s4(touched);
  EXPECT_NE(PayloadChecksum(s4, 74), plainSum);
  MemSource s5(plain);
  EXPECT_EQ(PayloadChecksum(s5, 74), ReferenceChecksum(plain, 74));
}

TEST(PackXChecksum, HeaderAndTheEightBytesBeforeItDoNotCount) {
  Fixture fx = TypicalSetup();
  std::string f = Build(fx);
  const uint32_t sum = HeaderOf(f).Checksum;
  // A word counts when it starts more than 8 bytes before the record, so no
  // byte within 79 bytes of the end can reach the sum, and the byte 83 bytes
  // from the end always does, whatever the word alignment.
  for (size_t back = 1; back <= 79; ++back) {
    std::string g = f;
    g[g.size() - back] ^= 0x40;
    MemSource src(g);
    EXPECT_EQ(PayloadChecksum(src, 74), sum) << back;
  }
  std::string g = f;
  g[g.size() - 83] ^= 0x40;
  MemSource src(g);
  EXPECT_NE(PayloadChecksum(src, 74), sum);
}

TEST(PackXChecksum, FilesOverFiftyMiBAreNotSummed) {
  TestDir dir;
  std::string small = dir.Write("small.bin", "xxxxxxxxxxxxxxxx");
  EXPECT_EQ(PayloadChecksum(small, 0), GetU32LE("xxxx") * 2);
  std::string big = dir.Write("big.bin", "");
  ASSERT_EQ(truncate(big.c_str(), off_t(kChecksumMaxFile) + 1), 0);
  EXPECT_EQ(PayloadChecksum(big, 74), kNoChecksum);
  // Exactly 50 MiB of zeros is summed: only the 1234s of its 12800 blocks
  // (all but the last, after which nothing remains).
  ASSERT_EQ(truncate(big.c_str(), off_t(kChecksumMaxFile)), 0);
  EXPECT_EQ(PayloadChecksum(big, 74), uint32_t(1234u * 12799u));
}

TEST(PackXChecksum, AcceptanceRule) {
  EXPECT_TRUE(ChecksumAccepted(5, 5));
  EXPECT_FALSE(ChecksumAccepted(5, 6));
  EXPECT_TRUE(ChecksumAccepted(5, kNoChecksum));
  EXPECT_TRUE(ChecksumAccepted(kNoChecksum, 6));
}

// ---------------------------------------------------------------------------

namespace {

bool IsRandomNumberText(const std::string& s) {
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  return std::stoi(s) <= 99998;
}

}  // namespace

TEST(PackXDescramble, RoundTripsScrambledTokens) {
  std::mt19937 rng(2024);
  std::vector<std::string> tokens = {"", "a", "Secret", "with blanks and | bars", std::string(255, 'z'),
                                     std::string(1000, 'Q')};
  std::string binary;
  for (int i = 0; i < 256; ++i) binary.push_back(char(i));
  tokens.push_back(binary);
  for (const std::string& t : tokens) {
    for (int round = 0; round < 40; ++round) {
      std::string text = ScrambleToken(t, rng);
      for (char c : text) ASSERT_TRUE((c >= 'b' && c <= 'k') || (c >= 's' && c <= 'x')) << text;
      std::string out;
      ASSERT_TRUE(TryDescramble(text, out)) << text;
      EXPECT_EQ(out, t);
      EXPECT_EQ(Descramble(text), t);
    }
  }
}

TEST(PackXDescramble, HandBuiltToken) {
  // Bytes 10 04 04 99 44 47 51 15: key 10^15 = 05, P = Q = 1, one fill byte,
  // "AB" XOR 05, check byte 51 (sum of the others), each hex digit + 50.
  EXPECT_EQ(Descramble("cbbfbfkkfffigccg"), "AB");
  std::string out = "unchanged";
  EXPECT_FALSE(TryDescramble("cbbfbfkkfffigccc", out));  // wrong last byte
  EXPECT_EQ(out, "unchanged");
}

TEST(PackXDescramble, ShortOrDamagedTextsGiveRandomNumbers) {
  std::mt19937 rng(9);
  std::string good = ScrambleToken("token", rng);
  std::vector<std::string> bad = {"", "b", "bcdefghij", "cbbfbfkk", good.substr(0, good.size() - 2)};
  // Any single changed character breaks the check byte.
  for (size_t i = 0; i < good.size(); ++i) {
    std::string g = good;
    g[i] = g[i] == 'b' ? 'c' : 'b';
    bad.push_back(g);
  }
  bad.push_back("ABCDEFGHIJKL");  // not hex after the shift
  std::string results;
  for (const std::string& t : bad) {
    std::string out;
    EXPECT_FALSE(TryDescramble(t, out)) << t;
    std::string r = Descramble(t);
    EXPECT_TRUE(IsRandomNumberText(r)) << t << " -> " << r;
    results += r + ",";
  }
  // Failed descramblings do not repeat one value.
  std::string first = Descramble("");
  bool varied = false;
  for (int i = 0; i < 20 && !varied; ++i) varied = Descramble("") != first;
  EXPECT_TRUE(varied);
}

TEST(PackXDescramble, FillCountsPastTheEndAreRefused) {
  // P = 200 in a 6-byte token with a correct check byte.
  unsigned char b[6] = {0x00, 200, 1, 0, 0, 0x00};
  b[4] = uint8_t(b[0] + b[1] + b[2] + b[3] + b[5]);
  std::string text;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : b) {
    text.push_back(char(kHex[c >> 4] + 50));
    text.push_back(char(kHex[c & 15] + 50));
  }
  std::string out;
  EXPECT_FALSE(TryDescramble(text, out));
  EXPECT_TRUE(IsRandomNumberText(Descramble(text)));
}

// ---------------------------------------------------------------------------

TEST(PackXFileInfo, TextBlocksAndAccessors) {
  std::mt19937 rng(4);
  Fixture fx = TypicalSetup();
  fx.blocks = {"|GERMAN|s0=Hallo|",
               "|http://u.test/x|sub\\Ridi.beta.info|Ridi.exe|" + ScrambleToken("agentTok", rng) + "|1|",
               "|http://w.test/dl|Full.exe|1|" + ScrambleToken("webTok", rng) + "|123456|"};
  fx.hdr.StringBlocks = 3;
  fx.hdr.Flags = kFlagAskTemp | kFlagRunLog;
  std::string bytes = Build(fx);
  MemSource src(bytes);
  TGFileInfo info(src);
  ASSERT_TRUE(info.HasMagic());
  EXPECT_EQ(info.LangBlocks, fx.blocks[0]);
  EXPECT_EQ(info.InfoFileUrl(), "http://u.test/x");
  EXPECT_EQ(info.InfoFileName(), "Ridi.beta.info");
  EXPECT_EQ(info.SettingsFileName(), "Ridi.original");
  EXPECT_EQ(info.AgentExeName(), "Ridi.exe");
  EXPECT_EQ(info.AgentToken(true), "agentTok");
  EXPECT_NE(info.AgentToken(false), "agentTok");
  EXPECT_TRUE(info.HiddenSetup());
  EXPECT_EQ(info.WebUrl(), "http://w.test/dl");
  EXPECT_EQ(info.WebFileName(), "Full.exe");
  EXPECT_TRUE(info.WebAlways());
  EXPECT_EQ(info.WebToken(true), "webTok");
  EXPECT_EQ(info.WebSize(), "123456");
  EXPECT_TRUE(info.AskTemp());
  EXPECT_TRUE(info.RunLog());
  EXPECT_FALSE(info.MultiDisk());

  // Two blocks: WebInfo stays empty even though a third block's bytes follow.
  fx.hdr.StringBlocks = 2;
  std::string two = Build(fx);
  MemSource src2(two);
  TGFileInfo info2(src2);
  EXPECT_EQ(info2.AgentExeName(), "Ridi.exe");
  EXPECT_TRUE(info2.WebInfo.empty());
  EXPECT_EQ(info2.WebUrl(), "");
}

TEST(PackXFileInfo, SettingsFileNameTable) {
  const struct {
    const char* item1;
    const char* name;
  } cases[] = {{"Ridi.beta.info", "Ridi.original"},
               {"Ridi", "Ridi.original"},
               {"C:\\prog\\upd\\Prod.ini", "Prod.original"},
               {".ini", ".original"},
               {"", ".original"}};
  for (const auto& c : cases) {
    Fixture fx = TypicalSetup();
    fx.blocks[1] = std::string("|http://|") + c.item1 + "|a.exe||0|";
    std::string bytes = Build(fx);
    MemSource src(bytes);
    EXPECT_EQ(TGFileInfo(src).SettingsFileName(), c.name) << c.item1;
  }
}

TEST(PackXFileInfo, DamagedTextBlocksGiveEmptyBlocks) {
  Fixture fx = TypicalSetup();
  std::string good = Build(fx);
  const size_t firstLen = fx.image.size();
  const size_t secondLen = firstLen + 4 + fx.blocks[0].size();
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {{"first length beyond the file", firstLen, 0xFFFFFF00u},
               {"first length into the header", firstLen, uint32_t(good.size() - firstLen - 4 - 10)},
               {"second length beyond the file", secondLen, 0x7FFFFFFFu},
               {"second length into the header", secondLen, uint32_t(good.size() - secondLen - 4 - 30)},
               {"second length negative", secondLen, 0x80000000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    PutU32LE(&bad[c.at], c.value);
    MemSource src(bad);
    TGFileInfo info(src);
    EXPECT_TRUE(info.HasMagic());
    EXPECT_TRUE(info.LangBlocks.empty());
    EXPECT_TRUE(info.AgentInfo.empty());
    EXPECT_EQ(info.AgentExeName(), "");
  }
  // DataOffset past the header.
  std::string bad = good;
  PutU32LE(&bad[bad.size() - 74 + 4], uint32_t(bad.size()));
  MemSource src(bad);
  EXPECT_TRUE(TGFileInfo(src).AgentInfo.empty());
  // Without the magic value nothing is read even when the blocks are fine.
  std::string noMagic = good;
  PutU32LE(&noMagic[noMagic.size() - 74 + 12], 0x12345678);
  MemSource src2(noMagic);
  TGFileInfo info(src2);
  EXPECT_FALSE(info.HasMagic());
  EXPECT_TRUE(info.AgentInfo.empty());
  EXPECT_EQ(+info.header.FilesCount, 2u);  // the other fields hold what was read
}

// A source of many bytes that are not stored: zeros everywhere, counting what
// was asked for, so that a read sized by a hostile length shows up.
class VastSource : public ByteSource {
 public:
  explicit VastSource(std::string head) : head_(std::move(head)) {}
  uint64_t Size() override { return uint64_t(1) << 33; }
  size_t ReadSome(uint64_t offset, void* buf, size_t n) override {
    bytesRead += n;
    std::memset(buf, 0, n);
    if (offset < head_.size()) std::memcpy(buf, head_.data() + offset, std::min<uint64_t>(n, head_.size() - offset));
    return n;
  }
  uint64_t bytesRead = 0;

 private:
  std::string head_;
};

TEST(PackXFileInfo, TextBlocksAnnouncingMoreThanAFewMiBAreDamage) {
  // Text blocks are read before the checksum is tested: a length the file
  // could hold is still refused when no setup writes blocks that large.
  const uint32_t lengths[] = {pack::kMaxTextBlock + 1, 100u << 20, 0x7FFFFFFFu};
  for (uint32_t len : lengths) {
    SCOPED_TRACE(len);
    std::string head(8, '\0');
    PutU32LE(&head[0], len);
    VastSource src(head);
    std::string blocks[2];
    EXPECT_FALSE(ReadTextBlocks(src, 0, uint64_t(1) << 32, 2, blocks));
    EXPECT_TRUE(blocks[0].empty());
    EXPECT_LT(src.bytesRead, 1u << 20);
  }
  // The largest block a setup may carry is still read.
  std::string head(8, '\0');
  PutU32LE(&head[0], pack::kMaxTextBlock);
  VastSource src(head);
  std::string blocks[2];
  EXPECT_TRUE(ReadTextBlocks(src, 0, uint64_t(1) << 32, 2, blocks));
  EXPECT_EQ(blocks[0].size(), pack::kMaxTextBlock);
}

// The reader keeps a reference to the caller's bytes: a temporary would be
// gone before the first read, so building one from a temporary cannot compile.
static_assert(!std::is_constructible<MemSource, std::string&&>::value, "MemSource over a temporary");
static_assert(std::is_constructible<MemSource, const std::string&>::value, "MemSource over held bytes");

TEST(PackXFileInfo, SameWebTokenNeedsTwoValidEqualTokens) {
  std::mt19937 rng(8);
  auto make = [&](const std::string& tokenText) {
    Fixture fx = TypicalSetup();
    fx.blocks.push_back("|http://|a.exe|0|" + tokenText + "|0|");
    fx.hdr.StringBlocks = 3;
    return Build(fx);
  };
  std::string a = make(ScrambleToken("T1", rng)), b = make(ScrambleToken("T1", rng)),
              c = make(ScrambleToken("T2", rng)), broken1 = make("bbbb"), broken2 = make("");
  std::string e1 = make(ScrambleToken("", rng)), e2 = make(ScrambleToken("", rng));
  auto info = [](const std::string& bytes) {
    MemSource src(bytes);
    return TGFileInfo(src);
  };
  EXPECT_NE(info(a).WebToken(false), info(b).WebToken(false));  // different scrambles...
  EXPECT_TRUE(info(a).SameWebToken(info(b)));                   // ...of one token
  EXPECT_FALSE(info(a).SameWebToken(info(c)));
  EXPECT_TRUE(info(e1).SameWebToken(info(e2)));
  EXPECT_FALSE(info(a).SameWebToken(info(broken1)));
  EXPECT_FALSE(info(broken1).SameWebToken(info(broken2)));
  EXPECT_FALSE(info(broken1).SameWebToken(info(broken1)));
}

TEST(PackXSpace, ClusterTable) {
  TFileInfoRec h{};
  for (int i = 0; i < 9; ++i) h.SpaceNeeded[i] = 1000u * i + 7;
  const struct {
    uint32_t cluster;
    int entry;
  } cases[] = {{0, 0},     {256, 0},   {511, 0},    {512, 1},    {1000, 1},   {2048, 3},  {3000, 3},
               {4096, 4},  {8192, 5},  {32768, 7},  {65536, 8},  {131072, 8}, {0xFFFFFFFFu, 8}};
  for (const auto& c : cases) EXPECT_EQ(SpaceForCluster(h, c.cluster), +h.SpaceNeeded[c.entry]) << c.cluster;
}
