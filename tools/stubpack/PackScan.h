// Reading a whole container the way extraction will: header, checksum, text
// blocks and every record decoded in a stream. Used by "list" and "verify".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "payload/PackFormat.h"

namespace stubpack {

struct RecordInfo {
  uint64_t offset = 0;     // of the length field
  int64_t length = 0;      // as stored: > 0 zlib, < 0 stored
  std::string headerText;  // text before the first NUL
  uint64_t contentSize = 0;
  std::string error;       // empty when the record decodes
};

struct ScanResult {
  pack::TFileInfoRec hdr{};
  bool magic = false, pe = false;
  uint64_t fileSize = 0, payloadEnd = 0, headerStart = 0, headerEnd = 0;
  uint32_t computedChecksum = 0;
  bool laterDisk = false;  // a disk file after the first: no text blocks
  bool blocksOk = false;
  std::string blocks[3];
  std::vector<RecordInfo> records;
  std::vector<std::string> problems;  // everything verify complains about
};

// Disk files after the first are named like the first plus ".002", ".003"...
bool IsLaterDiskName(const std::string& path);
std::string NextDiskName(const std::string& path, int diskNumber);

// Scans one container file. False only when it cannot be opened; damage is
// listed in problems.
bool ScanContainer(const std::string& path, ScanResult& out);

// "YYYY-MM-DD HH:MM:SS" of a DOS date-time, or "-" for 0.
std::string DosDateTimeText(uint32_t v);

}  // namespace stubpack
