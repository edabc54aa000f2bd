// Extraction core: walks the blocks of one payload file through a
// bounds-checked reader and inflates each file record as a stream into a sink.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "payload/PackFormat.h"
#include "util/FileIO.h"

namespace unpack {

constexpr size_t kReadPiece = 65536;       // payload bytes read at once
constexpr size_t kWritePiece = 262144;     // inflated bytes handed to the sink at once
constexpr size_t kMaxHeaderText = 4096;    // a record header text without NUL beyond this is damaged
constexpr uint64_t kTrailerRoom = 74;      // blocks are read while more than this many bytes remain

// The adler32 sum that closes a zlib stream, continued from adler over n
// bytes; a new sum starts from 1.
uint32_t Adler32(uint32_t adler, const unsigned char* p, size_t n);

// Receives the files of the records. Names reaching it are plain file names
// that cannot leave the destination folder.
class ExtractSink {
 public:
  virtual ~ExtractSink() = default;
  // Called at every block and between pieces so the caller can keep its window alive.
  virtual void Pump() {}
  virtual void BeginFile(const std::string& name, uint32_t dosDateTime) = 0;
  virtual void WriteData(const char* p, size_t n) = 0;
  // complete is false when the record turned out damaged part-way.
  virtual void EndFile(uint64_t dataSize, bool complete) = 0;
  // For readers that list a container: every file-record block at its offset
  // with its length as stored (before the length is checked), the header
  // text of each record, and the bytes of records that carry no file.
  virtual void BeginRecord(uint64_t /*offset*/, int32_t /*storedLength*/) {}
  virtual void RecordText(const std::string& /*text*/) {}
  virtual void SkipData(size_t /*n*/) {}
};

// What a record header text says.
struct RecordHeader {
  std::string name;         // file name, "*" and what follows cut off
  uint32_t dosDateTime = 0; // 0 when absent or not a number
  bool hasMain = false;     // the text carried "*"
  std::string mainProgram;  // name with its "*" parameters, or the whole text
};

enum class HeaderKind { File, Skip, Hostile };

// Splits "|name|date|". Skip for an empty text; Hostile when the name could
// leave the destination folder (separators, colons, "." / "..", device names).
HeaderKind ParseRecordHeader(const std::string& text, RecordHeader& out);
bool IsSafeFileName(const std::string& name);

struct WalkParams {
  uint64_t dataOffset = 0;    // first block
  uint64_t fileLen = 0;       // file size, or the payload end of a PE image
  uint32_t stringBlocks = 2;  // text blocks before the first file record (counted over all disks)
  uint64_t dataLimit = 0;     // most file bytes this payload may produce (its header's total)
  int64_t records = -1;       // file records this file holds (its header's FilesCount); -1: not checked
};

struct WalkResult {
  bool damaged = false;
  std::string reason;          // one line for the debug channel
  uint64_t damagedAt = 0;      // offset of the block that broke the walk
  bool mainSet = false;
  std::string mainProgram;
  uint64_t textBlocksEnd = 0;  // position after the last text block, 0 when not in this file
  uint32_t files = 0;          // file records handed to the sink
  uint64_t dataBytes = 0;      // file bytes handed to the sink
  uint32_t records = 0;        // file-record blocks walked in this file
};

// The gate before the records of one payload file are walked: the header
// record carries the magic value and the checksum test passes. Fills hdr and
// the walk's parameters (the record count included: a file cut at a block
// boundary, or whose text-block count was damaged, is caught by the walk).
// False means damaged; a file without a readable header never passes, even
// when the stored and the computed checksum agree on nothing (both 0).
bool PreparePayloadWalk(ByteSource& src, pack::TFileInfoRec& hdr, WalkParams& p);

// Walks the blocks of one payload file. blockCounter carries on from earlier
// disks. Returns false (and sets damaged) when a block cannot be read in full,
// does not inflate, inflates beyond dataLimit, names a hostile file, or when
// the file holds another number of records than p.records says; the
// sink then has nothing of the offending record beyond what came before.
bool WalkRecords(ByteSource& src, const WalkParams& p, uint32_t& blockCounter, ExtractSink& sink,
                 WalkResult& out);

}  // namespace unpack
