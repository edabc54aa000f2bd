// The payload checksum over any bytes and any header length.
#include "FuzzInput.h"
#include "payload/PackX.h"
#include "util/FileIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t headerLen = uint32_t(data[0]) | (uint32_t(data[1] & 0x81) << 8);
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  MemSource src(bytes);
  const uint32_t a = PayloadChecksum(src, headerLen);
  const uint32_t b = PayloadChecksum(src, headerLen);
  FUZZ_CHECK(a == b);  // a sum depends on the bytes alone
  FUZZ_CHECK(ChecksumAccepted(a, a));
  PayloadChecksum(src, 0xFFFFFFFFu);
  return 0;
}
