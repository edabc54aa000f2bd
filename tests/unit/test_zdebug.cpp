// Run-log name and line format, line-end normalisation, exception lines and
// the 128-byte chunker behind the debug channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/ZDebug.h"

namespace {

// Fills the six fields the log line prints; any other member keeps its default.
DateTime Stamp(int y, int mo, int d, int h, int mi, int s) {
  DateTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  return t;
}

// Layout: day, month, two-digit year, time, one space, the thread id right-aligned in five
// columns, the indent as given, the message and CR LF; an id wider than five digits pushes the
// rest right, as 123456 does.
TEST(RunLogLine, FieldsAndPadding) {
  struct Case {
    DateTime when;
    char dateSep, timeSep;
    uint32_t tid;
    const char* indent;
    const char* msg;
    const char* expect;
  };
  const Case cases[] = {
      {Stamp(2024, 3, 7, 9, 5, 1), '/', ':', 12, "   ", "PerformAutoUpdate() - START",
       "07/03/24 09:05:01    12   PerformAutoUpdate() - START\r\n"},
      {Stamp(2024, 3, 7, 9, 5, 1), '/', ':', 123456, "   ", "x", "07/03/24 09:05:01 123456   x\r\n"},
      {Stamp(2024, 3, 7, 9, 5, 1), '/', ':', 12345, " X ", "x", "07/03/24 09:05:01 12345 X x\r\n"},
      {Stamp(1999, 12, 31, 23, 59, 58), '.', ':', 7, " X ", "", "31.12.99 23:59:58     7 X \r\n"},
      {Stamp(2000, 1, 1, 0, 0, 0), '-', '.', 0, "   ", "", "01-01-00 00.00.00     0   \r\n"},
      {Stamp(2105, 10, 20, 12, 30, 45), '/', ':', 4294967295u, "   ", "max id",
       "20/10/05 12:30:45 4294967295   max id\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatRunLogLine(c.when, c.dateSep, c.timeSep, c.tid, c.indent, c.msg), c.expect) << c.expect;
  }
}

TEST(RunLogLine, MessageKeptUnchanged) {
  std::string msg = "a\tb %s %d \r\n inner";
  // Tabs, printf-style markers and embedded line ends reach the line untouched.
  std::string line = FormatRunLogLine(Stamp(2020, 1, 2, 3, 4, 5), '/', ':', 1, "   ", msg);
  EXPECT_EQ(line, "02/01/20 03:04:05     1   " + msg + "\r\n");
}

// The file name gets an X_ prefix unless it already starts with upper-case X_, and only its last
// extension, in any case, becomes .log; dots and X_ in folder names are ignored, and a name
// without extension simply gains .log.
TEST(RunLogName, PrefixAndExtension) {
  const struct {
    const char* exe;
    const char* log;
  } cases[] = {
      {"C:\\Apps\\Tool.AutoUpdate.exe", "C:\\Apps\\X_Tool.AutoUpdate.log"},
      {"C:\\Apps\\X_Tool.AutoUpdate.exe", "C:\\Apps\\X_Tool.AutoUpdate.log"},
      {"C:\\Apps\\x_a.exe", "C:\\Apps\\X_x_a.log"},
      {"C:\\Apps\\agent", "C:\\Apps\\X_agent.log"},
      {"C:\\My.Folder\\agent", "C:\\My.Folder\\X_agent.log"},
      {"C:\\X_\\setup.EXE", "C:\\X_\\X_setup.log"},
      {"C:\\a\\X_.exe", "C:\\a\\X_.log"},
      {"\\\\server\\share\\up.exe", "\\\\server\\share\\X_up.log"},
      {"up.exe", "X_up.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunLogNameFor(c.exe), c.log) << c.exe;
}

// An existing CR LF stays one pair while every lone CR or LF becomes CR LF, so \n\r gives two
// breaks and \r\r\n\n three.
TEST(LineEnds, NormalisedToCrLf) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a\r\nb", "a\r\nb"},
      {"a\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"},
      {"\n\r", "\r\n\r\n"},
      {"\r\r\n\n", "\r\n\r\n\r\n"},
      {"x\n", "x\r\n"},
      {"x\r", "x\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeLineEnds(c.in), c.out) << c.in;
}

// The detail and its separator appear only for a non-empty detail; a null message prints as
// nothing.
TEST(ExceptionLineText, DetailPartOnlyWhenGiven) {
  EXPECT_EQ(ExceptionLine("boom", "YieldX", ""), " --- YieldX() --- boom");
  EXPECT_EQ(ExceptionLine("bad", "Utils.GetExeVersion", "C:\\a.exe"), " --- Utils.GetExeVersion() --- C:\\a.exe --- bad");
  EXPECT_EQ(ExceptionLine(nullptr, "R", ""), " --- R() --- ");
}

struct Collected {
  std::vector<std::string> chunks;
  // Copies the chunk as a C string, so the copy ends at the first zero byte.
  static void Sink(const char* chunk, void* ctx) { static_cast<Collected*>(ctx)->chunks.push_back(chunk); }
};

std::vector<size_t> Lengths(const std::vector<std::string>& chunks) {
  std::vector<size_t> out;
  for (const auto& c : chunks) out.push_back(c.size());
  return out;
}

// What a line-write does: the text, CR LF, then a flush.
void WriteLine(DebugChunker& d, const std::string& text) {
  d.Write(text.data(), text.size());
  d.Write("\r\n", 2);
  d.Flush();
}

// Text plus CR LF is cut into 128-byte pieces: 300 + 2 = 302 gives 128, 128 and 46, while 126 + 2
// = 128 and 254 + 2 = 256 fill whole chunks and no empty chunk follows.
TEST(DebugChunker, LineWritesCutAt128) {
  const struct {
    size_t length;
    std::vector<size_t> chunks;
  } cases[] = {
      {300, {128, 128, 46}}, {126, {128}}, {127, {128, 1}}, {128, {128, 2}}, {0, {2}}, {254, {128, 128}},
  };
  for (const auto& c : cases) {
    Collected got;
    DebugChunker d(Collected::Sink, &got);
    std::string text;
    for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    WriteLine(d, text);
    EXPECT_EQ(Lengths(got.chunks), c.chunks) << c.length;
    std::string joined;
    for (const auto& s : got.chunks) joined += s;
    EXPECT_EQ(joined, text + "\r\n");
  }
}

TEST(DebugChunker, PartialWritesGatherUntilFlush) {
  Collected got;
  DebugChunker d(Collected::Sink, &got);
  d.Write("abc", 3);
  d.Write("def", 3);
  // Fewer than 128 bytes are held back until Flush.
  EXPECT_TRUE(got.chunks.empty());
  d.Flush();
  d.Flush();  // an empty buffer delivers nothing
  ASSERT_EQ(got.chunks.size(), 1u);
  EXPECT_EQ(got.chunks[0], "abcdef");
}

TEST(DebugChunker, ZeroByteEndsTheChunkText) {
  Collected got;
  DebugChunker d(Collected::Sink, &got);
  // Delivery stops at the zero byte, so "right" and its CR LF never show.
  WriteLine(d, std::string("left\0right", 10));
  WriteLine(d, "next");
  ASSERT_EQ(got.chunks.size(), 2u);
  EXPECT_EQ(got.chunks[0], "left");
  EXPECT_EQ(got.chunks[1], "next\r\n");  // the rest of the cut chunk does not leak into the next
}

// A sink that writes to the same chunker again, as a viewer message handled
// during delivery could: the re-entered text must come out whole and after.
struct Reentrant {
  // Set after construction, because the chunker takes this object as its context first.
  DebugChunker* d = nullptr;
  std::vector<std::string> chunks;
  // Allows a single nested write, so delivery does not recurse without end.
  bool inner = false;
  static void Sink(const char* chunk, void* ctx) {
    auto* self = static_cast<Reentrant*>(ctx);
    self->chunks.push_back(chunk);
    if (!self->inner) {
      self->inner = true;
      self->d->Write("nested", 6);
      self->d->Flush();
    }
  }
};

TEST(DebugChunker, ReentrantWriteDuringDelivery) {
  Reentrant r;
  DebugChunker d(Reentrant::Sink, &r);
  r.d = &d;
  WriteLine(d, "outer");
  // A second flush sends anything held back during the nested delivery; the checks still allow
  // only two chunks, in this order.
  d.Flush();
  ASSERT_EQ(r.chunks.size(), 2u);
  EXPECT_EQ(r.chunks[0], "outer\r\n");
  EXPECT_EQ(r.chunks[1], "nested");
}

}  // namespace
