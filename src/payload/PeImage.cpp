// Reads just enough of the PE headers to find the end of the image's sections.
#include "payload/PeImage.h"
#include <cstdio>

static uint32_t Le32(const std::string& b, size_t o) {
  return uint8_t(b[o]) | uint8_t(b[o + 1]) << 8 | uint8_t(b[o + 2]) << 16 | uint32_t(uint8_t(b[o + 3])) << 24;
}
static uint16_t Le16(const std::string& b, size_t o) { return uint16_t(uint8_t(b[o]) | uint8_t(b[o + 1]) << 8); }

uint64_t PeImageEndFromHeaders(const std::string& h) {
  if (h.size() < 0x40 || h[0] != 'M' || h[1] != 'Z') return 0;
  uint64_t pe = Le32(h, 0x3C);
  if (pe + 24 > h.size() || h.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
  uint16_t sections = Le16(h, pe + 6);
  uint16_t optSize = Le16(h, pe + 20);
  uint64_t table = pe + 24 + optSize;
  uint64_t end = 0;
  for (uint16_t i = 0; i < sections; i++) {
    uint64_t s = table + 40ull * i;
    if (s + 40 > h.size()) return 0;
    uint64_t rawEnd = uint64_t(Le32(h, s + 20)) + Le32(h, s + 16);
    if (rawEnd > end) end = rawEnd;
  }
  return end;
}

uint64_t PeImageEndOfFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::string head(4096, '\0');
  size_t n = std::fread(&head[0], 1, head.size(), f);
  std::fclose(f);
  head.resize(n);
  return PeImageEndFromHeaders(head);
}
