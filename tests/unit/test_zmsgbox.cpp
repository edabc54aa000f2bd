// Tables for the message box's platform-free rules: mark-up parsing, text
// measurement, box geometry, button sets, focus and accelerator matching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ZMsgBoxLayout.h"

namespace {

using Runs = std::vector<MsgBoldRun>;

struct MarkupCase {
  const char* name;
  std::string in;
  std::string text;
  Runs runs;
};

// Tags match in either case; a doubled backslash before lower-case n or t becomes a break or tab;
// runs count positions in the finished text, end exclusive. A closing tag where an opening one is
// expected drops that pair and every later run while earlier runs stay, an empty pair acts as such
// a tag, and a '<' before an opening tag is dropped only at the text's start.
TEST(ZMsgBoxMarkup, TextAndBoldRuns) {
  const MarkupCase cases[] = {
      {"plain", "Hello world", "Hello world", {}},
      {"line breaks any case", "a<P>b<p>c", "a\r\nb\r\nc", {}},
      {"tabs any case", "a<T>b<t>c", "a\tb\tc", {}},
      {"escaped line break", "x\\\\ny", "x\r\ny", {}},
      {"escaped tab", "x\\\\ty", "x\ty", {}},
      {"single backslash n unchanged", "x\\ny", "x\\ny", {}},
      {"single backslash t unchanged", "x\\ty", "x\\ty", {}},
      {"escape needs lower-case letter", "x\\\\Ny\\\\Tz", "x\\\\Ny\\\\Tz", {}},
      {"angle tags are not escapes", "<N><p >", "<N><p >", {}},
      {"simple pair", "a<B>bold</B>c", "aboldc", {{1, 5}}},
      {"lower open, upper close", "a<b>bold</B>c", "aboldc", {{1, 5}}},
      {"upper open, lower close", "<B>x</b>y", "xy", {{0, 1}}},
      {"two pairs", "<b>a</b>-<B>bc</B>", "a-bc", {{0, 1}, {2, 4}}},
      {"unclosed opening tag", "a<B>b and more", "ab and more", {}},
      {"unclosed after a good pair", "<B>x</B>y<B>z", "xyz", {{0, 1}}},
      {"stray closing tag removed", "a</b>b</B>c", "abc", {}},
      {"closing tag before next opening kills that pair", "a</B>b<B>c</B>d", "abcd", {}},
      {"closing tag before next opening kills every later pair", "<B>a</B>b</B>c<B>d</B>e<B>f</B>", "abcdef",
       {{0, 1}}},
      {"empty pair leaves its closing tag behind", "<B></B>x<B>y</B>", "xy", {}},
      {"bold across a line break", "x<B>1<P>2</B>", "x1\r\n2", {{1, 5}}},
      {"positions count the final text", "<P><B>t</B><T><b>u</b>", "\r\nt\tu", {{2, 3}, {4, 5}}},
      {"guard of a heading dropped only at the start", "x<<b>y</b>", "x<y", {{2, 3}}},
      {"heading guard", "<<b>HEAD</b>\r\n\r\nbody", "HEAD\r\n\r\nbody", {{0, 4}}},
  };
  for (const MarkupCase& c : cases) {
    const MsgMarkup m = ParseMsgMarkup(c.in);
    EXPECT_EQ(m.text, c.text) << c.name;
    EXPECT_EQ(m.runs, c.runs) << c.name;
  }
}

// 70000 modulo 65536 is 4464, yet the text keeps all 70001 characters.
TEST(ZMsgBoxMarkup, RunPositionsAreSixteenBit) {
  // The run sits beyond 65,535 characters: its positions are kept modulo 2^16.
  const std::string pad(70000, 'x');
  const MsgMarkup m = ParseMsgMarkup(pad + "<B>y</B>");
  ASSERT_EQ(m.runs.size(), 1u);
  EXPECT_EQ(m.runs[0].start, static_cast<uint16_t>(70000));
  EXPECT_EQ(m.runs[0].end, static_cast<uint16_t>(70001));
  EXPECT_EQ(m.text.size(), 70001u);
}

// The caption becomes a bold heading behind a guard '<', then two breaks, the text and one more
// break; here Error, Attention and Confirm are upper-cased while Setup and Fehler stay as given.
TEST(ZMsgBoxMarkup, HeadingText) {
  struct Case {
    std::string caption, text, built;
  } cases[] = {
      {"Error", "Disk full", "<<b>ERROR</b><P><P>Disk full<P>"},
      {"Attention", "x", "<<b>ATTENTION</b><P><P>x<P>"},
      {"Confirm", "", "<<b>CONFIRM</b><P><P><P>"},
      {"Setup", "x", "<<b>Setup</b><P><P>x<P>"},
      {"Fehler", "x", "<<b>Fehler</b><P><P>x<P>"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildHeadingText(c.caption, c.text), c.built) << c.caption;

  // What the box then shows: bold caption, an empty line, the text, a break.
  const MsgMarkup m = ParseMsgMarkup(BuildHeadingText("Error", "Disk <b>C:</b> full"));
  EXPECT_EQ(m.text, "ERROR\r\n\r\nDisk C: full\r\n");
  // ERROR covers 0..5; the second run starts after ERROR, two CR LF pairs and "Disk ", at 5 + 4 +
  // 5 = 14.
  EXPECT_EQ(m.runs, (Runs{{0, 5}, {14, 16}}));
}

// Only charsets 177 and 178 OR 0x180000 into the flags, keeping the caller's bits; the neighbours
// 176 and 179 and any other charset leave the flags unchanged.
TEST(ZMsgBoxMarkup, RightToLeftCharsets) {
  const struct {
    int charset;
    uint32_t flags, expected;
  } cases[] = {
      {177, 0x24, 0x180024}, {178, 0, 0x180000}, {0, 0x24, 0x24}, {1, 0, 0}, {176, 0, 0}, {179, 0, 0},
      {186, 0x80000, 0x80000},
  };
  for (const auto& c : cases) EXPECT_EQ(MsgFlagsForCharset(c.flags, c.charset), c.expected) << c.charset;
}

// Lines split at CR LF, lone LF or lone CR; a trailing break adds no empty line, and empty text is
// measured as one space.
TEST(ZMsgBoxMeasure, LinesThatAreMeasured) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {" "}},
      {"one", {"one"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(MsgMeasureLines(c.text), c.lines) << c.text;
}

// Height is font height plus leading, with one pixel more for MS PGothic, matched ignoring case
// and surrounding spaces; MS Gothic gets nothing extra.
TEST(ZMsgBoxMeasure, LineHeight) {
  EXPECT_EQ(MsgLineHeight(13, 0, "Tahoma"), 13);
  EXPECT_EQ(MsgLineHeight(13, 2, "Tahoma"), 15);
  EXPECT_EQ(MsgLineHeight(13, 2, "MS PGothic"), 16);
  EXPECT_EQ(MsgLineHeight(13, 0, "  ms pgothic "), 14);
  EXPECT_EQ(MsgLineHeight(13, 0, "MS Gothic"), 13);
}

// Width is the widest extent plus 10, capped at 600; each line takes extent / 600 + 1 rows, so
// 1300 gives 3 rows, 600 already 2, and the mixed case 1 + 3 = 4 rows, 52 pixels.
TEST(ZMsgBoxMeasure, WidthAndHeightFromLineExtents) {
  const struct {
    const char* name;
    std::vector<int> widths;
    MsgSize size;
  } cases[] = {
      {"short line", {100}, {110, 13}},
      {"1300 px is three lines, width capped", {1300}, {600, 39}},
      {"599 px fits one line", {599}, {600, 13}},
      {"600 px wraps once", {600}, {600, 26}},
      {"widest line wins", {100, 250, 40}, {260, 39}},
      {"empty line still counts", {0, 50}, {60, 26}},
      {"mixed wrap", {10, 1250}, {600, 52}},
  };
  for (const auto& c : cases) EXPECT_EQ(MsgMeasure(c.widths, 13), c.size) << c.name;
}

// At ten pixels a character the empty text measures its one space as 10 + 10 = 20, and the
// trailing break adds no third line.
TEST(ZMsgBoxMeasure, TextThroughExtentFunction) {
  const auto tenPerChar = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
  EXPECT_EQ(MsgMeasureText("", 13, tenPerChar), (MsgSize{20, 13}));  // one blank
  EXPECT_EQ(MsgMeasureText("abc\r\nde\r\n", 13, tenPerChar), (MsgSize{40, 26}));
  EXPECT_EQ(MsgMeasureText(std::string(130, 'x'), 13, tenPerChar), (MsgSize{600, 39}));
}

TEST(ZMsgBoxMeasure, BoldWidthSearch) {
  // A fake text control: it needs `need` pixels for its bold text and asks for
  // twice the height while it is narrower.
  struct Fake {
    int need, h;
    std::vector<int> widths;
    MsgSize operator()(int width) {
      widths.push_back(width);
      return MsgSize{width, width >= need ? h : 2 * h};
    }
  };
  {
    Fake f{150, 26, {}};
    // The height already matches at the starting width, so one call settles it.
    EXPECT_EQ(MsgBoldWidthSearch(200, 26, std::ref(f)), 200);
    EXPECT_EQ(f.widths, (std::vector<int>{200}));
  }
  {
    Fake f{225, 26, {}};
    // The width grows by 10 from 200 until the height falls to the target at 230.
    EXPECT_EQ(MsgBoldWidthSearch(200, 26, std::ref(f)), 230);
    EXPECT_EQ(f.widths, (std::vector<int>{200, 210, 220, 230}));
  }
  {
    Fake f{900, 26, {}};
    // The final width is 10 past the last try of 400.
    EXPECT_EQ(MsgBoldWidthSearch(200, 26, std::ref(f)), 410);
    ASSERT_EQ(f.widths.size(), 22u);  // 21 steps, then the fallback width
    EXPECT_EQ(f.widths[20], 400);
    EXPECT_EQ(f.widths.back(), 410);
  }
}

// The frame adds 8 across and 8 + 18 down, a fixed 54 across and 36 down is added, and margins add
// 128 and 90 for small text but 64 and 64 from 200 × 39 on; 250 × 39 gives 250 + 54 + 64 + 8 =
// 376, while 200 × 39 gives 326, raised to the 360 minimum.
TEST(ZMsgBoxGeometry, OuterSize) {
  const MsgFrameMetrics fm{4, 4, 18};
  const struct {
    int w, h;
    MsgSize size;
  } cases[] = {
      {100, 13, {360, 13 + 36 + 90 + 8 + 18}},   // narrow: 64 margins, min width
      {199, 38, {199 + 54 + 128 + 8, 38 + 36 + 90 + 26}},
      {200, 39, {360, 39 + 36 + 64 + 26}},       // 32 margins from 200 x 39 on
      {250, 39, {250 + 54 + 64 + 8, 165}},
      {610, 200, {610 + 54 + 64 + 8, 200 + 36 + 64 + 26}},
  };
  for (const auto& c : cases) EXPECT_EQ(MsgBoxOuterSize(c.w, c.h, fm), c.size) << c.w << "x" << c.h;
}

// The minimum width holds for every width tried and both frames, including all zeros.
TEST(ZMsgBoxGeometry, NeverNarrowerThanMinimum) {
  for (int w = 0; w <= 700; w += 7)
    for (const MsgFrameMetrics& fm : {MsgFrameMetrics{0, 0, 0}, MsgFrameMetrics{8, 8, 23}})
      EXPECT_GE(MsgBoxOuterSize(w, 13, fm).w, MsgBoxMinWidth) << w;
}

TEST(ZMsgBoxGeometry, TextControlAndButtons) {
  // Client area of the 100 x 13 box above: 352 x 139.
  EXPECT_EQ(MsgTextRect(352, 139, 100, 13), (MsgRect{153, 45, 100, 55}));
  // Halves round toward zero, also when the control is wider than the space.
  EXPECT_EQ(MsgTextRect(100, 139, 57, 13), (MsgRect{49, 45, 57, 55}));
  // In all three rows x = 54 + (client width − 54 − control width) / 2, here 54 + 23 = 77, and the
  // height reaches 39 pixels above the client bottom: 100 − 39 + 3 = 64.
  EXPECT_EQ(MsgTextRect(400, 100, 300, 70), (MsgRect{77, -3, 300, 64}));

  const struct {
    int index, count, x;
  } cases[] = {{0, 1, 272}, {0, 2, 202}, {1, 2, 272}, {0, 3, 132}, {1, 3, 202}, {2, 3, 272}};
  // Buttons are 70 × 23 and touch: the last starts at 352 − 80 = 272 and each earlier one 70
  // further left, all at 139 − 29 = 110.
  for (const auto& c : cases)
    EXPECT_EQ(MsgButtonRect(352, 139, c.index, c.count), (MsgRect{c.x, 110, 70, 23})) << c.index << "/" << c.count;
}

// The low four bits pick the (item, code) set; 0x52024 has 4 there, and 6 or 15 yield no buttons.
TEST(ZMsgBoxButtons, Sets) {
  using Defs = std::vector<std::pair<int, int>>;
  const struct {
    uint32_t flags;
    Defs defs;
  } cases[] = {
      {0, {{0, 1}}},
      {1, {{0, 1}, {1, 2}}},
      {2, {{4, 3}, {5, 4}, {6, 5}}},
      {3, {{2, 6}, {3, 7}, {1, 2}}},
      {0x52024, {{2, 6}, {3, 7}}},  // other bits do not matter
      {5, {{5, 4}, {1, 2}}},
      {6, {}},
      {15, {}},
  };
  for (const auto& c : cases) {
    Defs got;
    for (const MsgButtonDef& d : MsgButtonSet(c.flags)) got.push_back({d.item, d.code});
    EXPECT_EQ(got, c.defs) << c.flags;
  }
}

// Only 0x10 to 0x40 in the icon nibble yield an icon; the low bits of 0x21 are ignored and 0x50 or
// higher gives 0.
TEST(ZMsgBoxButtons, Icons) {
  const struct {
    uint32_t flags;
    int id;
  } cases[] = {{0x10, 32513}, {0x21, 32514}, {0x30, 32515}, {0x40, 32516}, {0, 0}, {0x50, 0}, {0xF0, 0}};
  for (const auto& c : cases) EXPECT_EQ(MsgIconId(c.flags), c.id) << c.flags;
}

// The index wraps modulo the count into 0..count − 1, so −1 is the last button and 4 of 3 is 1;
// with no buttons the result is −1. MsgDefButtonIndex reads the nibble at bits 8 to 11.
TEST(ZMsgBoxButtons, FocusTarget) {
  const struct {
    int index, count, target;
  } cases[] = {
      {0, 1, 0}, {3, 1, 0}, {1, 2, 1}, {3, 2, 1}, {-1, 2, 1}, {-1, 3, 2}, {-2, 1, 0}, {-2, 3, 1},
      {2, 3, 2}, {4, 3, 1}, {0, 0, -1}, {-1, 0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MsgFocusTarget(c.index, c.count), c.target) << c.index << "/" << c.count;
  EXPECT_EQ(MsgDefButtonIndex(0x52224), 2);
  EXPECT_EQ(MsgDefButtonIndex(0x300), 3);
}

// The accelerator is the character after '&', or the first character when there is none, and '&'
// at the end gives none; letters compare without case, the last match wins, and codes outside 'A'
// to 'Z', such as '1', 0x61 and 0x72, never match.
TEST(ZMsgBoxButtons, AcceleratorKeys) {
  using Caps = std::vector<std::string>;
  const Caps okCancel = {"&OK", "&Cancel"};
  const struct {
    const char* name;
    Caps caps;
    int vk;
    int button;
  } cases[] = {
      {"C presses Cancel", okCancel, 'C', 1},
      {"O presses OK", okCancel, 'O', 0},
      {"no such accelerator", okCancel, 'Y', -1},
      {"accelerator inside the caption", {"Can&cel", "&Yes"}, 'C', 0},
      {"lower-case accelerator", {"&ok", "&cancel"}, 'C', 1},
      {"no ampersand: first character", {"Retry", "Cancel"}, 'R', 0},
      {"ampersand at the end: none", {"OK&", "x"}, 'O', -1},
      {"empty caption", {"", "&No"}, 'N', 1},
      {"last of several wins", {"&Yes", "&Yeah", "&No"}, 'Y', 1},
      {"last of three wins", {"&Abort", "&Again", "&Always"}, 'A', 2},
      {"only letter keys", {"&1", "&x"}, '1', -1},
      {"numpad keys are not letters", {"&Abort", "&Retry"}, 0x61, -1},
      {"function keys are not letters", {"&Retry", "&Cancel"}, 0x72, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MsgAccelButton(c.vk, c.caps), c.button) << c.name;
}

// Each caption's second character is compared, the first match winning; a lower-case typed letter
// also matches its upper-case form but not the reverse, and a one-character caption never matches.
TEST(ZMsgBoxButtons, TypedCharacters) {
  using Caps = std::vector<std::string>;
  const struct {
    const char* name;
    Caps caps;
    char ch;
    int button;
  } cases[] = {
      {"second character, typed in lower case", {"&Yes", "&No"}, 'n', 1},
      {"second character, typed in upper case", {"&Yes", "&No"}, 'Y', 0},
      {"first button wins", {"&OK", "&Other", "&Out"}, 'o', 0},
      {"third only", {"&Abort", "&Retry", "&Ignore"}, 'i', 2},
      {"caption without ampersand", {"Ok"}, 'k', 0},
      {"lower-case caption letter needs the same typed letter", {"Ok"}, 'K', -1},
      {"one-character caption has no second character", {"&", "N"}, 'N', -1},
      {"no match", {"&Yes", "&No"}, 'x', -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MsgCharButton(c.ch, c.caps), c.button) << c.name;
}

}  // namespace
