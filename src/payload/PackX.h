// Reader of the payload container appended to a setup executable (or held in
// a disk file / downloaded setup): header record, text blocks, checksum.
#pragma once
#include <cstdint>
#include <string>
#include "payload/PackFormat.h"

using pack::TFileInfoRec;

// Reads through a path with sharing deny-none; platform-free (stdio, 64-bit offsets).
bool IsPEImageFile(const std::string& path);
bool IsPEImage(const std::string& bytes);  // in-memory image
uint64_t PayloadEndOf(const std::string& path);
uint64_t PayloadEnd(const std::string& image);  // in-memory form
bool ReadHeader(const std::string& path, TFileInfoRec& hdr);
uint32_t PayloadChecksum(const std::string& path, uint32_t headerLen);
std::string Descramble(const std::string& text);
uint32_t ClusterSize(const std::string& folder);  // Win32; 0 when the drive cannot be asked
// Entry of SpaceNeeded for a drive of the given cluster size.
uint32_t SpaceForCluster(const TFileInfoRec& hdr, uint32_t clusterSize);

class TGFileInfo {
 public:
  TFileInfoRec header{};
  std::string LangBlocks, AgentInfo, WebInfo;

  explicit TGFileInfo(const std::string& path);  // Create
  bool HasMagic() const { return header.Magic == pack::kMagic; }
  double SpaceRequired(const std::string& folder) const;

  bool AskTemp() const { return header.Flags & pack::kFlagAskTemp; }
  bool MultiDisk() const { return header.Flags & pack::kFlagMultiDisk; }
  bool CdSpan() const { return header.Flags & pack::kFlagCdSpan; }
  bool ActivityBar() const { return header.Flags & pack::kFlagActivityBar; }
  bool RunLog() const { return header.Flags & pack::kFlagRunLog; }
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
  bool SameWebToken(const TGFileInfo& other) const;

  // Translated texts of the setup (language block chosen once per process).
  std::string LangString(const std::string& key, const std::string& def) const;
  int Charset() const;
  int FontSize() const;
  std::string FontName() const;
};
