// Platform-free rules of the mark-up message box (see ZMsgBoxLayout.h); the
// Win32 box in ZMsgBox.w32.cpp feeds them system metrics and text extents.
#include "ui/ZMsgBoxLayout.h"

#include <algorithm>

#include "util/Utils.h"

const char* const MsgBoxDefaultButtons = "|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|";
const char* const MsgBoxDefaultCaptions = "|Error|Attention|Confirm|";

namespace {

char UpChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Removes `len` characters at `pos` from the text and from its upper-cased twin,
// which is searched so that tags match in any case.
void EraseBoth(std::string& text, std::string& upper, size_t pos, size_t len) {
  text.erase(pos, len);
  upper.erase(pos, len);
}

}  // namespace

MsgMarkup ParseMsgMarkup(const std::string& text) {
  MsgMarkup out;
  std::string t = ExpandEscapes(text);
  // A heading starts with "<<b>" so that the caption's own text cannot merge
  // with the opening tag; one "<" of it is a guard, not text.
  if (t.compare(0, 4, "<<b>") == 0) t.erase(0, 1);
  std::string u = UpperCase(t);
  for (size_t p = u.find("<B>"); p != std::string::npos; p = u.find("<B>")) {
    EraseBoth(t, u, p, 3);
    const size_t q = u.find("</B>");
    if (q != std::string::npos && q > p) {
      EraseBoth(t, u, q, 4);
      out.runs.push_back(MsgBoldRun{static_cast<uint16_t>(p), static_cast<uint16_t>(q)});
    }
  }
  for (size_t q = u.find("</B>"); q != std::string::npos; q = u.find("</B>")) EraseBoth(t, u, q, 4);
  out.text = t;
  return out;
}

std::string BuildHeadingText(const std::string& caption, const std::string& text) {
  std::string head = caption;
  if (Pos(caption, MsgBoxDefaultCaptions) > 0) head = UpperCase(head);
  return "<<b>" + head + "</b><P><P>" + text + "<P>";
}

uint32_t MsgFlagsForCharset(uint32_t flags, int charset) {
  if (charset == 177 || charset == 178) flags |= MsgBoxRight | MsgBoxRtlReading;
  return flags;
}

std::vector<std::string> MsgMeasureLines(const std::string& text) {
  std::vector<std::string> lines;
  MsgForEachMeasureLine(text, [&lines](const std::string& line) { lines.push_back(line); });
  return lines;
}

int MsgLineHeight(int tmHeight, int tmExternalLeading, const std::string& faceName) {
  const int l = tmHeight + tmExternalLeading;
  return SameTrimmedText(faceName, "MS PGothic") ? l + 1 : l;
}

void MsgMeasureAdd(MsgSize& s, int w, int lineHeight) {
  if (w < 0) w = 0;
  s.w = std::max(s.w, w + 10);
  s.h += (w / MsgWrapWidth + 1) * lineHeight;
}

MsgSize MsgMeasure(const std::vector<int>& lineWidths, int lineHeight) {
  MsgSize s;
  for (int w : lineWidths) MsgMeasureAdd(s, w, lineHeight);
  s.w = std::min(s.w, MsgWrapWidth);
  return s;
}

MsgSize MsgBoxOuterSize(int ctlW, int ctlH, const MsgFrameMetrics& m) {
  const int margin = ctlW < 200 ? 64 : 32;
  const int vmargin = ctlH < 39 ? 45 : 32;
  MsgSize s;
  s.w = std::max(MsgBoxMinWidth, ctlW + MsgIconStripWidth + 2 * margin + 2 * m.cxFrame);
  s.h = ctlH + 36 + 2 * vmargin + 2 * m.cyFrame + m.cyCaption;
  return s;
}

MsgRect MsgTextRect(int cw, int ch, int ctlW, int ctlH) {
  MsgRect r;
  r.x = MsgIconStripWidth + (cw - MsgIconStripWidth - ctlW) / 2;
  r.y = (ch - 36 - ctlH) / 2;
  r.w = ctlW;
  r.h = ch - r.y - 39;
  return r;
}

MsgRect MsgButtonRect(int cw, int ch, int index, int count) {
  MsgRect r;
  r.x = cw - 80 - 70 * (count - 1 - index);
  r.y = ch - 29;
  r.w = 70;
  r.h = 23;
  return r;
}

std::vector<MsgButtonDef> MsgButtonSet(uint32_t flags) {
  // Per set: the count, then (list item, result code) of each button.
  static const uint8_t kSets[6][7] = {
      {1, 0, 1},             // OK
      {2, 0, 1, 1, 2},       // OK, Cancel
      {3, 4, 3, 5, 4, 6, 5}, // Abort, Retry, Ignore
      {3, 2, 6, 3, 7, 1, 2}, // Yes, No, Cancel
      {2, 2, 6, 3, 7},       // Yes, No
      {2, 5, 4, 1, 2},       // Retry, Cancel
  };
  const uint32_t set = flags & MsgBoxButtonSetMask;
  if (set >= 6) return {};
  const uint8_t* row = kSets[set];
  std::vector<MsgButtonDef> defs(row[0]);
  for (MsgButtonDef& d : defs) {
    d.item = *++row;
    d.code = *++row;
  }
  return defs;
}

int MsgIconId(uint32_t flags) {
  switch (flags & MsgBoxIconMask) {
    case 0x10: return 32513;  // IDI_HAND
    case 0x20: return 32514;  // IDI_QUESTION
    case 0x30: return 32515;  // IDI_EXCLAMATION
    case 0x40: return 32516;  // IDI_ASTERISK
    default: return 0;
  }
}

int MsgFocusTarget(int index, int count) {
  if (count <= 0) return -1;
  int t = (index < 0 ? index + count : index) % count;
  if (t < 0) t += count;
  return t;
}

char MsgAccelChar(const std::string& caption) {
  const size_t amp = caption.find('&');
  if (amp == std::string::npos) return caption.empty() ? 0 : caption[0];
  return amp + 1 < caption.size() ? caption[amp + 1] : 0;
}

int MsgAccelButton(int vk, const std::vector<std::string>& captions) {
  if (vk < 'A' || vk > 'Z') return -1;
  int hit = -1;
  for (size_t i = 0; i < captions.size(); ++i) {
    const char a = MsgAccelChar(captions[i]);
    if (a != 0 && UpChar(a) == static_cast<char>(vk)) hit = static_cast<int>(i);
  }
  return hit;
}

int MsgCharButton(char ch, const std::vector<std::string>& captions) {
  if (ch == 0) return -1;
  for (size_t i = 0; i < captions.size(); ++i) {
    const std::string& c = captions[i];
    if (c.size() >= 2 && (c[1] == ch || c[1] == UpChar(ch))) return static_cast<int>(i);
  }
  return -1;
}
