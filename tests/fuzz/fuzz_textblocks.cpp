// Text blocks after the data offset and the record walk over them, with the
// walk parameters taken from the first bytes of the input.
#include <cstring>

#include "FuzzInput.h"
#include "launcher/UnPackCore.h"
#include "payload/PackX.h"
#include "util/FileIO.h"

namespace {

// Keeps only what a listing reader keeps: offsets, lengths and header texts.
struct ListSink : unpack::ExtractSink {
  uint64_t bytes = 0;
  int open = 0;
  void BeginFile(const std::string& name, uint32_t) override {
    FUZZ_CHECK(unpack::IsSafeFileName(name));
    FUZZ_CHECK(open == 0);
    open = 1;
  }
  void WriteData(const char*, size_t n) override {
    FUZZ_CHECK(open == 1);
    bytes += n;
  }
  void EndFile(uint64_t, bool) override {
    FUZZ_CHECK(open == 1);
    open = 0;
  }
  void SkipData(size_t n) override { bytes += n; }  // bytes of records without a file count too
  void RecordText(const std::string& text) override { FUZZ_CHECK(text.size() <= unpack::kMaxHeaderText + 1); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int count = 1 + data[0] % 3;
  const uint32_t stringBlocks = data[1] % 4;
  const uint64_t limitCut = data[2];
  const uint64_t dataLimit = uint64_t(data[3]) << 10;
  const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  MemSource src(bytes);

  std::string blocks[3];
  const uint64_t limit = bytes.size() > limitCut ? bytes.size() - limitCut : 0;
  if (ReadTextBlocks(src, 0, limit, count, blocks)) {
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) total += 4 + blocks[i].size();
    FUZZ_CHECK(total <= limit);
  } else {
    for (const std::string& b : blocks) FUZZ_CHECK(b.empty());
  }

  unpack::WalkParams p;
  p.dataOffset = 0;
  p.fileLen = bytes.size();
  p.stringBlocks = stringBlocks;
  p.dataLimit = dataLimit;
  uint32_t counter = 0;
  ListSink sink;
  unpack::WalkResult r;
  const bool ok = unpack::WalkRecords(src, p, counter, sink, r);
  FUZZ_CHECK(ok != r.damaged);
  FUZZ_CHECK(sink.open == 0);
  FUZZ_CHECK(r.dataBytes <= dataLimit || dataLimit == 0);
  FUZZ_CHECK(sink.bytes == r.dataBytes);
  return 0;
}
