// Tests of the stubpack builder and scanner under the sanitizers: what the
// builder writes is what the reader finds, and damaged files are named, not crashed on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// The builder and scanner are tool sources outside the core library; they
// are compiled into the test binary here so they run under the sanitizers.
#include "StubImage.h"
#include "TestDir.h"
#include "../../tools/stubpack/PackScan.cpp"
#include "../../tools/stubpack/PackWriter.cpp"
#include "../../tools/stubpack/Scramble.h"
#include "launcher/UnPackCore.h"

using namespace stubpack;
using namespace pack;

namespace {

// A setup with a compressible main program, random bytes and an empty file.
struct Built {
  // Holds the stub, the three inputs and the built setup.exe that BuildTypical writes.
  TestDir dir;
  // Kept after the build so tests can copy it, change one field and build again.
  PackOptions opt;
  // The built setup.exe as read back from disk; offsets in the scan tests are taken from it.
  std::string bytes;
};

// The fixed seeds make the noise and the scrambled tokens the same on every run, so sizes and
// offsets stay repeatable. An ASSERT that fails here returns from this helper only, and the
// calling test goes on with a half-filled Built.
void BuildTypical(Built& b, bool noChecksum = false) {
  std::mt19937 rng(12);
  // Random bytes are expected to be stored raw: the first test checks that record 1 has a negative
  // length.
  std::string noise(3000, '\0');
  for (char& c : noise) c = char(rng());
  std::string engine;
  // Text repeating "engine 0" to "engine 16" compresses well, so record 0 gets a positive,
  // compressed length.
  for (int i = 0; i < 2000; ++i) engine += "engine " + std::to_string(i % 17);
  b.opt.stubPath = b.dir.Write("stub.exe", StubImage());
  b.opt.outPath = b.dir.Path("setup.exe");
  // Each entry is source path, stored name, parameters and a flag; the third file is empty, so its
  // record has content size 0.
  b.opt.files = {{b.dir.Write("Engine.exe", engine), "Engine.exe", "/S", true},
                 {b.dir.Write("noise.bin", noise), "noise.bin", "", false},
                 {b.dir.Write("empty.txt", ""), "empty.txt", "", false}};
  std::mt19937 trng(1);
  // Each token is scrambled here, and the reader must give back the plain "agentTok" and "webTok";
  // the last item of the web list comes back as WebSize "77".
  b.opt.agentInfo = JoinList({"http://u.test", "Prod.info", "Prod.exe", ScrambleToken("agentTok", trng), "1"});
  b.opt.webInfo = JoinList({"http://w.test", "Full.exe", "0", ScrambleToken("webTok", trng), "77"});
  // Three text blocks, which FirstRecord relies on to skip the third one.
  b.opt.stringBlocks = 3;
  b.opt.flags = kFlagAskTemp;
  b.opt.noChecksum = noChecksum;
  BuildResult r;
  std::string error;
  // A refused build returns false with the reason in error.
  ASSERT_TRUE(BuildSetup(b.opt, r, error)) << error;
  b.bytes = b.dir.Read("setup.exe");
  // The size the builder reports must match the file it wrote.
  ASSERT_EQ(r.size, b.bytes.size());
}

// Finds where the first file record starts: from DataOffset, each text block is a 4-byte
// little-endian length and then that many bytes. A block holding "|" takes 4 + 1 = 5 bytes. Only
// call this on an unchanged build, because the lengths are read without bounds checks.
size_t FirstRecord(const std::string& bytes) {
  MemSource src(bytes);
  TFileInfoRec h;
  ReadHeader(src, h);
  size_t pos = h.DataOffset;
  for (int i = 0; i < (h.StringBlocks > 2 ? 3 : 2); ++i) pos += 4 + GetU32LE(&bytes[pos]);
  return pos;
}

// Writes the bytes under one fixed name, replacing the last scan's file, and scans it. The EXPECT
// only checks that the scan ran; damage shows up in s.problems.
ScanResult ScanBytes(TestDir& dir, const std::string& bytes, const std::string& name = "scan.exe") {
  ScanResult s;
  EXPECT_TRUE(ScanContainer(dir.Write(name, bytes), s));
  return s;
}

// Matches by substring, so an empty part matches any problem at all.
bool HasProblem(const ScanResult& s, const std::string& part) {
  for (const std::string& p : s.problems)
    if (p.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(StubpackBuild, ReaderFindsWhatTheBuilderWrote) {
  Built b;
  BuildTypical(b);
  MemSource src(b.bytes);
  TGFileInfo info(src);
  ASSERT_TRUE(info.HasMagic());
  // The stub image is 4096 bytes long, so the payload starts right after it.
  EXPECT_EQ(+info.header.DataOffset, 4096u);
  EXPECT_EQ(+info.header.FilesCount, 3u);
  // The payload header takes the last 74 bytes of the file.
  EXPECT_EQ(+info.header.HeaderLen, 74u);
  EXPECT_EQ(PayloadEnd(b.bytes), b.bytes.size());
  EXPECT_EQ(PayloadChecksum(src, 74), +info.header.Checksum);
  // kNoChecksum is the value a noChecksum build stores, so a normal build must never end up with
  // it by chance.
  EXPECT_NE(+info.header.Checksum, kNoChecksum);
  EXPECT_TRUE(info.AskTemp());
  // An empty language list joins to "|".
  EXPECT_EQ(info.LangBlocks, "|");
  EXPECT_EQ(info.AgentToken(true), "agentTok");
  EXPECT_EQ(info.WebToken(true), "webTok");
  EXPECT_TRUE(info.HiddenSetup());
  EXPECT_EQ(info.WebSize(), "77");
  // The image is the stub but for the payload-end field.
  std::string stub = StubImage();
  // Only the eight bytes from 0xF8 to 0xFF may differ from the stub.
  EXPECT_EQ(b.bytes.substr(0, 0xF8), stub.substr(0, 0xF8));
  EXPECT_EQ(b.bytes.substr(0x100, 4096 - 0x100), stub.substr(0x100));

  ScanResult s = ScanBytes(b.dir, b.bytes);
  // gtest evaluates the streamed message only when the check fails, so front() is never called on
  // an empty list.
  EXPECT_TRUE(s.problems.empty()) << s.problems.front();
  ASSERT_EQ(s.records.size(), 3u);
  EXPECT_EQ(s.records[0].headerText.substr(0, 15), "|Engine.exe*/S|");
  // A positive length marks a zlib record, a negative one a record stored raw.
  EXPECT_GT(s.records[0].length, 0);
  EXPECT_LT(s.records[1].length, 0);
  EXPECT_EQ(s.records[1].contentSize, 3000u);
  EXPECT_EQ(s.records[2].contentSize, 0u);
}

TEST(StubpackBuild, SignedCopyStillVerifies) {
  Built b;
  BuildTypical(b);
  std::string signedFile = b.bytes;
  // Changing bytes inside the stub image and appending trailing data must not disturb the checksum
  // or where the header is found.
  signedFile[0x158] ^= 0x11;
  signedFile[0x198] ^= 0x22;
  signedFile += std::string(1200, '\x5A');
  ScanResult s = ScanBytes(b.dir, signedFile);
  EXPECT_TRUE(s.problems.empty()) << s.problems.front();
  EXPECT_EQ(s.computedChecksum, +s.hdr.Checksum);
  // The header is still found at the old end of file, before the appended bytes.
  EXPECT_EQ(s.headerEnd, b.bytes.size());
}

TEST(StubpackBuild, RefusalsLeaveNothingBehind) {
  Built b;
  BuildTypical(b);
  // Every refused build must leave this exact listing: no partial output and no leftover temporary
  // file.
  const std::vector<std::string> before = b.dir.List();
  struct Case {
    const char* what;
    void (*change)(PackOptions&, TestDir&);
  };
  // "packed stub" uses an already built setup as the stub. "same name" differs only in letter
  // case, so names clash without regard to case.
  const Case cases[] = {
      {"missing input", [](PackOptions& o, TestDir& d) { o.files.push_back({d.Path("gone.bin"), "gone.bin", "", false}); }},
      {"missing stub", [](PackOptions& o, TestDir& d) { o.stubPath = d.Path("nostub.exe"); }},
      {"packed stub", [](PackOptions& o, TestDir& d) { o.stubPath = d.Path("setup.exe"); }},
      {"bar in name", [](PackOptions& o, TestDir&) { o.files[1].name = "a|b"; }},
      {"bar in params", [](PackOptions& o, TestDir&) { o.files[0].params = "/a|b"; }},
      {"same name", [](PackOptions& o, TestDir&) { o.files[2].name = "NOISE.BIN"; }},
      {"no folder", [](PackOptions& o, TestDir& d) { o.outPath = d.Path("none/setup2.exe"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackOptions o = b.opt;
    // Each case writes to a new name, so the failure cannot be blamed on the existing setup.exe.
    o.outPath = b.dir.Path("setup2.exe");
    c.change(o, b.dir);
    BuildResult r;
    std::string error;
    EXPECT_FALSE(BuildSetup(o, r, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(b.dir.List(), before);
  }
  // A failed rebuild keeps the previous output.
  PackOptions o = b.opt;
  // This time the output is setup.exe itself: a failed build must leave its old contents
  // unchanged.
  o.files.push_back({b.dir.Path("gone.bin"), "gone.bin", "", false});
  BuildResult r;
  std::string error;
  EXPECT_FALSE(BuildSetup(o, r, error));
  EXPECT_EQ(b.dir.Read("setup.exe"), b.bytes);
}

TEST(StubpackScan, DamagedRecordsAreNamed) {
  Built b;
  // Built without a checksum, so each case's problem has to come from the changed field itself.
  BuildTypical(b, /*noChecksum=*/true);
  const size_t rec = FirstRecord(b.bytes);
  // Header fields seen in the cases: DataOffset at hdr+4, FilesCount at hdr+8, header length in
  // the last 4 bytes.
  const size_t hdr = b.bytes.size() - 74;
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
    const char* problem;
  } cases[] = {
      {"length zero", rec, 0, "length 0"},
      {"length oversized", rec, 0x7FFFFFFF, "runs past the header"},
      {"length negative oversized", rec, uint32_t(-int32_t(hdr)), "runs past the header"},
      {"length most negative", rec, 0x80000000u, "runs past the header"},
      {"length one short", rec, GetU32LE(&b.bytes[rec]) - 1, ""},
      {"files count", hdr + 8, 9, "FilesCount"},
      {"header length zero", b.bytes.size() - 4, 0, "no payload header"},
      {"header length huge", b.bytes.size() - 4, 0xFFFFFFFF, "no payload header"},
      {"payload end past EOF", kPayloadEndLo, uint32_t(b.bytes.size() + 1), "past the end"},
      {"data offset past header", hdr + 4, uint32_t(b.bytes.size()), "DataOffset"},
      {"text block length", 4096, 0xFFFFFFF0u, "text blocks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = b.bytes;
    // Each case changes one little-endian 32-bit field in a fresh copy.
    PutU32LE(&bad[c.at], c.value);
    ScanResult s = ScanBytes(b.dir, bad);
    EXPECT_FALSE(s.problems.empty());
    EXPECT_TRUE(HasProblem(s, c.problem)) << (s.problems.empty() ? "" : s.problems.front());
  }
}

TEST(StubpackScan, TruncatedAndFlippedFilesNeverCrash) {
  Built b;
  BuildTypical(b, /*noChecksum=*/true);
  // Cuts every size from 1 to 199 bytes, then in steps of 97. Every cut removes part of the
  // trailing header, so each scan must report a problem.
  for (size_t cut = 1; cut < b.bytes.size(); cut += (cut < 200 ? 1 : 97)) {
    ScanResult s = ScanBytes(b.dir, b.bytes.substr(0, b.bytes.size() - cut));
    EXPECT_FALSE(s.problems.empty()) << "cut " << cut;
  }
  // Flipped bytes in the records: the zlib record either fails or still
  // decodes; neither may crash or read out of bounds.
  std::mt19937 rng(99);
  const size_t rec = FirstRecord(b.bytes);
  for (int i = 0; i < 300; ++i) {
    std::string bad = b.bytes;
    // Picks offsets from the first record up to the byte before the 74-byte header, so only record
    // data is hit.
    size_t at = rec + rng() % (bad.size() - 74 - rec);
    bad[at] = char(rng());
    // The result is ignored; what counts is that the sanitizers see no crash or out-of-bounds
    // read.
    ScanBytes(b.dir, bad);
  }
}

TEST(StubpackWriter, RecordEncoding) {
  std::string text(5000, 'a');
  // A record is a 4-byte little-endian length and then the data. The data is the header text, a
  // NUL and the content.
  std::string rec = EncodeRecord("|a.txt|5|", text);
  int32_t len = int32_t(GetU32LE(rec.data()));
  ASSERT_GT(len, 0);
  ASSERT_EQ(rec.size(), size_t(len) + 4);
  std::string raw(5000 + 10, '\0');
  uLongf rawLen = uLongf(raw.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&raw[0]), &rawLen,
                       reinterpret_cast<const Bytef*>(rec.data() + 4), uLong(len)),
            Z_OK);
  EXPECT_EQ(raw.substr(0, rawLen), std::string("|a.txt|5|") + '\0' + text);

  std::mt19937 rng(5);
  std::string noise(700, '\0');
  for (char& c : noise) c = char(rng());
  rec = EncodeRecord("|n|0|", noise);
  // Data that does not compress is stored raw with the length negated: -(5 + 1 + 700) = -706.
  EXPECT_EQ(int32_t(GetU32LE(rec.data())), -int32_t(5 + 1 + 700));
  EXPECT_EQ(rec.substr(4), std::string("|n|0|") + '\0' + noise);
}

TEST(StubpackWriter, SpaceNeededRoundsPerFile) {
  uint32_t out[9];
  // Slot 0 is the exact sum, 0+1+513+4096 = 4610. Slot i from 1 rounds each file up to 256<<i
  // bytes, so slot 2 is 1024+1024+4096, and an empty file adds nothing.
  ComputeSpaceNeeded({0, 1, 513, 4096}, out);
  const uint32_t expect[9] = {4610, 512 + 1024 + 4096, 1024 + 1024 + 4096, 2048 + 2048 + 4096, 4096 + 4096 + 4096,
                              8192 + 8192 + 8192, 16384 * 3, 32768 * 3, 65536 * 3};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expect[i]) << i;
  // 0xFFFFFFFF + 2 does not fit in 32 bits, so the total is capped at 0xFFFFFFFF rather than
  // wrapping.
  ComputeSpaceNeeded({0xFFFFFFFFull, 2}, out);
  EXPECT_EQ(out[0], 0xFFFFFFFFu);  // saturates
}

TEST(StubpackWriter, DosDateTimeTable) {
  const struct {
    int y, mo, d, h, mi, s;
    uint32_t v;
  } cases[] = {
      {1980, 1, 1, 0, 0, 0, 0x00210000u},
      {2021, 3, 4, 5, 6, 8, (41u << 25 | 3u << 21 | 4u << 16 | 5u << 11 | 6u << 5 | 4u)},
      {2021, 3, 4, 5, 6, 9, (41u << 25 | 3u << 21 | 4u << 16 | 5u << 11 | 6u << 5 | 4u)},  // 2-second steps
      {1970, 6, 1, 12, 0, 0, 0x00210000u},  // before 1980: its first day
      {2107, 12, 31, 23, 59, 58, (127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u)},
  };
  for (const auto& c : cases) EXPECT_EQ(ToDosDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), c.v) << c.y;
  EXPECT_EQ(DosDateTimeText(0x00210000u), "1980-01-01 00:00:00");
}

TEST(StubpackWriter, NamesAndDelimiters) {
  const struct {
    const char* name;
    bool ok;
  } names[] = {{"setup.exe", true}, {"a b.txt", true},  {"", false},      {".", false},      {"..", false},
               {"a\\b", false},     {"a/b", false},     {"c:x", false},   {"a|b", false},    {"a*b", false},
               {"a?", false},       {"a\"b", false},    {"a\tb", false},  {"...", false}};
  for (const auto& n : names) EXPECT_EQ(NameProblem(n.name).empty(), n.ok) << n.name;
  // Built with an explicit length of 3, because a plain char pointer would stop at the NUL.
  EXPECT_FALSE(NameProblem(std::string("a\0b", 3)).empty());

  EXPECT_EQ(JoinList({"a", "b"}), "|a|b|");
  // An item containing '|' makes the list switch to '*' as its delimiter.
  EXPECT_EQ(JoinList({"a|1", "b"}), "*a|1*b*");
  EXPECT_EQ(JoinList({}), "|");
  // When the items hold every delimiter the function tries, it returns an empty string.
  EXPECT_EQ(JoinList({"|*^!~@#$&\xFF"}), "");
}

// One table of names fed to both sides: stubpack build may refuse more than
// the setup does ("|", "*", "?" ...), but never stores a name the setup would
// refuse, and verify names every record whose name the setup refuses.
TEST(StubpackNames, BuilderNeverStoresWhatTheSetupRefuses) {
  const struct {
    const char* name;
    bool built;     // stubpack build stores it
    bool extracted; // the setup's walk accepts it
  } names[] = {
      {"setup.exe", true, true},  {"a b.txt", true, true},   {"a.", true, true},         {"CONSOLE.txt", true, true},
      {"COMX", true, true},       {"...", false, false},     {".", false, false},        {"..", false, false},
      {". .", false, false},      {"CON", false, false},     {"con.txt", false, false},  {"Nul.tar.gz", false, false},
      {"COM1", false, false},     {"lpt9.log", false, false}, {"AUX ", false, false},    {"CONIN$", false, false},
      {"CLOCK$.x", false, false}, {"a:b", false, false},     {"a\\b", false, false},   {"a?b", false, true},
      {"a<b>", false, true},      {"a\"b", false, true},
  };
  const std::string stub = StubImage();
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    // A fresh folder for each name, so the listing check after a refusal is exact.
    TestDir dir;
    // Builder side.
    PackOptions o;
    o.stubPath = dir.Write("stub.exe", stub);
    o.outPath = dir.Path("setup.exe");
    o.agentInfo = JoinList({"http://", ".ini", ".exe", "", "0"});
    o.files = {{dir.Write("content.bin", "content"), n.name, "", false}};
    BuildResult r;
    std::string error;
    EXPECT_EQ(BuildSetup(o, r, error), n.built) << error;
    // BuildSetup and NameProblem must agree on every name.
    EXPECT_EQ(NameProblem(n.name).empty(), n.built);
    if (!n.built) {
      EXPECT_NE(error.find(n.name), std::string::npos) << error;
      // A refused name leaves only the two inputs behind.
      EXPECT_EQ(dir.List(), std::vector<std::string>({"content.bin", "stub.exe"}));
    }
    // Setup side: the record parser the extraction applies.
    unpack::RecordHeader h;
    const bool accepted = unpack::ParseRecordHeader("|" + std::string(n.name) + "|0|", h) == unpack::HeaderKind::File;
    EXPECT_EQ(accepted, n.extracted);
    // Anything the builder stores must be accepted by the setup, though the builder may refuse
    // more.
    EXPECT_TRUE(!n.built || n.extracted) << "stubpack would store a name the setup refuses";
    // A container holding the name anyway: verify names the record exactly
    // when the setup would refuse it.
    DiskWriter w;
    TFileInfoRec hdr{};
    hdr.StringBlocks = 2;
    // 7 is the length of "content", the only file.
    hdr.SpaceNeeded[0] = 7;
    const std::string blocks = TextBlock("|") + TextBlock(o.agentInfo);
    ASSERT_TRUE(w.Begin(dir.Path("forged.exe"), stub, blocks, error)) << error;
    ASSERT_TRUE(w.AddRecord(EncodeRecord("|" + std::string(n.name) + "|0|", "content"), error)) << error;
    ASSERT_TRUE(w.Finish(hdr, false, error) && w.Commit(error)) << error;
    ScanResult s;
    ASSERT_TRUE(ScanContainer(dir.Path("forged.exe"), s));
    // The scan reports record 1 exactly when the builder refuses the name.
    EXPECT_EQ(HasProblem(s, "record 1"), !n.built) << (s.problems.empty() ? "" : s.problems.front());
    // It reports the destination-folder problem exactly when the setup's parser refuses the name.
    EXPECT_EQ(HasProblem(s, "leaves the destination folder"), !n.extracted);
  }
}

TEST(StubpackWriter, DiskNames) {
  EXPECT_EQ(NextDiskName("D:\\setup.exe", 2), "D:\\setup.exe.002");
  // An existing three-digit suffix is replaced, not added to.
  EXPECT_EQ(NextDiskName("D:\\setup.exe.001", 3), "D:\\setup.exe.003");
  EXPECT_FALSE(IsLaterDiskName("setup.exe"));
  // Only suffixes from .002 up mark a later disk; .001 does not.
  EXPECT_FALSE(IsLaterDiskName("setup.exe.001"));
  EXPECT_TRUE(IsLaterDiskName("setup.exe.002"));
  EXPECT_TRUE(IsLaterDiskName("setup.exe.120"));
}
