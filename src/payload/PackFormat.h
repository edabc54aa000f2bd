// The payload container's fixed layout, shared by the stub's reader and the
// stubpack builder so the two can never drift apart. Little-endian throughout.
#pragma once
#include <cstdint>

namespace pack {

constexpr uint32_t kMagic = 0x4A3B2C1D;
constexpr uint32_t kHeaderLen = 74;
constexpr uint32_t kNoChecksum = 1234;         // Checksum value that disables the test
constexpr uint64_t kChecksumMaxFile = 52428800;  // larger files are not summed
constexpr uint32_t kPeOffset = 0x100;          // "PE" of the stub's own image
constexpr uint32_t kPayloadEndHi = 0xF8;       // payload-end field in the DOS stub
constexpr uint32_t kPayloadEndLo = 0xFC;
constexpr uint32_t kSignedSkip = 512;          // bytes that signing may change
// Text blocks are read before the checksum is tested and are kilobytes in
// practice; a block that announces more marks a damaged setup.
constexpr uint32_t kMaxTextBlock = 4u << 20;

// Flags bits.
constexpr uint8_t kFlagAskTemp = 0x01;
constexpr uint8_t kFlagMultiDisk = 0x02;
constexpr uint8_t kFlagCdSpan = 0x04;
constexpr uint8_t kFlagActivityBar = 0x08;
constexpr uint8_t kFlagRunLog = 0x10;

#pragma pack(push, 1)
struct TFileInfoRec {
  uint8_t Tag;
  uint8_t StringBlocks;
  uint16_t Zero;
  uint32_t DataOffset;
  uint32_t FilesCount;
  uint32_t Magic;
  uint32_t Checksum;
  uint8_t Reserved1[8];
  uint32_t SpaceNeeded[9];
  uint8_t Reserved2;
  uint8_t Flags;
  uint8_t WebSetup;
  uint8_t WebConfirm;
  uint8_t MakeAgent;
  uint8_t IsAgent;
  uint32_t HeaderLen;
};
#pragma pack(pop)
static_assert(sizeof(TFileInfoRec) == 74, "header record is 74 bytes");

}  // namespace pack
