// Tables for the notice box's platform-free rules: what a call shows or opens,
// which links are opened, the text face and the layout at any client size.
#include <gtest/gtest.h>

#include <string>

#include "ui/StubInformLayout.h"

namespace {

TEST(StubInformLinks, OnlyWebLinksAreOpened) {
  const struct {
    const char* link;
    bool web;
  } cases[] = {
      {"http://example.test/download", true},
      {"https://example.test/", true},
      {"HTTP://EXAMPLE.TEST", true},
      {"Https://x", true},
      {"  http://x.test/page  ", true},  // trimmed first
      {"\thttps://x.test\r\n", true},
      {"http://", false},  // a scheme and nothing to open
      {"https://", false},
      {"", false},
      {"   ", false},
      {"C:\\Windows\\notepad.exe", false},
      {"notepad.exe", false},
      {"\\\\server\\share\\setup.exe", false},
      {"file:///C:/Windows/notepad.exe", false},
      {"FILE://server/share/x.exe", false},
      {"ftp://x.test/file", false},
      {"mailto:a@b.test", false},
      {"javascript:alert(1)", false},
      {"http:/x.test", false},
      {"http:\\\\x.test", false},
      {"httpx://x.test", false},
      {"www.example.test", false},
      {"x http://x.test", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWebLink(c.link), c.web) << c.link;
}

TEST(StubInformLinks, PlanForTextAndLink) {
  const std::string refused = "Link not opened, only http:// and https:// links are: ";
  const struct {
    const char* name;
    const char* text;
    const char* link;
    InformAction action;
    bool button;
    std::string why;
  } cases[] = {
      {"text and web link", "New version", "http://x.test/dl", InformAction::ShowBox, true, ""},
      {"text only", "New version", "", InformAction::ShowBox, false, ""},
      {"text, blank link", "New version", "  \t ", InformAction::ShowBox, false, ""},
      {"link only", "", "https://x.test/dl", InformAction::OpenLink, false, ""},
      {"blank-padded link only", "", "  https://x.test/dl ", InformAction::OpenLink, false, ""},
      {"both empty", "", "", InformAction::Nothing, false, ""},
      {"blank link, no text", "", "   ", InformAction::Nothing, false, ""},
      {"text, program link: no button", "New version", "C:\\Windows\\notepad.exe", InformAction::ShowBox, false,
       refused + "C:\\Windows\\notepad.exe"},
      {"program link only: nothing opened", "", " C:\\x.exe ", InformAction::Nothing, false, refused + "C:\\x.exe"},
      {"file URL only: nothing opened", "", "file:///C:/x.exe", InformAction::Nothing, false,
       refused + "file:///C:/x.exe"},
      {"share link", "t", "\\\\srv\\s\\x.exe", InformAction::ShowBox, false, refused + "\\\\srv\\s\\x.exe"},
      {"a blank is text", " ", "", InformAction::ShowBox, false, ""},
  };
  for (const auto& c : cases) {
    const InformPlan p = PlanInform(c.text, c.link);
    EXPECT_EQ(p.action, c.action) << c.name;
    EXPECT_EQ(p.button, c.button) << c.name;
    EXPECT_EQ(p.linkRefused, c.why) << c.name;
  }
}

TEST(StubInformFont, TextFace) {
  const struct {
    const char* given;
    const char* face;
  } cases[] = {
      {"", "Verdana"},          {"Tahoma", "Verdana"},      {"tahoma", "tahoma"}, {"TAHOMA", "TAHOMA"},
      {"Arial", "Arial"},       {"Tahoma ", "Tahoma "},    {"MS PGothic", "MS PGothic"},
      {"Verdana", "Verdana"},
  };
  for (const auto& c : cases) EXPECT_EQ(InformTextFace(c.given), c.face) << "'" << c.given << "'";
}

TEST(StubInformLayout, PartsAtClientSizes) {
  using R = InformRect;
  const struct {
    int cw, ch;
    bool button;
    InformLayout want;
  } cases[] = {
      // 360 x 360 outer with a frame gives about this client area.
      {352, 326, true, {R{3, 0, 349, 283}, R{96, 293, 160, 25}, 283, 284}},
      {352, 326, false, {R{3, 0, 349, 326}, R{}, -1, -1}},
      // Odd widths: the half is rounded toward zero.
      {353, 200, true, {R{3, 0, 350, 157}, R{96, 167, 160, 25}, 157, 158}},
      {161, 100, true, {R{3, 0, 158, 57}, R{0, 67, 160, 25}, 57, 58}},
      // Narrower than the button: it stands partly left of the client area,
      // centred all the same (-1.5 toward zero is -1).
      {157, 100, true, {R{3, 0, 154, 57}, R{-1, 67, 160, 25}, 57, 58}},
      {100, 100, true, {R{3, 0, 97, 57}, R{-30, 67, 160, 25}, 57, 58}},
      // Lower than the strip: the text gets no height, never a negative one.
      {300, 43, true, {R{3, 0, 297, 0}, R{70, 10, 160, 25}, 0, 1}},
      {300, 20, true, {R{3, 0, 297, 0}, R{70, -13, 160, 25}, -23, -22}},
      {2, 0, false, {R{3, 0, 0, 0}, R{}, -1, -1}},
      {0, 0, true, {R{3, 0, 0, 0}, R{-80, -33, 160, 25}, -43, -42}},
      {-5, -5, false, {R{3, 0, 0, 0}, R{}, -1, -1}},  // a minimised window reports odd sizes
      {1900, 1000, true, {R{3, 0, 1897, 957}, R{870, 967, 160, 25}, 957, 958}},
  };
  for (const auto& c : cases) {
    const InformLayout l = InformBoxLayout(c.cw, c.ch, c.button);
    const std::string at = std::to_string(c.cw) + "x" + std::to_string(c.ch) + (c.button ? " button" : "");
    EXPECT_EQ(l.text, c.want.text) << at;
    EXPECT_EQ(l.button, c.want.button) << at;
    EXPECT_EQ(l.separatorY, c.want.separatorY) << at;
    EXPECT_EQ(l.stripTop, c.want.stripTop) << at;
  }
}

TEST(StubInformLayout, ButtonStaysCentredAndAboveTheBottom) {
  // Every size of a resize: the button's centre is the client's centre (to
  // half a pixel), its top 33 pixels above the bottom, the text ends at the
  // separator line and the strip below it reaches the bottom.
  for (int cw = 160; cw <= 700; cw += 7)
    for (int ch = 43; ch <= 500; ch += 11) {
      const InformLayout l = InformBoxLayout(cw, ch, true);
      const int twiceCentre = 2 * l.button.x + l.button.w;
      EXPECT_LE(cw - twiceCentre, 1) << cw << "x" << ch;
      EXPECT_GE(cw - twiceCentre, 0) << cw << "x" << ch;
      EXPECT_EQ(ch - l.button.y, 33);
      EXPECT_EQ(l.text.y + l.text.h, l.separatorY);
      EXPECT_EQ(l.stripTop, l.separatorY + 1);
      EXPECT_EQ(ch - l.stripTop, 42);
      EXPECT_EQ(l.text.x + l.text.w, cw);
    }
}

}  // namespace
