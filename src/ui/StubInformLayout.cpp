// Platform-free rules of the rich-edit notice box (see StubInformLayout.h); the
// Win32 window in StubInformDlg.w32.cpp asks them on every resize.
#include "ui/StubInformLayout.h"

#include "util/Utils.h"

namespace {

int NotNegative(int v) { return v < 0 ? 0 : v; }

}  // namespace

bool IsWebLink(const std::string& link) {
  const std::string t = Trim(link);
  for (const char* scheme : {"http://", "https://"})
    if (StartsWith(scheme, t, true) && t.size() > std::string(scheme).size()) return true;
  return false;
}

InformPlan PlanInform(const std::string& text, const std::string& link) {
  InformPlan plan;
  const std::string l = Trim(link);
  const bool web = IsWebLink(l);
  if (!l.empty() && !web)
    plan.linkRefused = "Link not opened, only http:// and https:// links are: " + l;
  if (!text.empty()) {
    plan.action = InformAction::ShowBox;
    plan.button = web;
  } else if (web) {
    plan.action = InformAction::OpenLink;
  }
  return plan;
}

std::string InformTextFace(const std::string& faceName) {
  return (faceName.empty() || faceName == "Tahoma") ? std::string("Verdana") : faceName;
}

// Example: cw 400, ch 300 with a button gives text {3,0,397,257}, separatorY 257, stripTop 258 and
// button {120,267,160,25}.
InformLayout InformBoxLayout(int cw, int ch, bool withButton) {
  InformLayout l;
  cw = NotNegative(cw);
  ch = NotNegative(ch);
  l.text = {InformTextLeft, 0, NotNegative(cw - InformTextLeft), withButton ? NotNegative(ch - InformStripHeight) : ch};
  if (!withButton) return l;
  l.separatorY = ch - InformStripHeight;
  l.stripTop = ch - InformStripHeight + 1;
  // Halves are rounded toward zero, as C++ division does.
  l.button = {(cw - InformButtonWidth) / 2, ch - InformButtonFromBottom, InformButtonWidth, InformButtonHeight};
  return l;
}
