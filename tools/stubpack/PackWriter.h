// Builder side of the payload container: text blocks, file records, header,
// checksum and the files they go into. Used by the stubpack command line.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "payload/PackFormat.h"

namespace stubpack {

// One file to pack.
struct PackFile {
  std::string source;  // path on this machine
  std::string name;    // name stored in the record (without folders)
  std::string params;  // for the main program: text after "*"
  bool isMain = false;
};

struct PackOptions {
  std::string stubPath, outPath;
  std::vector<PackFile> files;
  std::string langBlocks = "|";  // text block 1
  std::string agentInfo;         // text block 2
  std::string webInfo;           // text block 3 (used when stringBlocks is 3)
  uint8_t stringBlocks = 2;
  uint8_t flags = 0, webSetup = 0, webConfirm = 0, makeAgent = 0, isAgent = 0;
  bool noChecksum = false;
  // Splitting into numbered disk files of at most this many bytes; 0 keeps
  // everything in one file.
  uint64_t diskSize = 0;
  // The setup file only relaunches itself; its first disk is OUT.001 beside it.
  bool cdSpan = false;
};

// A whole source file; false with a message naming the file when it cannot be
// read or is too large for one record.
bool ReadWholeFile(const std::string& path, std::string& out, std::string& error);

// Why a name cannot be stored, or empty text when it can.
std::string NameProblem(const std::string& name);
// The header record of a setup built with opt from files of these sizes:
// every field but DataOffset, FilesCount, Checksum and HeaderLen.
pack::TFileInfoRec SetupHeader(const PackOptions& opt, const std::vector<uint64_t>& sizes);
// "|name|date|" (with "*params" after the name of the main program).
std::string RecordHeaderText(const PackFile& f, uint32_t dosDateTime);
// The record for header text + NUL + content: zlib (best) when that is
// smaller, else stored; the 32-bit length comes first, negative when stored.
std::string EncodeRecord(const std::string& headerText, const std::string& content);
// A text block: 32-bit length and the bytes.
std::string TextBlock(const std::string& text);
// SpaceNeeded: total bytes, then the total with every file rounded up to
// clusters of 512 ... 65536 bytes. Saturates at 0xFFFFFFFF.
void ComputeSpaceNeeded(const std::vector<uint64_t>& sizes, uint32_t out[9]);
// Local time of a file's modification time as a DOS date-time; 0 when unknown.
uint32_t FileDosDateTime(const std::string& path);
uint32_t ToDosDateTime(int year, int month, int day, int hour, int minute, int second);
// Joins items into a delimited list, picking a delimiter that occurs in none.
// Empty text when every candidate occurs.
std::string JoinList(const std::vector<std::string>& items);
// Checks a stub image: "MZ", "PE" at 0x100, no payload yet. Error text or empty.
std::string StubProblem(const std::string& image);

// Writes one container file under a temporary name: optional image and text
// blocks, then records, then the header; Finish patches the payload-end field
// and the checksum and leaves the file complete (still under the temp name).
class DiskWriter {
 public:
  DiskWriter() = default;
  ~DiskWriter();
  DiskWriter(const DiskWriter&) = delete;
  DiskWriter& operator=(const DiskWriter&) = delete;

  bool Begin(const std::string& finalPath, const std::string& image, const std::string& textBlocks,
             std::string& error);
  bool AddRecord(const std::string& record, std::string& error);
  uint64_t Written() const { return written_; }
  uint32_t Records() const { return records_; }
  // hdr: every field but DataOffset, FilesCount, Checksum and HeaderLen.
  bool Finish(pack::TFileInfoRec hdr, bool noChecksum, std::string& error);
  // Moves the finished file to its final name.
  bool Commit(std::string& error);
  // Removes the temporary file (also done by the destructor when not committed).
  void Discard();
  const std::string& TempPath() const { return temp_; }
  uint32_t Checksum() const { return checksum_; }

 private:
  std::string final_, temp_;
  std::FILE* f_ = nullptr;
  uint64_t written_ = 0;
  uint32_t dataOffset_ = 0, records_ = 0, checksum_ = 0;
  bool pe_ = false, finished_ = false, committed_ = false;
  bool Write(const void* p, size_t n, std::string& error);
};

struct BuildResult {
  std::vector<std::string> files;  // written files, disk 1 first
  uint64_t size = 0;               // size of the first file
  uint32_t checksum = 0;           // checksum of the first file
};

// Builds the setup; on failure nothing is left under the output names.
bool BuildSetup(const PackOptions& opt, BuildResult& result, std::string& error);
// The disk-set form of BuildSetup (diskSize or cdSpan set): image and text
// blocks go to disk 1, records fill each disk in turn and a file that does not
// fit continues in a record of the same name on the next one.
bool BuildDiskSet(const PackOptions& opt, const std::string& image, const std::string& textBlocks,
                  BuildResult& result, std::string& error);

}  // namespace stubpack
