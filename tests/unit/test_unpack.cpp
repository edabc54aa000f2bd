// Extraction core on sound, damaged and hostile payloads, and the pure helpers
// of the setup run (size texts, disk names, engine command line, batch text).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "launcher/StubUtil.h"
#include "launcher/UnPackCore.h"
#include "payload/PackFormat.h"
#include "util/Files.h"

using namespace unpack;

namespace {

// Writes v as four little-endian bytes, lowest first, the layout every block length field uses;
// 0x01020304 becomes "\x04\x03\x02\x01".
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; i++) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// Produces a complete zlib stream (header, deflate data and Adler-32 trailer) through compress2.
// EXPECT rather than ASSERT lets the helper still return a value when compression fails.
std::string Deflate(const std::string& raw, int level = 6) {
  uLongf n = compressBound(raw.size());
  std::string out(n, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(raw.data()),
                      raw.size(), level),
            Z_OK);
  // compressBound only gives an upper bound, so the buffer is cut to the length compress2 actually
  // wrote, or the block would carry trailing zeros.
  out.resize(n);
  return out;
}

// A compressed block is a positive length field counting the zlib stream's bytes, followed by that
// stream.
std::string CompressedBlock(const std::string& raw) {
  std::string z = Deflate(raw);
  return Le32(static_cast<uint32_t>(z.size())) + z;
}
// A stored block is marked by a negative length: 3 raw bytes give -3, written as 0xFFFFFFFD. An
// empty string gives a zero length field, which the walk counts as a block but skips.
std::string StoredBlock(const std::string& raw) {
  return Le32(static_cast<uint32_t>(-static_cast<int32_t>(raw.size()))) + raw;
}
// Text blocks carry a plain positive length and raw text with no compression; the walk tells them
// from records only by the block counter.
std::string TextBlock(const std::string& text) { return Le32(static_cast<uint32_t>(text.size())) + text; }
// The NUL is the only thing that ends the header text, so a record without one has no file data at
// all.
std::string Rec(const std::string& header, const std::string& data) { return header + std::string(1, '\0') + data; }

// A payload file: some image bytes, the blocks, and a 74-byte trailer standing in for the header.
struct Payload {
  // The whole file image: 100 filler bytes, the blocks, then the 74-byte trailer.
  std::string bytes;
  // Filled by MakePayload so the walk sees the same offsets and limits a header read would give.
  WalkParams params;
};

// The default limit of 1 << 30 (1073741824 bytes) is far above anything these payloads hold, so
// only tests that pass a limit exercise it. The default of two text blocks matches the two
// TextBlock entries most tests start with.
Payload MakePayload(const std::vector<std::string>& blocks, uint32_t stringBlocks = 2, uint64_t limit = 1 << 30) {
  Payload p;
  p.bytes = std::string(100, 'M');
  // Blocks start right after the 100 filler bytes, so dataOffset is 100.
  p.params.dataOffset = p.bytes.size();
  for (const auto& b : blocks) p.bytes += b;
  p.bytes += std::string(74, 'H');
  // fileLen includes the trailer, so the walk has to stop 74 bytes before it by itself.
  p.params.fileLen = p.bytes.size();
  p.params.stringBlocks = stringBlocks;
  p.params.dataLimit = limit;
  return p;
}

// Records what extraction would write, and how it was handed over.
struct RecSink : ExtractSink {
  // Per-file state as the sink saw it; date stays 0 and both flags stay false unless the walk
  // calls BeginFile and EndFile.
  struct File {
    std::string data;
    uint32_t date = 0;
    bool ended = false, complete = false;
  };
  // Keyed by name. Reading through operator[] in a test creates an empty entry, which later loops
  // over files will also visit.
  std::map<std::string, File> files;
  // One entry per BeginFile call, in call order, so both duplicates and order show up.
  std::vector<std::string> order;
  // Name of the file opened last; WriteData and EndFile apply to it, which assumes the walk never
  // interleaves files.
  std::string current;
  // Largest single WriteData length seen, compared with kWritePiece to show data is handed over in
  // bounded pieces.
  size_t maxPiece = 0;
  // Counts Pump calls, the turns the walk gives the window during long work.
  int pumps = 0;

  void Pump() override { pumps++; }
  void BeginFile(const std::string& name, uint32_t date) override {
    current = name;
    order.push_back(name);
    files[name].date = date;
  }
  void WriteData(const char* p, size_t n) override {
    // Kept as a running maximum, since one oversized piece among many small ones is what the bound
    // checks.
    maxPiece = std::max(maxPiece, n);
    files[current].data.append(p, n);
  }
  // The size the walk reports must equal the bytes it actually passed on, or the check fails even
  // for files cut short.
  void EndFile(uint64_t size, bool complete) override {
    File& f = files[current];
    EXPECT_EQ(size, f.data.size());
    f.ended = true;
    f.complete = complete;
  }
};

// Walks a whole in-memory payload from its first block.
bool Walk(const Payload& p, RecSink& sink, WalkResult& r) {
  // Starting at 0 makes the first stringBlocks blocks read as text; a later disk continues from a
  // higher count instead.
  uint32_t counter = 0;
  MemSource src(p.bytes);
  return WalkRecords(src, p.params, counter, sink, r);
}

