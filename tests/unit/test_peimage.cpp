// The end of a PE image's sections, which tells a bare stub from a setup.
#include <gtest/gtest.h>
#include "payload/PeImage.h"

#include <string>
#include <utility>
#include <vector>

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

// Bytes at chosen offsets of a source far larger than 4 GiB; zeros elsewhere.
class SparseSource : public ByteSource {
 public:
  void Put(uint64_t at, const std::string& bytes) { parts_.push_back({at, bytes}); }
  uint64_t Size() override { return uint64_t(1) << 34; }
  size_t ReadSome(uint64_t offset, void* buf, size_t n) override {
    char* out = static_cast<char*>(buf);
    for (size_t i = 0; i < n; i++) {
      out[i] = 0;
      for (auto& p : parts_)
        if (offset + i >= p.first && offset + i < p.first + p.second.size()) out[i] = p.second[offset + i - p.first];
    }
    return n;
  }

 private:
  std::vector<std::pair<uint64_t, std::string>> parts_;
};

std::string Le32Text(uint32_t v) {
  std::string b(4, '\0');
  Put32(b, 0, v);
  return b;
}

TEST(PeImageEnd, HeaderOffsetsNeverWrapRound) {
  // e_lfanew near 4 GiB: the fields after "PE" lie beyond 4 GiB, where this
  // source holds one section ending at 0x3000. Read at the wrapped offsets
  // (0x4 and 0x14 from the start) they would give other counts.
  SparseSource src;
  src.Put(0, "MZ");
  src.Put(0x3C, Le32Text(0xFFFFFFF0u));
  src.Put(0xFFFFFFF0u, std::string("PE\0\0", 4));
  src.Put(0xFFFFFFF4u, Le32Text(1u << 16));  // one section
  const uint64_t table = 0xFFFFFFF0ull + 24;
  src.Put(table + 16, Le32Text(0x1000));
  src.Put(table + 20, Le32Text(0x2000));
  src.Put(4, Le32Text(7u << 16));      // what a wrapped read of the counts would see
  src.Put(0x14, Le32Text(0x40));       // and of the optional header's size
  EXPECT_EQ(PeImageEnd(src), 0x3000u);
}
