// The platform-free pieces of the web setup: the download question, the
// no-connection text, the local copy's path and the agent copy of a web stub.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "launcher/StubUtil.h"
#include "payload/PackX.h"
#include "payload/PeImage.h"
#include "util/FileIO.h"

namespace {

// Stores v low byte first at `at`; operator[] does not grow the string, so the four bytes must
// already exist, which is why WebStub sizes the image before writing headers.
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = char(v >> (8 * i));
}

// Reads back four bytes at `at` through GetU32LE, the counterpart of Put32, to check entries the
// code under test rewrote.
uint32_t Get32(const std::string& b, size_t at) { return GetU32LE(b.data() + at); }

// The PE signature sits at 0x100, the offset stored at 0x3C, and its 4 bytes plus the 20-byte file
// header put the optional header at 0x118.
constexpr size_t kOpt = 0x100 + 24;         // optional header of the test image
// A PE32 optional header has 96 bytes before its data directories, each entry is 8 bytes and the
// certificate table is entry 4, so 0x118 + 96 + 32 = 0x198; PE32+ has 112 bytes before them
// instead.
constexpr size_t kCertEntry = kOpt + 96 + 32;  // PE32: data directory 4

// A PE32 image of `imageSize` bytes (16 data directories), a payload of
// `payloadBytes` and a 74-byte header record after it, then `trailing` bytes
// (a signature block) the certificate entry points at when `signedEntry`.
std::string WebStub(size_t imageSize, size_t payloadBytes, size_t trailing, bool signedEntry) {
  std::string b(imageSize, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x100);
  b.replace(0x100, 4, std::string("PE\0\0", 4));
  Put32(b, 0x100 + 20, 224);  // optional header size
  // 0x10B marks a PE32 optional header; offset 92 holds its directory count, 16 here, so entry 4
  // lies inside the table.
  Put32(b, kOpt, 0x10B);
  Put32(b, kOpt + 92, 16);
  b += std::string(payloadBytes, 'p');
  pack::TFileInfoRec hdr{};
  hdr.Tag = 1;
  hdr.StringBlocks = 3;
  hdr.DataOffset = uint32_t(imageSize);
  hdr.Magic = pack::kMagic;
  hdr.WebSetup = 1;
  hdr.HeaderLen = pack::kHeaderLen;
  b.append(reinterpret_cast<const char*>(&hdr), sizeof hdr);
  // The record closes the payload, so this is the length an agent copy must be cut to.
  const uint32_t end = uint32_t(b.size());
  Put32(b, pack::kPayloadEndLo, end);
  if (signedEntry) {
    // The entry holds the signature block's file offset and size, placed right after the payload
    // end.
    Put32(b, kCertEntry, end);
    Put32(b, kCertEntry + 4, uint32_t(trailing));
  }
  // Non-zero filler lets a comparison notice any trailing byte that survives the cut.
  for (size_t i = 0; i < trailing; i++) b += char('A' + i % 26);
  return b;
}

}  // namespace