// Compressible, line-structured text. The fixed start value 7 makes it repeat exactly, so
// expectations can be rebuilt by calling it again; the final resize gives exactly n bytes.
std::string TextLike(size_t n) {
  std::string s;
  uint32_t x = 7;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s += "line " + std::to_string(x % 1000) + " of some setup text\r\n";
  }
  s.resize(n);
  return s;
}
// Incompressible-looking bytes from the top byte of a linear congruential state; the same seed
// always yields the same bytes.
std::string Random(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

// Two text blocks, then four records: a compressed text file with a date, a stored binary with
// date 0, a compressed main program marked by '*', and an empty stored block.
std::vector<std::string> SoundBlocks() {
  return {TextBlock("|ENGLISH|s0=Demo|"), TextBlock("|http://|x.info|.exe|AB|0|"),
          CompressedBlock(Rec("|readme.txt|1234567|", TextLike(5000))),
          StoredBlock(Rec("|data.bin|0|", Random(3000, 1))),
          CompressedBlock(Rec("|Engine.exe*/silent|99|", "MZ engine")), StoredBlock(std::string())};
}

}  // namespace

TEST(UnPackWalk, SoundPayloadGivesEveryFileAndTheMainProgram) {
  Payload p = MakePayload(SoundBlocks());
  RecSink sink;
  WalkResult r;
  uint32_t counter = 0;
  MemSource src(p.bytes);
  ASSERT_TRUE(WalkRecords(src, p.params, counter, sink, r)) << r.reason;
  EXPECT_FALSE(r.damaged);
  // Six blocks in all, the empty stored one included, so the counter ends at 6 while only three
  // files are reported.
  EXPECT_EQ(counter, 6u);
  EXPECT_EQ(r.files, 3u);
  EXPECT_EQ(sink.order, (std::vector<std::string>{"readme.txt", "data.bin", "Engine.exe"}));
  EXPECT_EQ(sink.files["readme.txt"].data, TextLike(5000));
  EXPECT_EQ(sink.files["readme.txt"].date, 1234567u);
  EXPECT_EQ(sink.files["data.bin"].data, Random(3000, 1));
  EXPECT_EQ(sink.files["data.bin"].date, 0u);
  EXPECT_EQ(sink.files["Engine.exe"].data, "MZ engine");
  for (auto& f : sink.files) EXPECT_TRUE(f.second.ended && f.second.complete) << f.first;
  EXPECT_TRUE(r.mainSet);
  EXPECT_EQ(r.mainProgram, "Engine.exe*/silent");
  // The agent copy ends where the text blocks end.
  std::vector<std::string> b = SoundBlocks();
  // 100 filler bytes plus both text blocks, each with its 4-byte length field.
  EXPECT_EQ(r.textBlocksEnd, p.params.dataOffset + b[0].size() + b[1].size());
  // 5000 text bytes, 3000 random bytes and the 9 bytes of "MZ engine".
  EXPECT_EQ(r.dataBytes, 5000u + 3000u + 9u);
}

TEST(UnPackWalk, ManySmallCompressedRecordsComeOutWhole) {
  // One inflation state serves the whole walk: each record must start clean.
  std::vector<std::string> blocks = {TextBlock("|ENGLISH|s0=Demo|"), TextBlock("|http://|x.info|.exe|AB|0|")};
  std::map<std::string, std::string> want;
  // The cases cycle through three kinds: text of 4096+i bytes, random data of i*7 bytes, and empty
  // files, so compressed streams of very different sizes alternate.
  for (int i = 0; i < 300; i++) {
    const std::string name = "res" + std::to_string(i) + ".dat";
    want[name] = i % 3 == 0 ? TextLike(4096 + i) : i % 3 == 1 ? Random(i * 7, unsigned(i)) : std::string();
    blocks.push_back(CompressedBlock(Rec("|" + name + "|" + std::to_string(1000 + i) + "|", want[name])));
  }
  Payload p = MakePayload(blocks);
  RecSink sink;
  WalkResult r;
  uint32_t counter = 0;
  MemSource src(p.bytes);
  ASSERT_TRUE(WalkRecords(src, p.params, counter, sink, r)) << r.reason;
  // All 300 names are distinct, so a record lost or merged into another changes this count.
  ASSERT_EQ(sink.files.size(), want.size());
  for (int i = 0; i < 300; i++) {
    const std::string name = "res" + std::to_string(i) + ".dat";
    EXPECT_EQ(sink.files[name].data, want[name]) << name;
    EXPECT_EQ(sink.files[name].date, uint32_t(1000 + i)) << name;
    EXPECT_TRUE(sink.files[name].complete) << name;
  }
}

