// The end of a PE image's sections, which tells a bare stub from a setup.
#include <gtest/gtest.h>
#include "payload/PeImage.h"

namespace {

void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = char(v >> (8 * i));
}

// MZ header, "PE" at 0x100, no optional header, the given sections (raw pointer, raw size).
std::string Image(std::initializer_list<std::pair<uint32_t, uint32_t>> sections, size_t fileSize) {
  std::string b(fileSize, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x100);
  b.replace(0x100, 4, std::string("PE\0\0", 4));
  b[0x106] = char(sections.size());
  size_t at = 0x100 + 24;
  for (auto s : sections) {
    Put32(b, at + 16, s.second);
    Put32(b, at + 20, s.first);
    at += 40;
  }
  return b;
}

}  // namespace

TEST(PeImageEnd, LastSectionEndWhateverTheOrder) {
  std::string b = Image({{0x1000, 0x400}, {0x400, 0x200}}, 0x1400);
  MemSource src(b);
  EXPECT_EQ(PeImageEnd(src), 0x1400u);
  std::string withPayload = b + std::string(100, 'x');
  MemSource longer(withPayload);
  EXPECT_EQ(PeImageEnd(longer), 0x1400u);  // appended bytes lie beyond the image
}

TEST(PeImageEnd, NotAnImageOrCutHeaders) {
  std::string good = Image({{0x400, 0x200}}, 0x600);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no MZ", "XZ" + good.substr(2)},
      {"no PE signature", good.substr(0, 0x100) + "NE" + good.substr(0x102)},
      {"cut inside the section table", good.substr(0, 0x100 + 24 + 18)},
      {"e_lfanew past the end", [&] { std::string b = good; Put32(b, 0x3C, 0x7FFFFFF0); return b; }()},
  };
  for (auto& c : cases) {
    MemSource src(c.bytes);
    EXPECT_EQ(PeImageEnd(src), 0u) << c.what;
  }
}