TEST(WebSetupText, QuestionSize) {
  // Only the upper-case <SIZE> marker is replaced, at every place it occurs; the value is bytes
  // over 1,048,576 with fewer decimals as it grows (0.5 gives 0.500, 1 gives 1.00, 50 gives 50.0),
  // and negative, empty or partly numeric input gives 0.000.
  const std::string q = "Size: <SIZE> MB, again <SIZE>; <size> stays";
  struct Case {
    const char* size;
    const char* want;
  } cases[] = {
      {"52428800", "50.0"}, {"1048576", "1.00"}, {"524288", "0.500"}, {"0", "0.000"},
      {"-5", "0.000"},      {"", "0.000"},       {"12abc", "0.000"},  {"10485760", "10.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WebQuestionText(q, c.size),
              std::string("Size: ") + c.want + " MB, again " + c.want + "; <size> stays")
        << c.size;
}

// The detail follows two <P> breaks only when it is non-empty; JoinLocalPath adds one backslash
// unless the folder already ends in one, whatever the folder looks like, even when empty.
TEST(WebSetupText, NoConnectionAndLocalPath) {
  EXPECT_EQ(NoConnectionText("No net.", ""), "No net.");
  EXPECT_EQ(NoConnectionText("No net.", "The network is down."), "No net.<P><P>The network is down.");
  EXPECT_EQ(JoinLocalPath("C:\\dl", "setup.exe"), "C:\\dl\\setup.exe");
  EXPECT_EQ(JoinLocalPath("C:\\", "setup.exe"), "C:\\setup.exe");  // a root keeps one backslash
  EXPECT_EQ(JoinLocalPath("http://host/dir", "setup.exe"), "http://host/dir\\setup.exe");
  EXPECT_EQ(JoinLocalPath("", "setup.exe"), "\\setup.exe");
  EXPECT_EQ(NoConnectionText("", "The network is down."), "<P><P>The network is down.");
}

TEST(WebAgentCopy, CutAtThePayloadEndAndMarkedInItsHeader) {
  constexpr size_t kImage = 0x400, kPayload = 300;
  const size_t end = kImage + kPayload + pack::kHeaderLen;
  const size_t isAgent = end - pack::kHeaderLen + offsetof(pack::TFileInfoRec, IsAgent);
  struct Case {
    const char* what;
    size_t trailing;
    bool signedEntry;
  } cases[] = {
      {"nothing after the payload", 0, false},
      {"small signature", 2000, true},
      {"signature of 10,000 bytes and more", 15000, true},
      {"trailing bytes without a certificate entry", 12000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = WebStub(kImage, kPayload, c.trailing, c.signedEntry);
    std::string copy = original;
    ASSERT_TRUE(MakeAgentImage(copy));
    ASSERT_EQ(copy.size(), end);
    EXPECT_EQ(copy[isAgent], 1);
    // The original is a separate string, so this shows only the argument was changed.
    EXPECT_EQ(original[isAgent], 0);
    // The dropped signature is no longer claimed; nothing else changes.
    EXPECT_EQ(Get32(copy, kCertEntry), 0u);
    EXPECT_EQ(Get32(copy, kCertEntry + 4), 0u);
    std::string rest = copy, want = original.substr(0, end);
    // With the two places that may differ masked out, the kept bytes must equal the original's
    // first `end` bytes.
    rest[isAgent] = want[isAgent] = 0;
    rest.replace(kCertEntry, 8, 8, '\0');
    want.replace(kCertEntry, 8, 8, '\0');
    EXPECT_TRUE(rest == want);
    // The reader finds the copy's header and reads it as an agent's.
    MemSource src(copy);
    TGFileInfo info(src);
    EXPECT_TRUE(info.HasMagic());
    EXPECT_TRUE(info.IsAgent());
    EXPECT_TRUE(info.WebSetup());
  }
}

// An entry at 0x200 of 0x10 bytes ends inside the kept image, so it is left as it was.
TEST(WebAgentCopy, CertificateEntryInsideThePayloadStays) {
  std::string stub = WebStub(0x400, 300, 0, false);
  Put32(stub, kCertEntry, 0x200);
  Put32(stub, kCertEntry + 4, 0x10);
  ASSERT_TRUE(MakeAgentImage(stub));
  EXPECT_EQ(Get32(stub, kCertEntry), 0x200u);
  EXPECT_EQ(Get32(stub, kCertEntry + 4), 0x10u);
}

// Each case must return false and leave the bytes exactly as given: a payload end beyond the file,
// a byte 12 into the record flipped, and 40 written into the record's last four bytes as its
// length, too short to reach IsAgent.
TEST(WebAgentCopy, NoHeaderLeavesTheImageAlone) {
  const std::string good = WebStub(0x400, 300, 100, true);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"payload end past the file", [&] { std::string b = good; Put32(b, pack::kPayloadEndLo, 0x7FFFFFF0); return b; }()},
      {"no magic", [&] { std::string b = good; b[0x400 + 300 + 12] ^= 0x55; return b; }()},
      {"record too short to hold IsAgent",
       [&] { std::string b = good; Put32(b, 0x400 + 300 + pack::kHeaderLen - 4, 40); return b; }()},
  };
  for (const auto& c : cases) {
    std::string copy = c.bytes;
    EXPECT_FALSE(MakeAgentImage(copy)) << c.what;
    EXPECT_TRUE(copy == c.bytes) << c.what;
  }
}

// The result is the entry's file offset, or 0 when there are fewer than five directories, the
// magic is neither PE32 nor PE32+, or the file ends inside the eight-byte entry.
TEST(PeCertificateEntry, Pe32AndPe32PlusAndDamage) {
  std::string b = WebStub(0x400, 10, 0, false);
  MemSource pe32(b);
  EXPECT_EQ(PeCertificateEntry(pe32), kCertEntry);
  std::string plus = b;
  Put32(plus, kOpt, 0x20B);
  // PE32+ keeps its directory count at 108 and its directories from 112.
  Put32(plus, kOpt + 108, 16);
  MemSource p(plus);
  EXPECT_EQ(PeCertificateEntry(p), kOpt + 112 + 32);
  std::string few = b;
  Put32(few, kOpt + 92, 4);  // directories 0..3 only
  MemSource f(few);
  EXPECT_EQ(PeCertificateEntry(f), 0u);
  std::string rom = b;
  Put32(rom, kOpt, 0x107);
  MemSource r(rom);
  EXPECT_EQ(PeCertificateEntry(r), 0u);
  std::string cut = b.substr(0, kCertEntry + 4);
  MemSource c(cut);
  EXPECT_EQ(PeCertificateEntry(c), 0u);
}