// A second implementation must agree with zlib's, including the start value a continued sum passes
// in.
TEST(UnPackAdler32, SameSumsAsZlib) {
  // Runs of 0xFF longest before the sums are reduced (5552), one past, and many
  // runs; a known value; and a sum continued over pieces of odd sizes.
  auto own = [](uint32_t start, const std::string& s) {
    return Adler32(start, reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  auto zlibs = [](uLong start, const std::string& s) {
    return static_cast<uint32_t>(adler32(start, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
  };
  EXPECT_EQ(own(1, "Wikipedia"), 0x11E60398u);
  for (const std::string& s : {std::string(), std::string(5552, '\xFF'), std::string(5553, '\xFF'),
                               std::string(100000, '\xFF'), Random(70001, 5), TextLike(3)}) {
    EXPECT_EQ(own(1, s), zlibs(1, s)) << s.size();
    // A start value far from 1 shows that both 16-bit halves of the state are carried, not only
    // the low one.
    EXPECT_EQ(own(0xFFF0FFF0u, s), zlibs(0xFFF0FFF0u, s)) << s.size();
  }
  const std::string data = Random(50000, 11);
  uint32_t sum = 1;
  // Piece sizes grow 1, 10, 37, 118, 361, 1090, 3277, 9838, 29521, totalling 44253; the next piece
  // asks for 88570 bytes and substr clamps it to the 5747 left.
  for (size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 + 7)
    sum = own(sum, data.substr(at, piece));
  EXPECT_EQ(sum, zlibs(1, data));
}

TEST(UnPackWalk, LaterDiskHasOnlyFileRecords) {
  // The block counter carries on from the first disk, so nothing is skipped as text.
  Payload p = MakePayload({CompressedBlock(Rec("|part.bin|5|", "tail")), CompressedBlock(Rec("|b.txt|6|", "b"))});
  RecSink sink;
  WalkResult r;
  // 4 is past the two text blocks the parameters name, so both blocks here read as records from
  // the start.
  uint32_t counter = 4;
  MemSource src(p.bytes);
  ASSERT_TRUE(WalkRecords(src, p.params, counter, sink, r)) << r.reason;
  EXPECT_EQ(sink.order, (std::vector<std::string>{"part.bin", "b.txt"}));
  // No text block was walked, so no end of text blocks is reported.
  EXPECT_EQ(r.textBlocksEnd, 0u);
  EXPECT_FALSE(r.mainSet);
}

TEST(UnPackWalk, LargeRecordStreamsInBoundedPieces) {
  std::string big;
  // Twelve 1 MiB pieces, alternating compressible text and random bytes: 12582912 bytes in all.
  for (int i = 0; i < 12; i++) big += (i % 2) ? Random(1 << 20, i) : TextLike(1 << 20);
  Payload p = MakePayload({TextBlock("|"), TextBlock("|"), CompressedBlock(Rec("|big.bin|1|", big))});
  RecSink sink;
  WalkResult r;
  ASSERT_TRUE(Walk(p, sink, r)) << r.reason;
  // Comparing with == inside EXPECT_TRUE avoids printing 12 MiB of data if the check fails.
  EXPECT_TRUE(sink.files["big.bin"].data == big);
  EXPECT_LE(sink.maxPiece, kWritePiece);
  // The window gets a turn for every piece read and written.
  EXPECT_GE(sink.pumps, static_cast<int>(big.size() / kWritePiece));
}

TEST(UnPackWalk, EmptyAndZeroLengthRecordsAreSkipped) {
  // From left: a zero length field, a record with empty header text, a stored block holding only
  // the NUL (empty header, no data), and a real file with no data.
  Payload p = MakePayload({TextBlock("|"), TextBlock("|"), StoredBlock(""), CompressedBlock(Rec("", "ignored")),
                           StoredBlock(std::string(1, '\0')), CompressedBlock(Rec("|ok.txt|0|", ""))});
  RecSink sink;
  WalkResult r;
  ASSERT_TRUE(Walk(p, sink, r)) << r.reason;
  EXPECT_EQ(sink.order, (std::vector<std::string>{"ok.txt"}));
  // An empty file still has to be opened, ended and reported complete.
  EXPECT_TRUE(sink.files["ok.txt"].complete);
  EXPECT_EQ(sink.files["ok.txt"].data, "");
}

// Every hostile name stops the walk before anything of it is handed out.
TEST(UnPackWalk, HostileNamesAreNeverWritten) {
  // Parent references, separators of both kinds, drive and stream colons, dot-only and blank
  // names, a bare '*' parameter, absolute paths, device names with and without extensions, and a
  // control character.
  const char* names[] = {"..\\x",   "a/b",   "C:x",       "x:stream", "..",      ".",        "...",
                         " ",       "*/run", "\\abs.exe", "/etc/x",   "CON",     "nul.txt",  "com1",
                         "LPT9.log", "a\tb", "..\\..\\Windows\\evil.exe"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Payload p = MakePayload({TextBlock("|"), TextBlock("|"), CompressedBlock(Rec("|good.txt|0|", "g")),
                             CompressedBlock(Rec(std::string("|") + name + "|0|", "evil")),
                             CompressedBlock(Rec("|after.txt|0|", "a"))});
    RecSink sink;
    WalkResult r;
    EXPECT_FALSE(Walk(p, sink, r));
    EXPECT_TRUE(r.damaged);
    // The file before the hostile record was already handed out; the one after must never be
    // reached.
    EXPECT_EQ(sink.order, (std::vector<std::string>{"good.txt"}));
  }
}

TEST(UnPackWalk, TruncationAtAnyOffsetFailsCleanly) {
  Payload whole = MakePayload(SoundBlocks());
  std::map<std::string, std::string> expected = {
      {"readme.txt", TextLike(5000)}, {"data.bin", Random(3000, 1)}, {"Engine.exe", "MZ engine"}};
  // Offset where the trailer starts; every cut before it removes record bytes.
  const uint64_t recordsEnd = whole.bytes.size() - 74;
  // Cuts start at dataOffset, so the 100 filler bytes are always present and only block bytes go
  // missing.
  for (uint64_t cut = whole.params.dataOffset; cut < whole.bytes.size(); cut++) {
    SCOPED_TRACE(cut);
    // The header still claims the full length (as a payload-end field would).
    std::string bytes = whole.bytes.substr(0, cut);
    MemSource src(bytes);
    RecSink sink;
    WalkResult r;
    uint32_t counter = 0;
    bool ok = WalkRecords(src, whole.params, counter, sink, r);
    // Cutting only into the trailer leaves the records whole, and the walk never reads the
    // trailer, so it still succeeds.
    if (cut < recordsEnd) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(r.damaged);
      EXPECT_FALSE(r.reason.empty());
    } else {
      EXPECT_TRUE(ok);
    }
    for (auto& f : sink.files) {
      EXPECT_TRUE(f.second.ended) << f.first;  // no file left open
      // A file reported complete is whole; a cut one is never reported complete.
      if (f.second.complete) {
        // Compared through == so a failure does not print the full file contents.
        EXPECT_TRUE(f.second.data == expected[f.first]) << f.first;
      }
    }
  }
}

TEST(UnPackWalk, CutPayloadWithHeaderAtTheEndNeverCrashes) {
  // Cut files whose trailer moved: the walk ends earlier, or finds a damaged block.
  Payload whole = MakePayload(SoundBlocks());
  // Steps of 3 keep the loop short while still landing inside length fields, headers and data.
  for (uint64_t cut = 0; cut < whole.bytes.size(); cut += 3) {
    std::string bytes = whole.bytes.substr(0, cut);
    WalkParams prm = whole.params;
    // fileLen follows the cut, so the walk sees a trailer at the new end and reads the last 74
    // bytes of what is left as trailer.
    prm.fileLen = bytes.size();
    MemSource src(bytes);
    RecSink sink;
    WalkResult r;
    uint32_t counter = 0;
    bool ok = WalkRecords(src, prm, counter, sink, r);
    // Whatever block the cut lands in, a failed walk must be marked damaged and a successful one
    // must not.
    EXPECT_EQ(ok, !r.damaged);
    for (auto& f : sink.files) EXPECT_TRUE(f.second.ended) << cut << " " << f.first;
  }
}

namespace {

// Toggles only the lowest bit of one byte; s is taken by value, so the caller's stream is
// unchanged.
std::string Flipped(std::string s, size_t at) {
  s[at] ^= 1;
  return s;
}

// The stream with another first header byte and the check bits made to fit it.
std::string WithHeader(std::string s, unsigned char cmf) {
  s[0] = static_cast<char>(cmf);
  // Keeps the top three FLG bits (level and preset-dictionary flag) and drops the old check bits.
  unsigned flg = static_cast<unsigned char>(s[1]) & 0xE0;
  // Picks the low five bits so that CMF*256+FLG divides by 31. For CMF 0x78 with kept bits 0x80,
  // 0x7880 is 30848, which leaves 3 modulo 31, so 28 is added and FLG becomes 0x9C.
  flg += 31 - ((cmf << 8) | flg) % 31;
  s[1] = static_cast<char>(flg);
  return s;
}

}  // namespace

TEST(UnPackWalk, LyingLengthsAreDamage) {
  // One raw zlib stream of a 2000-byte text file, which each case frames with a wrong length or
  // alters.
  std::string rec = Deflate(Rec("|a.txt|0|", TextLike(2000)));
  // A valid record placed after a bad one, so a length that runs into it can be caught.
  std::string next = CompressedBlock(Rec("|b.txt|0|", "b"));
  struct Case {
    const char* what;
    std::string block;
  } cases[] = {
      {"length swallows the next block", Le32(rec.size() + next.size()) + rec + next},
      {"length shorter than the stream", Le32(rec.size() - 5) + rec.substr(0, rec.size() - 5) + next},
      {"length beyond the file", Le32(0x7FFFFFF0) + rec},
      {"most negative length", Le32(0x80000000u) + rec},
      {"stored length beyond the file", Le32(static_cast<uint32_t>(-0x100000)) + rec},
      {"garbage instead of a zlib stream", Le32(64) + Random(64, 9)},
      {"zlib stream with a preset dictionary", Le32(6) + std::string("\x78\xbb\x00\x00\x00\x01", 6)},
      {"adler32 trailer does not match the data", Le32(rec.size()) + Flipped(rec, rec.size() - 1)},
      {"header check bits do not add up", Le32(rec.size()) + Flipped(rec, 1)},
      {"window larger than a zlib stream may name", Le32(rec.size()) + WithHeader(rec, 0x88)},
      {"bytes after the trailer", Le32(rec.size() + 1) + rec + "x"},
      {"length field cut short", std::string("\x10\x00", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Payload p = MakePayload({TextBlock("|"), TextBlock("|"), c.block});
    RecSink sink;
    WalkResult r;
    EXPECT_FALSE(Walk(p, sink, r));
    EXPECT_TRUE(r.damaged);
    // Data may have been handed out before the damage was found, but no file may be reported
    // complete.
    for (auto& f : sink.files) EXPECT_FALSE(f.second.complete) << f.first;
  }
}

TEST(UnPackWalk, TextBlockLargerThanAnySetupWritesIsDamage) {
  // The bytes are all there: only the size gives it away.
  Payload p = MakePayload({TextBlock(std::string(pack::kMaxTextBlock + 1, '|')), TextBlock("|"),
                           CompressedBlock(Rec("|a.txt|0|", "a"))});
  RecSink sink;
  WalkResult r;
  EXPECT_FALSE(Walk(p, sink, r));
  EXPECT_TRUE(r.damaged);
  EXPECT_NE(r.reason.find("text block"), std::string::npos) << r.reason;
  // The walk fails while still on the text blocks, so no record has been reached.
  EXPECT_TRUE(sink.files.empty());
  // Exactly kMaxTextBlock bytes is accepted, so the bound is inclusive.
  Payload fits = MakePayload({TextBlock(std::string(pack::kMaxTextBlock, '|')), TextBlock("|"),
                              CompressedBlock(Rec("|a.txt|0|", "a"))});
  RecSink ok;
  EXPECT_TRUE(Walk(fits, ok, r)) << r.reason;
  EXPECT_EQ(ok.files["a.txt"].data, "a");
}

TEST(UnPackWalk, InflationBeyondTheDeclaredTotalStops) {
  // 64 MiB of zeros squeezed into about 64 KiB: far more than the header's total allows.
  std::string bomb = Deflate(Rec("|bomb.bin|0|", std::string(64u << 20, '\0')), 9);
  ASSERT_LT(bomb.size(), 100000u);
  const uint64_t limit = 1 << 20;
  // Framed by hand rather than through CompressedBlock, which would deflate again at the default
  // level.
  Payload p = MakePayload({TextBlock("|"), TextBlock("|"), Le32(bomb.size()) + bomb}, 2, limit);
  RecSink sink;
  WalkResult r;
  EXPECT_FALSE(Walk(p, sink, r));
  EXPECT_TRUE(r.damaged);
  // No more than the 1048576-byte limit may reach the sink before the walk stops.
  EXPECT_LE(sink.files["bomb.bin"].data.size(), limit);
  EXPECT_FALSE(sink.files["bomb.bin"].complete);
  EXPECT_LE(sink.maxPiece, kWritePiece);
}

TEST(UnPackWalk, TotalCountsOverAllRecordsOfAPayload) {
  // The limit of 1000 fits the first 600-byte file but not 600 more, so only the sum across
  // records exceeds it.
  Payload p = MakePayload({TextBlock("|"), TextBlock("|"), CompressedBlock(Rec("|a|0|", std::string(600, 'a'))),
                           CompressedBlock(Rec("|b|0|", std::string(600, 'b')))},
                          2, 1000);
  RecSink sink;
  WalkResult r;
  EXPECT_FALSE(Walk(p, sink, r));
  EXPECT_EQ(sink.files["a"].complete, true);
  // The second file has no room for all its bytes and must not be reported complete.
  EXPECT_EQ(sink.files["b"].complete, false);
}

TEST(UnPackWalk, HeaderTextWithoutEnd) {
  struct Case {
    const char* what;
    std::string block;
  } cases[] = {
      {"long header text without NUL", CompressedBlock("|" + std::string(kMaxHeaderText + 10, 'n') + "|0|")},
      {"short record without NUL", CompressedBlock("|a.txt|0|")},
      {"stored record without NUL", StoredBlock("|a.txt|0|")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Payload p = MakePayload({TextBlock("|"), TextBlock("|"), c.block});
    RecSink sink;
    WalkResult r;
    EXPECT_FALSE(Walk(p, sink, r));
    EXPECT_TRUE(sink.order.empty());
  }
  // A header text just under the bound is still a file.
  std::string name(kMaxHeaderText - 10, 'n');
  Payload p = MakePayload({TextBlock("|"), TextBlock("|"), CompressedBlock(Rec("|" + name + "|0|", "x"))});
  RecSink sink;
  WalkResult r;
  EXPECT_TRUE(Walk(p, sink, r)) << r.reason;
  EXPECT_EQ(sink.files[name].data, "x");
}

TEST(UnPackRecordHeader, Table) {
  struct Case {
    std::string text;
    HeaderKind kind;
    std::string name;
    uint32_t date;
    bool hasMain;
    std::string main;
  } cases[] = {
      {"|readme.txt|1234567|", HeaderKind::File, "readme.txt", 1234567, false, ""},
      {"|Engine.exe*/x /y|99|", HeaderKind::File, "Engine.exe", 99, true, "Engine.exe*/x /y"},
      {"|Engine.exe*|0|", HeaderKind::File, "Engine.exe", 0, true, "Engine.exe*"},
      {"|a b.txt|notanumber|", HeaderKind::File, "a b.txt", 0, false, ""},
      {"|a.txt|", HeaderKind::File, "a.txt", 0, false, ""},
      {"|a.txt|4294967295|", HeaderKind::File, "a.txt", 4294967295u, false, ""},
      {"|a.txt|4294967296|", HeaderKind::File, "a.txt", 0, false, ""},
      {"|a.txt|-5|", HeaderKind::File, "a.txt", 0, false, ""},
      {"|a.txt|12*3|", HeaderKind::File, "a.txt", 0, true, "|a.txt|12*3|"},
      {"", HeaderKind::Skip, "", 0, false, ""},
      {"|*/silent|0|", HeaderKind::Hostile, "", 0, true, "*/silent"},
      {"|..\\x|0|", HeaderKind::Hostile, "..\\x", 0, false, ""},
      {"|sub/x.dll|0|", HeaderKind::Hostile, "sub/x.dll", 0, false, ""},
      {"|C:x|0|", HeaderKind::Hostile, "C:x", 0, false, ""},
      {"|x:stream|0|", HeaderKind::Hostile, "x:stream", 0, false, ""},
      {"||0|", HeaderKind::Hostile, "", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh header for each case, so no field can carry over from the case before.
    RecordHeader h;
    EXPECT_EQ(ParseRecordHeader(c.text, h), c.kind);
    EXPECT_EQ(h.name, c.name);
    EXPECT_EQ(h.dosDateTime, c.date);
    EXPECT_EQ(h.hasMain, c.hasMain);
    EXPECT_EQ(h.mainProgram, c.main);
  }
}

TEST(UnPackRecordHeader, SafeNames) {
  // Dots inside or at either end, names that only begin with a device name, COM10 and a bare LPT,
  // and high bytes are all accepted.
  const char* safe[] = {"a",      "Engine.exe", "a b.txt", "x..y",   ".hidden", "name.",
                        "CONFIG", "console.txt", "COM10",  "aux_x", "LPT",     "\xe4\xf6.txt"};
  // Empty and dot-only names, separators, colons, device names in any case, with an extension or
  // trailing blank, and control characters are rejected.
  const char* unsafe[] = {"",     ".",   "..",  " . ", "a\\b", "a/b",   "c:",     "x:y",
                          "CON",  "con", "Nul", "AUX.txt", "prn .log", "COM1", "lpt3.x", "a\x01"};
  for (const char* n : safe) EXPECT_TRUE(IsSafeFileName(n)) << n;
  for (const char* n : unsafe) EXPECT_FALSE(IsSafeFileName(n)) << n;
}

// The expected texts fix the decimals per range: three below 1 MB (524288 gives 0.500), two from 1
// MB up to exactly 10 MB, and one above 10 MB, so 10485761 bytes gives 10.0.
TEST(StubUtilText, FormatMB) {
  struct Case {
    double bytes;
    const char* text;
  } cases[] = {{0, "0.000"},          {5242880, "5.00"},  {104857600, "100.0"}, {15728640, "15.0"},
               {524288, "0.500"},     {-100, "0.000"},    {1048576, "1.00"},    {10485760, "10.00"},
               {10485761 * 1.0, "10.0"}, {1, "0.000"}};
  for (const Case& c : cases) EXPECT_EQ(FormatMB(c.bytes), c.text) << c.bytes;
}

TEST(StubUtilText, DiskNames) {
  EXPECT_EQ(DiskBaseName("C:\\cd\\setup.exe.001"), "C:\\cd\\setup.exe");
  // A name without the numbered suffix is already its own base.
  EXPECT_EQ(DiskBaseName("C:\\cd\\setup.exe"), "C:\\cd\\setup.exe");
  // Only a trailing ".001" is removed; the same text inside the name is left alone.
  EXPECT_EQ(DiskBaseName("C:\\cd\\a.001.exe"), "C:\\cd\\a.001.exe");
  EXPECT_EQ(DiskBaseName(".001"), "");        // the suffix alone leaves nothing
  EXPECT_EQ(DiskBaseName("001"), "001");      // shorter than the suffix
  EXPECT_EQ(DiskBaseName("x.exe.0001"), "x.exe.0001");
  EXPECT_EQ(DiskFileName("C:\\cd\\setup.exe", 2), "C:\\cd\\setup.exe.002");
  // Disk numbers are padded to three digits; 1000 simply takes four.
  EXPECT_EQ(DiskFileName("C:\\cd\\setup.exe", 12), "C:\\cd\\setup.exe.012");
  EXPECT_EQ(DiskFileName("x", 1000), "x.1000");
  // The disk number placeholder is replaced in either case, and the other markup is left in place.
  EXPECT_EQ(DiskPromptText("Please insert <B>DISK #<DISK_NUM></B> and <disk_num>", 3),
            "Please insert <B>DISK #3</B> and 3");
}

TEST(StubUtilText, ChooseTempDrive) {
  struct Case {
    char sys;
    double c, d, e;
    char want;
  } cases[] = {
      {'D', 10, 50, 20, 'D'},  // system drive already the roomiest: no alternative
      {'E', 30, 30, 0, 'C'},   // a tie keeps the first
      {'c', 10, 50, 0, 'D'},
      {'C', 0, 0, 0, 'C'},     // no drive usable
      {'C', 5, 0, 6, 'E'},
  };
  for (const Case& c : cases) {
    // Free space of drives C, D and E in that order.
    double f[3] = {c.c, c.d, c.e};
    EXPECT_EQ(ChooseTempDrive(c.sys, f), c.want) << c.sys << c.c << c.d << c.e;
  }
}

TEST(StubUtilText, TempSpaceQuestion) {
  const std::string s2 = "ask <DRIVE><P>", s3 = "short <DRIVE><P>", s4 = "req <SPACE_REQ><P>",
                    s5 = "free <SPACE_AVAIL><P>", s6 = "go?";
  // Enough room and the first flag off gives no question at all.
  EXPECT_EQ(TempSpaceQuestion(false, 100, 200, "c:\\t", s2, s3, s4, s5, s6), "");
  // 5242880 bytes shows as 5.00 and 104857600 as 100.0; the drive is the path's first letter in
  // upper case plus a colon.
  EXPECT_EQ(TempSpaceQuestion(true, 5242880, 104857600, "c:\\t", s2, s3, s4, s5, s6),
            "ask C:<P>req 5.00<P>free 100.0<P>go?");
  // A need equal to the free space selects the second template even with the first flag set.
  EXPECT_EQ(TempSpaceQuestion(true, 200, 200, "d:\\t", s2, s3, s4, s5, s6),
            "short D:<P>req 0.000<P>free 0.000<P>go?");
  // An empty path leaves the drive text empty instead of failing.
  EXPECT_EQ(TempSpaceQuestion(false, 300, 200, "", s2, s3, s4, s5, s6), "short <P>req 0.000<P>free 0.000<P>go?");
}

TEST(StubUtilText, EngineCommandLine) {
  struct Case {
    const char* what;
    std::string folder, main, params;
    bool agent;
    std::string want;
  } cases[] = {
      {"plain", "C:\\T\\SETUP_1", "Engine.exe", "", false,
       "C:\\T\\SETUP_1\\Engine.exe /TH_ID=_42 /OriginExe=\"Z:\\s p\\setup.exe\""},
      {"record parameters after the stub's", "C:\\T\\SETUP_1\\", "Engine.exe*/silent", "/hide /lang=de", false,
       "C:\\T\\SETUP_1\\Engine.exe /hide /lang=de /silent /TH_ID=_42 /OriginExe=\"Z:\\s p\\setup.exe\""},
      {"blanks in the folder stay unquoted", "C:\\My Temp\\SETUP_1", " Engine.exe * /q ", "", false,
       "C:\\My Temp\\SETUP_1\\Engine.exe /q /TH_ID=_42 /OriginExe=\"Z:\\s p\\setup.exe\""},
      {"origin already given", "C:\\T", "E.exe", "/OriginExe=\"D:\\setup.exe\"", false,
       "C:\\T\\E.exe /OriginExe=\"D:\\setup.exe\" /TH_ID=_42"},
      {"agent update", "C:\\T", "E.exe", "", true, "C:\\T\\E.exe /TH_ID=_42 /OriginExe=\"Z:\\s p\\setup.exe\" /AutoUpdateProg"},
      {"span switches removed", "C:\\T", "E.exe",
       "/a /SpanCdLvl=2 /SpanDiskFName1=\"D:\\setup.exe.001\" /OriginExe=\"D:\\setup.exe\"", false,
       "C:\\T\\E.exe /a /OriginExe=\"D:\\setup.exe\" /TH_ID=_42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name, params;
    // The main program text is split at '*' into program name and record parameters, with blanks
    // trimmed, before the command line is built.
    SplitMainProgram(c.main, c.params, name, params);
    // "_42" and the origin path are passed in; the expected lines show the origin quoted because
    // it holds a blank.
    EXPECT_EQ(EngineCommandLine(c.folder, name, params, "_42", "Z:\\s p\\setup.exe", c.agent), c.want);
  }
}

TEST(StubUtilText, SpanCopyParams) {
  // With no earlier parameters the result starts directly with the span switches, with no leading
  // blank.
  EXPECT_EQ(SpanCopyParams("", "D:\\setup.exe"),
            "/SpanCdLvl=2 /SpanDiskFName1=\"D:\\setup.exe.001\" /OriginExe=\"D:\\setup.exe\"");
  // The first disk name is the origin path with ".001" added, and both paths stay quoted despite
  // the blank.
  EXPECT_EQ(SpanCopyParams("/hide", "D:\\my cd\\s.exe"),
            "/hide /SpanCdLvl=2 /SpanDiskFName1=\"D:\\my cd\\s.exe.001\" /OriginExe=\"D:\\my cd\\s.exe\"");
}

TEST(FilesText, DeleteBatch) {
  // The DEL is retried until the file is gone, and the batch file deletes itself last.
  EXPECT_EQ(DeleteBatchText("C:\\Temp\\SETUP_1\\Y_setup.exe", "C:\\Temp\\_DEL_ME_.BAT", false),
            ":START\r\n"
            "DEL \"C:\\Temp\\SETUP_1\\Y_setup.exe\"\r\n"
            "IF exist \"C:\\Temp\\SETUP_1\\Y_setup.exe\" GOTO START\r\n"
            "DEL \"C:\\Temp\\_DEL_ME_.BAT\"\r\n");
  // With the last flag set, the folder is removed with RD after its file and before the batch
  // deletes itself.
  EXPECT_EQ(DeleteBatchText("C:\\My Temp\\SETUP_1\\Y_setup.exe", "C:\\My Temp\\_DEL_ME_.BAT", true),
            ":START\r\n"
            "DEL \"C:\\My Temp\\SETUP_1\\Y_setup.exe\"\r\n"
            "IF exist \"C:\\My Temp\\SETUP_1\\Y_setup.exe\" GOTO START\r\n"
            "RD \"C:\\My Temp\\SETUP_1\"\r\n"
            "DEL \"C:\\My Temp\\_DEL_ME_.BAT\"\r\n");
}

TEST(FilesText, WriteChunkSize) {
  struct Case {
    uint64_t len, chunk;
  } cases[] = {{3000000, 300000}, {5000, 1024},       {500, 500},         {0, 0},
               {10240, 1024},     {10250, 1025},      {20000000, 1048576}, {10485760, 1048576},
               {1024, 1024},      {1025, 1024}};
  // The cases fix a tenth of the length, kept between 1024 and 1048576 bytes and never above the
  // length: 3000000 gives 300000, 10250 gives 1025, 5000 gives 1024, 500 gives 500.
  for (const Case& c : cases) EXPECT_EQ(WriteChunkSize(c.len), c.chunk) << c.len;
}

// A file cut exactly at a block boundary, or whose text-block count grew so
// that the records read as text, walks without a broken block: only the
// record count of the header tells it from a whole file.
TEST(UnPackWalk, RecordCountOfTheHeaderCatchesMissingRecords) {
  // SoundBlocks supplies six blocks: two text blocks, then four records.
  std::vector<std::string> blocks = SoundBlocks();  // 2 text blocks, 4 records
  struct Case {
    const char* what;
    size_t keep;            // blocks kept
    uint32_t stringBlocks;  // as the header says
    int64_t records;        // FilesCount
    bool ok;
  } cases[] = {
      {"whole", 6, 2, 4, true},
      {"count not checked", 4, 2, -1, true},
      {"last record cut off", 5, 2, 4, false},
      {"all records cut off", 2, 2, 4, false},
      {"a text block cut off", 1, 2, 4, false},
      {"text-block count damaged", 6, 250, 4, false},
      {"count damaged", 6, 2, 9, false},
      {"no records, none announced", 2, 2, 0, true},
  };
  for (const Case& c : cases) {
    // keep counts blocks from the front, so 5 drops the empty last record and 1 drops the second
    // text block.
    Payload p = MakePayload(std::vector<std::string>(blocks.begin(), blocks.begin() + c.keep), c.stringBlocks);
    // Set after MakePayload, which has no parameter for it; -1 turns the count check off.
    p.params.records = c.records;
    RecSink sink;
    WalkResult r;
    EXPECT_EQ(Walk(p, sink, r), c.ok) << c.what << ": " << r.reason;
    EXPECT_EQ(r.damaged, !c.ok) << c.what;
  }
}

// What the gate lets through: only a file with its header record that passes
// the checksum test. Short files once passed because nothing was read on
// either side (stored 0, summed 0) or the sum of missing blocks was the
// "no checksum" value.
TEST(UnPackGate, FileWithoutHeaderIsDamagedWhateverTheSum) {
  // A 4096-byte buffer carrying 'MZ' and 'PE' marks and a payload end field, but no header record
  // anywhere.
  std::string pe(4096, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  pe[0x100] = 'P';
  pe[0x101] = 'E';
  pe[pack::kPayloadEndLo] = char(0x80);  // the payload would end at 0x3080
  pe[pack::kPayloadEndLo + 1] = char(0x30);
  // From an empty file up to the full buffer and a run of zeros: none holds a header, so none may
  // pass, whatever its sum.
  const std::string cases[] = {"", "M", "MZ\x01\x02", pe.substr(0, 512), pe, std::string(300, '\0')};
  for (const std::string& bytes : cases) {
    MemSource src(bytes);
    pack::TFileInfoRec hdr;
    WalkParams p;
    EXPECT_FALSE(PreparePayloadWalk(src, hdr, p)) << bytes.size() << " bytes";
  }
}

TEST(UnPackGate, SoundDiskFileFillsTheWalk) {
  // A disk file: records, then the header record with the checksum test off.
  std::string bytes = StoredBlock(Rec("|a.txt|0|", "abc"));
  // Value-initialized so every field not set below is zero.
  pack::TFileInfoRec h{};
  h.StringBlocks = 2;
  // The records start at the very beginning of this disk file.
  h.DataOffset = 0;
  h.FilesCount = 1;
  h.Magic = pack::kMagic;
  h.Checksum = pack::kNoChecksum;
  // 3 is the length of "abc", the one file's data.
  h.SpaceNeeded[0] = 3;
  h.HeaderLen = pack::kHeaderLen;
  // The header record is appended byte for byte as it sits in memory, after the records.
  bytes.append(reinterpret_cast<const char*>(&h), sizeof h);
  MemSource src(bytes);
  pack::TFileInfoRec hdr;
  WalkParams p;
  ASSERT_TRUE(PreparePayloadWalk(src, hdr, p));
  EXPECT_EQ(p.fileLen, bytes.size());
  EXPECT_EQ(p.records, 1);
  // The data limit comes from the first SpaceNeeded entry.
  EXPECT_EQ(p.dataLimit, 3u);
  EXPECT_EQ(p.stringBlocks, 2u);
}
