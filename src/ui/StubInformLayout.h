// Platform-free rules of the rich-edit notice box: what a call shows or opens,
// which links may be opened, the text face and the layout of the client area.
#pragma once
#include <string>

// What ShowRichEditBox does with its text and link (the link already trimmed).
enum class InformAction {
  Nothing,   // nothing to show and nothing to open: the call returns false
  OpenLink,  // no text: the link is handed to the shell, no window
  ShowBox,   // the window with the text, with a button when `button` is set
};

struct InformPlan {
  InformAction action = InformAction::Nothing;
  bool button = false;     // the box has the button and its strip
  std::string linkRefused; // why a link that was given is neither opened nor offered; empty otherwise
};

// The link comes from a file fetched over plain HTTP: only web pages are handed
// to the shell, never a program, a share or a "file:" URL.
bool IsWebLink(const std::string& link);
// The link is trimmed of blanks before anything is decided.
InformPlan PlanInform(const std::string& text, const std::string& link);

// Face of the text: "Verdana" for an empty face or "Tahoma" (exact case),
// otherwise the face given.
std::string InformTextFace(const std::string& faceName);
constexpr int InformTextCellHeight = 15;  // pixels, not scaled with the screen density

constexpr int InformStripHeight = 43;  // separator line plus button strip
constexpr int InformButtonWidth = 160;
constexpr int InformButtonHeight = 25;
constexpr int InformButtonFromBottom = 33;
constexpr int InformTextLeft = 3;

struct InformRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const InformRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Places of the parts in a client area of cw x ch. A client area smaller than
// the parts gives sizes of 0, never negative ones.
struct InformLayout {
  InformRect text;
  InformRect button;   // all 0 without a button
  int separatorY = -1; // y of the separator line, -1 without a button
  int stripTop = -1;   // first row of the button strip, -1 without a button
  bool operator==(const InformLayout& o) const {
    return text == o.text && button == o.button && separatorY == o.separatorY && stripTop == o.stripTop;
  }
};
InformLayout InformBoxLayout(int cw, int ch, bool withButton);
