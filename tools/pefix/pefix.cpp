// Post-link step for stub.exe: GNU ld puts the PE header at 0x80, but the
// payload format keeps its payload-end field at 0xF8..0xFF inside the DOS stub
// and expects "PE" at 0x100. This moves the NT headers and section table up by
// the difference, rewrites e_lfanew and zeroes the payload-end field.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// Reads that fail, instead of reading past the buffer, when an offset taken
// from the file points outside it.
static bool rd32(const std::vector<uint8_t>& b, uint64_t o, uint32_t& v) {
  if (o > b.size() || b.size() - o < 4) return false;
  v = b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (uint32_t(b[o + 3]) << 24);
  return true;
}
static bool rd16(const std::vector<uint8_t>& b, uint64_t o, uint16_t& v) {
  if (o > b.size() || b.size() - o < 2) return false;
  v = uint16_t(b[o] | (b[o + 1] << 8));
  return true;
}
static void wr32(std::vector<uint8_t>& b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; i++) b[o + i] = uint8_t(v >> (8 * i));
}

static int Damaged(const char* path, const char* what) {
  std::fprintf(stderr, "pefix: %s: %s\n", path, what);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pefix FILE.exe\n");
    return 2;
  }
  const uint32_t target = 0x100;
  FILE* f = std::fopen(argv[1], "rb");
  if (!f) { std::perror(argv[1]); return 1; }
  std::vector<uint8_t> b;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  if (b.size() < 0x200 || b[0] != 'M' || b[1] != 'Z') {
    std::fprintf(stderr, "pefix: %s is not an MZ executable\n", argv[1]);
    return 1;
  }
  uint32_t lfanew = 0;
  if (!rd32(b, 0x3C, lfanew) || uint64_t(lfanew) + 24 > b.size() || std::memcmp(&b[lfanew], "PE\0\0", 4) != 0) {
    std::fprintf(stderr, "pefix: no PE header\n");
    return 1;
  }
  if (lfanew != target) {
    uint16_t nsec = 0, optsize = 0;
    uint32_t sizeOfHeaders = 0;
    if (!rd16(b, uint64_t(lfanew) + 6, nsec) || !rd16(b, uint64_t(lfanew) + 20, optsize) ||
        !rd32(b, uint64_t(lfanew) + 24 + 60, sizeOfHeaders))
      return Damaged(argv[1], "the PE headers run past the end of the file");
    const uint64_t table = uint64_t(lfanew) + 24 + optsize;
    const uint64_t end = table + 40ull * nsec;  // end of section table
    if (end > b.size()) return Damaged(argv[1], "the section table runs past the end of the file");
    // The first section's raw data must stay untouched.
    uint64_t firstRaw = sizeOfHeaders;
    for (uint16_t i = 0; i < nsec; i++) {
      uint32_t raw = 0;
      if (!rd32(b, table + 40ull * i + 20, raw)) return Damaged(argv[1], "a section entry is cut short");
      if (raw && raw < firstRaw) firstRaw = raw;
    }
    if (lfanew > target || end + (target - lfanew) > firstRaw || end + (target - lfanew) > b.size()) {
      std::fprintf(stderr, "pefix: no room to move the PE header to 0x%X\n", target);
      return 1;
    }
    size_t len = size_t(end - lfanew);
    std::memmove(&b[target], &b[lfanew], len);
    std::memset(&b[lfanew], 0, target - lfanew);  // old spot, now DOS-stub filler
    wr32(b, 0x3C, target);
  }
  wr32(b, 0xF8, 0);
  wr32(b, 0xFC, 0);
  f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "pefix: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
