// Platform-free rules of the mark-up message box: mark-up parsing, text
// measurement arithmetic, box and control geometry, buttons, focus, accelerators.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Flags word: the MessageBox bits the box reads, plus its own close-disabled bit.
constexpr uint32_t MsgBoxButtonSetMask = 0x0000000F;
constexpr uint32_t MsgBoxIconMask = 0x000000F0;
constexpr uint32_t MsgBoxDefButtonMask = 0x00000F00;
constexpr uint32_t MsgBoxRight = 0x00080000;       // MB_RIGHT
constexpr uint32_t MsgBoxRtlReading = 0x00100000;  // MB_RTLREADING
constexpr uint32_t MsgBoxCloseDisabled = 0x10000000;
constexpr uint32_t MsgBoxAlwaysFlags = 0x00052000;  // task-modal, set-foreground, top-most

extern const char* const MsgBoxDefaultButtons;   // "|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|"
extern const char* const MsgBoxDefaultCaptions;  // "|Error|Attention|Confirm|"

// A bold range of the final text: 0-based, `end` exclusive. Positions are kept
// in 16 bits, as the text control's selection calls of the box take them.
struct MsgBoldRun {
  uint16_t start = 0;
  uint16_t end = 0;
  bool operator==(const MsgBoldRun& o) const { return start == o.start && end == o.end; }
};

struct MsgMarkup {
  std::string text;               // what the text control shows
  std::vector<MsgBoldRun> runs;   // in the order of their opening tags
};

// Escapes, the leading "<<b>" of a heading, then the <B>..</B> runs. An opening
// tag without a later closing tag is dropped; a closing tag that stands before
// the next opening tag keeps that and every later pair from becoming bold.
MsgMarkup ParseMsgMarkup(const std::string& text);
// The text of a box with a heading (owner mode 0): the caption, upper-cased when
// it is part of the default caption list, bold, then an empty line, the text and
// a final line break.
std::string BuildHeadingText(const std::string& caption, const std::string& text);
// RTL charsets (Hebrew 177, Arabic 178) add MB_RIGHT | MB_RTLREADING.
uint32_t MsgFlagsForCharset(uint32_t flags, int charset);

// ---- Measurement ----
// Lines that are measured: an empty text counts as one blank; CR LF, a lone CR
// and a lone LF each end a line (the control breaks at all three); an empty last
// line after a final break is not counted.
std::vector<std::string> MsgMeasureLines(const std::string& text);
// The same lines handed one by one to `take` (void(const std::string&)).
template <typename Take>
void MsgForEachMeasureLine(const std::string& text, const Take& take) {
  if (text.empty()) {
    take(std::string(" "));
    return;
  }
  std::string cur;
  bool open = false;  // a line has begun that no break has closed yet
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      take(cur);
      cur.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
      open = true;
    }
  }
  if (open) take(cur);
}
// tmHeight + tmExternalLeading, one more for "MS PGothic" (any case, blanks ignored).
int MsgLineHeight(int tmHeight, int tmExternalLeading, const std::string& faceName);
struct MsgSize {
  int w = 0;
  int h = 0;
  bool operator==(const MsgSize& o) const { return w == o.w && h == o.h; }
};
// W = widest line + 10, at most 600; every line adds (width div 600 + 1) lines of
// height: a line wider than 600 pixels wraps in the control.
MsgSize MsgMeasure(const std::vector<int>& lineWidths, int lineHeight);
constexpr int MsgWrapWidth = 600;  // the widest text line before the control wraps it
// Adds one line of that width to the sum `s` (whose w is capped at MsgWrapWidth
// only when all lines are in).
void MsgMeasureAdd(MsgSize& s, int width, int lineHeight);
// Lines of `text` measured with `extent` (pixel width of one line: int(const std::string&)).
// The callables are template parameters: the box calls each with one lambda,
// and a std::function would add its type-erasure code for nothing.
template <typename Extent>
MsgSize MsgMeasureText(const std::string& text, int lineHeight, const Extent& extent) {
  MsgSize s;
  MsgForEachMeasureLine(text, [&](const std::string& line) { MsgMeasureAdd(s, extent(line), lineHeight); });
  if (s.w > MsgWrapWidth) s.w = MsgWrapWidth;
  return s;
}
// The width search for a text with bold runs: bold is wider than the measured
// normal text, so widen the control in steps of 10 until the height it asks for
// (returned by `resize` for a width: MsgSize(int width)) is at most `h`.
// Returns the final width.
template <typename Resize>
int MsgBoldWidthSearch(int w, int h, const Resize& resize) {
  int widest = w;
  for (int i = 0; i <= 20; ++i) {
    const int width = w + 10 * i;
    const MsgSize asked = resize(width);
    if (asked.h <= h) return width;
    if (asked.w > widest) widest = asked.w;
  }
  resize(widest + 10);
  return widest + 10;
}

// ---- Geometry ----
struct MsgFrameMetrics {
  int cxFrame = 0;   // SM_CXFRAME
  int cyFrame = 0;   // SM_CYFRAME
  int cyCaption = 0; // SM_CYCAPTION
};
constexpr int MsgBoxMinWidth = 360;
// Outer size of the box for a text control of ctlW x ctlH.
MsgSize MsgBoxOuterSize(int ctlW, int ctlH, const MsgFrameMetrics& m);
struct MsgRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const MsgRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
// Text control inside a client area of cw x ch.
MsgRect MsgTextRect(int cw, int ch, int ctlW, int ctlH);
// Button `index` (0 = leftmost) of `count` buttons; they touch, the last ends 10
// pixels from the right edge.
MsgRect MsgButtonRect(int cw, int ch, int index, int count);
constexpr int MsgIconStripWidth = 54;

// ---- Buttons ----
struct MsgButtonDef {
  int item = 0;  // index in the button list
  int code = 0;  // result code (IDOK...)
};
// The buttons of the set in flags & 0xF, left to right; none for an unknown set.
std::vector<MsgButtonDef> MsgButtonSet(uint32_t flags);
// System icon resource id for the icon bits (IDI_HAND..IDI_ASTERISK), 0 for the
// program's own icon.
int MsgIconId(uint32_t flags);
// Index of the button that gets the focus for a wanted index (may be negative
// or past the end: it wraps), or -1 when there are no buttons.
int MsgFocusTarget(int index, int count);
// Index of the first-focus button from the flags (bits 8-11).
inline int MsgDefButtonIndex(uint32_t flags) { return static_cast<int>((flags & MsgBoxDefButtonMask) >> 8); }
// The character after the first "&", or the first character when there is
// none; 0 for an empty caption or a caption ending in "&".
char MsgAccelChar(const std::string& caption);
// Button pressed by a letter key (virtual key 'A'..'Z'): the last button whose
// accelerator matches, ignoring case; -1 when none matches or the key is no letter.
int MsgAccelButton(int vk, const std::vector<std::string>& captions);
// Button pressed by a typed character: the first button whose caption's second
// character equals the character or its upper case; -1 when none.
int MsgCharButton(char ch, const std::vector<std::string>& captions);
