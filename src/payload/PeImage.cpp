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

uint64_t PeCertificateEntry(ByteSource& src) {
  char mz[2];
  uint32_t pe, sig, magic, dirs;
  if (!src.ReadAt(0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z') return 0;
  if (!src.ReadU32At(0x3C, pe) || !src.ReadU32At(pe, sig) || sig != 0x00004550) return 0;
  const uint64_t opt = uint64_t(pe) + 24;
  if (!src.ReadU32At(opt, magic)) return 0;
  // The data directories follow their count: at +92 in PE32, +108 in PE32+.
  uint64_t count;
  switch (magic & 0xFFFF) {
    case 0x10B: count = opt + 92; break;
    case 0x20B: count = opt + 108; break;
    default: return 0;
  }
  constexpr uint32_t kCertificateTable = 4;
  if (!src.ReadU32At(count, dirs) || dirs <= kCertificateTable) return 0;
  const uint64_t entry = count + 4 + 8 * kCertificateTable;
  uint32_t probe;
  return src.ReadU32At(entry + 4, probe) ? entry : 0;
}
