// The header record, its location (PE image with payload-end field, or at the
// end of a disk file) and the payload-end field itself, on any bytes.
#include <cstring>

#include "FuzzInput.h"
#include "payload/PackX.h"
#include "payload/PeImage.h"
#include "util/FileIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  MemSource src(bytes);
  pack::TFileInfoRec hdr;
  std::memset(&hdr, 0xAB, sizeof hdr);
  uint64_t start = 1, end = 1;
  const bool magic = LocateHeader(src, hdr, start, end);
  FUZZ_CHECK(magic == (hdr.Magic == pack::kMagic));
  FUZZ_CHECK(start <= end && end <= bytes.size());
  if (start == 0 && end == 0) FUZZ_CHECK(!magic);
  FUZZ_CHECK(hdr.StringBlocks != 0);
  IsPEImage(bytes);
  PayloadEnd(bytes);
  PeImageEnd(src);
  // The whole reader: header, then the text blocks it names.
  TGFileInfo info(src);
  if (!info.HasMagic()) FUZZ_CHECK(info.LangBlocks.empty() && info.AgentInfo.empty() && info.WebInfo.empty());
  info.InfoFileName();
  info.SettingsFileName();
  info.AgentToken(true);
  info.WebToken(true);
  info.SameWebToken(info);
  return 0;
}
