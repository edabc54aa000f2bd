// The streamed extraction as the setup runs it on a payload file: header,
// checksum gate, payload end, then every record inflated into a sink in memory.
#include <map>

#include "FuzzInput.h"
#include "launcher/UnPackCore.h"
#include "payload/PackX.h"
#include "util/FileIO.h"

namespace {

struct MemFolder : unpack::ExtractSink {
  std::map<std::string, std::string> files;
  std::string* current = nullptr;
  uint64_t written = 0;
  void BeginFile(const std::string& name, uint32_t) override {
    FUZZ_CHECK(unpack::IsSafeFileName(name));
    FUZZ_CHECK(current == nullptr);
    current = &files[name];
  }
  void WriteData(const char* p, size_t n) override {
    FUZZ_CHECK(current != nullptr && n > 0 && n <= unpack::kWritePiece);
    current->append(p, n);
    written += n;
  }
  void EndFile(uint64_t, bool) override {
    FUZZ_CHECK(current != nullptr);
    current = nullptr;
  }
  void SkipData(size_t n) override { written += n; }  // bytes of records without a file count too
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  MemSource src(bytes);
  pack::TFileInfoRec hdr;
  unpack::WalkParams gate;
  // The gate is asked but not obeyed: the walk must hold on bytes whose
  // checksum happens to match too.
  unpack::PreparePayloadWalk(src, hdr, gate);
  uint64_t fileLen = src.Size();
  const uint64_t payloadEnd = IsPEImage(src) ? PayloadEnd(src) : 0;
  if (payloadEnd > 0) fileLen = payloadEnd;
  if (hdr.Magic != pack::kMagic) return 0;

  unpack::WalkParams p;
  p.dataOffset = hdr.DataOffset;
  p.fileLen = fileLen;
  p.stringBlocks = hdr.StringBlocks ? hdr.StringBlocks : 2;
  p.dataLimit = hdr.SpaceNeeded[0];
  p.records = hdr.FilesCount;
  uint32_t counter = 0;
  MemFolder sink;
  unpack::WalkResult r;
  const bool ok = unpack::WalkRecords(src, p, counter, sink, r);
  FUZZ_CHECK(ok != r.damaged);
  FUZZ_CHECK(sink.current == nullptr);
  FUZZ_CHECK(sink.written == r.dataBytes && r.dataBytes <= p.dataLimit);
  if (!ok) FUZZ_CHECK(!r.reason.empty());
  return 0;
}
