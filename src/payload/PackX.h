// Reader of the payload container appended to a setup executable (or held in
// a disk file / downloaded setup): header record, text blocks, checksum.
#pragma once
#include <cstdint>
#include <string>
#include "payload/PackFormat.h"

using pack::TFileInfoRec;
class ByteSource;

// Reads through a path with sharing deny-none; platform-free (stdio, 64-bit offsets).
// Each routine also takes an open ByteSource (a file or bytes in memory).
bool IsPEImageFile(const std::string& path);
bool IsPEImage(const std::string& bytes);  // in-memory image
bool IsPEImage(ByteSource& src);
uint64_t PayloadEndOf(const std::string& path);
uint64_t PayloadEnd(const std::string& image);  // in-memory form
uint64_t PayloadEnd(ByteSource& src);           // 0 when the field cannot be read
// Locates and reads the header record. hdr always holds what was read (zeroed
// when the bytes were not there, StringBlocks 0 turned into 2); the result is
// true when the record carries the magic value.
bool ReadHeader(const std::string& path, TFileInfoRec& hdr);
bool ReadHeader(ByteSource& src, TFileInfoRec& hdr);
// As ReadHeader, also giving the file offsets where the record starts and ends
// (both 0 when the record could not be read).
bool LocateHeader(ByteSource& src, TFileInfoRec& hdr, uint64_t& start, uint64_t& end);
// Cannot fail: a missing or unreadable file gives the sum of what was read.
uint32_t PayloadChecksum(const std::string& path, uint32_t headerLen);
uint32_t PayloadChecksum(ByteSource& src, uint32_t headerLen);
// True when the checksum test passes (either value 1234 disables it).
inline bool ChecksumAccepted(uint32_t computed, uint32_t stored) {
  return computed == stored || computed == pack::kNoChecksum || stored == pack::kNoChecksum;
}
// A random number text (0..99998) when the text is not a valid scrambled token.
std::string Descramble(const std::string& text);
// The same decoding; false (out untouched) when the text is not a valid token.
bool TryDescramble(const std::string& text, std::string& out);
// Text blocks that follow DataOffset: count of them, each a 32-bit length and
// that many bytes, all before limit. False (blocks cleared) when any block is
// damaged: missing bytes, a length beyond limit or beyond pack::kMaxTextBlock.
bool ReadTextBlocks(ByteSource& src, uint64_t offset, uint64_t limit, int count, std::string* blocks);
uint32_t ClusterSize(const std::string& folder);  // Win32; 0 when the drive cannot be asked
// Entry of SpaceNeeded for a drive of the given cluster size.
uint32_t SpaceForCluster(const TFileInfoRec& hdr, uint32_t clusterSize);

class TGFileInfo {
 public:
  TFileInfoRec header{};
  std::string LangBlocks, AgentInfo, WebInfo;

  explicit TGFileInfo(const std::string& path);  // Create
  explicit TGFileInfo(ByteSource& src);           // the same over open bytes
  bool HasMagic() const { return header.Magic == pack::kMagic; }
  double SpaceRequired(const std::string& folder) const;

  bool AskTemp() const { return header.Flags & pack::kFlagAskTemp; }
  bool MultiDisk() const { return header.Flags & pack::kFlagMultiDisk; }
  bool CdSpan() const { return header.Flags & pack::kFlagCdSpan; }
  bool ActivityBar() const { return header.Flags & pack::kFlagActivityBar; }
  bool RunLog() const { return header.Flags & pack::kFlagRunLog; }
  bool NoPauses() const { return header.Flags & pack::kFlagNoPauses; }
  bool WebSetup() const { return header.WebSetup != 0; }
  bool WebConfirm() const { return header.WebConfirm != 0; }
  bool MakeAgent() const { return header.MakeAgent != 0; }
  bool IsAgent() const { return header.IsAgent != 0; }

  std::string InfoFileUrl() const;        // AgentInfo item 0
  std::string InfoFileName() const;       // item 1, file name only
  std::string SettingsFileName() const;   // item 1 without extensions + ".original"
  std::string AgentExeName() const;       // item 2
  std::string AgentToken(bool descramble) const;  // item 3
  bool HiddenSetup() const;               // item 4 == "1"
  std::string WebUrl() const;             // WebInfo item 0
  std::string WebFileName() const;        // item 1
  bool WebAlways() const;                 // item 2 == "1"
  std::string WebToken(bool descramble) const;  // item 3
  std::string WebSize() const;            // item 4
  // False also when either token does not descramble: a damaged or missing
  // token never matches.
  bool SameWebToken(const TGFileInfo& other) const;

  // Translated texts of the setup (language block chosen once per process).
  std::string LangString(const char* key, const char* def) const;
  int Charset() const;
  int FontSize() const;
  std::string FontName() const;

 private:
  void Load(ByteSource& src);  // the header and text blocks of a new reader
};
