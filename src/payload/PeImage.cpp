// Reads just enough of the PE headers to find the end of the image's sections.
#include "payload/PeImage.h"

uint64_t PeImageEnd(ByteSource& src) {
  char mz[2];
  uint32_t pe, sig, counts, optSize;
  if (!src.ReadAt(0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z') return 0;
  if (!src.ReadU32At(0x3C, pe) || !src.ReadU32At(pe, sig) || sig != 0x00004550) return 0;  // "PE\0\0"
  // Machine and section count share one word; the optional header's size follows at +20.
  // Offsets are summed in 64 bits: a hostile e_lfanew must not wrap round to the start.
  if (!src.ReadU32At(uint64_t(pe) + 4, counts) || !src.ReadU32At(uint64_t(pe) + 20, optSize)) return 0;
  const uint32_t sections = counts >> 16;
  const uint64_t table = uint64_t(pe) + 24 + (optSize & 0xFFFF);
  uint64_t end = 0;
  for (uint32_t i = 0; i < sections; i++) {
    uint32_t rawSize, rawPtr;
    if (!src.ReadU32At(table + 40ull * i + 16, rawSize) || !src.ReadU32At(table + 40ull * i + 20, rawPtr)) return 0;
    if (uint64_t(rawPtr) + rawSize > end) end = uint64_t(rawPtr) + rawSize;
  }
  return end;
}
