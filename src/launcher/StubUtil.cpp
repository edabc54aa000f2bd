// Platform-free pieces of the setup run: size texts, disk file names, the
// temporary-space question and the installer engine's command line.
#include "launcher/StubUtil.h"

#include <cstddef>

#include "payload/PackX.h"
#include "payload/PeImage.h"
#include "util/CmdLine.h"
#include "util/FileIO.h"
#include "util/Utils.h"

std::string FormatMB(double bytes) {
  double mb = bytes > 0 ? bytes / 1048576.0 : 0.0;
  // Fewer decimals as the size grows: 5242880 bytes is 5 MB and gets 2 decimals, 0.5 MB gets 3,
  // and 20 MB gets 1. Exactly 10 MB still gets 2. Zero or negative input gives 0 MB.
  int decimals = mb > 10 ? 1 : (mb < 1 ? 3 : 2);
  return FloatFixed(mb, decimals);
}

std::string DiskBaseName(const std::string& payloadPath) {
  const char kFirst[] = ".001";
  std::string base = payloadPath;
  // The suffix is 4 characters long, so "X.exe.001" becomes "X.exe". Any other path is returned as
  // it is.
  if (EndsWith(kFirst, base, false)) base.resize(base.size() - (sizeof kFirst - 1));
  return base;
}

std::string DiskFileName(const std::string& baseName, int disk) {
  std::string name = baseName;
  name += '.';
  name += ZeroPad(disk, 3);
  return name;
}

std::string DiskPromptText(const std::string& prompt, int disk) {
  return ReplaceAll(prompt, "<DISK_NUM>", IntToStr(disk), true);
}

// Starts from the upper-cased system letter and keeps it when no drive has more than 0 free.
// Because the test is a strict ">", a tie goes to the earlier drive: {0, 5e9, 5e9} gives 'D'.
char ChooseTempDrive(char systemLetter, const double freeCDE[3]) {
  char kept = UpperCase(std::string(1, systemLetter))[0];
  double best = 0;
  for (int i = 0; i < 3; i++) {
    if (freeCDE[i] > best) {
      best = freeCDE[i];
      kept = static_cast<char>('C' + i);
    }
  }
  return kept;
}

std::string TempSpaceQuestion(bool alwaysAsk, double required, double free, const std::string& folder,
                              const std::string& s2, const std::string& s3, const std::string& s4,
                              const std::string& s5, const std::string& s6) {
  const std::string* first = nullptr;
  if (alwaysAsk) first = &s2;
  // A shortage overrides alwaysAsk, so s3 replaces s2. If the chosen text is empty, no question is
  // asked, even when s4 to s6 are set.
  if (required >= free) first = &s3;  // equal counts as too little
  if (!first || first->empty()) return std::string();
  std::string drive = folder.empty() ? std::string() : UpperCase(folder.substr(0, 1)) + ":";
  std::string text = *first;
  text += s4;
  text += s5;
  text += s6;
  text = ReplaceAll(text, "<DRIVE>", drive);
  text = ReplaceAll(text, "<SPACE_REQ>", FormatMB(required));
  return ReplaceAll(text, "<SPACE_AVAIL>", FormatMB(free));
}

void SplitMainProgram(const std::string& mainProgram, const std::string& params, std::string& engineName,
                      std::string& engineParams) {
  // Text after '*' becomes extra engine parameters placed after the caller's parameters:
  // "Engine.exe * /S" with "/X" gives "Engine.exe" and "/X /S". Without a '*', nothing is trimmed.
  size_t star = mainProgram.find('*');
  if (star == std::string::npos) {
    engineName = mainProgram;
    engineParams = params;
    return;
  }
  engineName = Trim(mainProgram.substr(0, star));
  engineParams = Trim(params + " " + Trim(mainProgram.substr(star + 1)));
}

std::string EngineCommandLine(const std::string& folder, const std::string& engineName,
                              const std::string& params, const std::string& token, const std::string& exePath,
                              bool autoUpdate) {
  std::string cmd = folder;
  if (cmd.empty() || cmd.back() != '\\') cmd += '\\';
  cmd += engineName;
  if (!params.empty()) {
    cmd += ' ';
    cmd += params;
  }
  cmd += " /TH_ID=";
  cmd += token;
  // Appended only when Pos gives 0 for it in the line built so far, so an /OriginExe= that came in
  // params stays the only one.
  if (Pos("/OriginExe=", cmd) == 0) {
    cmd += " /OriginExe=\"";
    cmd += exePath;
    cmd += '"';
  }
  if (autoUpdate) cmd += " /AutoUpdateProg";
  // The span switches are removed last, so ones carried in params (see SpanCopyParams) never reach
  // the engine.
  cmd = RemoveSwitch(cmd, "/SpanCdLvl=");
  return RemoveSwitch(cmd, "/SpanDiskFName1=");
}

std::string SpanCopyParams(const std::string& ownParams, const std::string& exePath) {
  std::string params = ownParams;
  // For "C:\x\setup.exe", the copy is told it is level 2 and that disk 1 is "C:\x\setup.exe.001".
  // Trim drops the leading space when ownParams is empty.
  params += " /SpanCdLvl=2 /SpanDiskFName1=\"";
  params += DiskFileName(exePath, 1);
  params += "\" /OriginExe=\"";
  params += exePath;
  params += '"';
  return Trim(params);
}

std::string WebQuestionText(const std::string& question, const std::string& sizeText) {
  return ReplaceAll(question, "<SIZE>", FormatMB(double(StrToInt64Def(Trim(sizeText), 0))));
}

std::string NoConnectionText(const std::string& s12, const std::string& systemText) {
  std::string text = s12;
  if (!systemText.empty()) {
    text += "<P><P>";
    text += systemText;
  }
  return text;
}

std::string JoinLocalPath(const std::string& folder, const std::string& name) {
  std::string path = folder;
  // An empty folder gives "\name".
  if (path.empty() || path.back() != '\\') path += '\\';
  path += name;
  return path;
}

bool MakeAgentImage(std::string& image) {
  constexpr uint64_t kIsAgentAt = offsetof(pack::TFileInfoRec, IsAgent);
  MemSource src(image);
  pack::TFileInfoRec hdr;
  uint64_t start = 0, end = 0;
  // The record must reach past IsAgent's offset, or the byte set below would lie outside it. The
  // image is left untouched on failure.
  if (!LocateHeader(src, hdr, start, end) || end - start <= kIsAgentAt) return false;
  const uint64_t entry = PeCertificateEntry(src);
  image.resize(size_t(end));
  image[size_t(start + kIsAgentAt)] = 1;
  uint32_t certAt = 0;
  // The entry is read from the full image before the cut. Its 8 bytes are zeroed only when the
  // table it points to starts at or past end, that is, in the dropped bytes.
  if (entry > 0 && entry + 8 <= image.size() && MemSource(image).ReadU32At(entry, certAt) && certAt >= end)
    image.replace(size_t(entry), 8, 8, '\0');
  return true;
}
