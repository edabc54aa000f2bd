// File extraction over Win32 files: the disk loop, checksum gate, the file
// sink behind the streamed core, save-error report and the agent copy.
#include "launcher/UnPack.h"

#include <windows.h>

#include <cstring>

#include "launcher/StubUtil.h"
#include "launcher/UnPackCore.h"
#include "payload/PackX.h"
#include "ui/ZMsgBox.h"
#include "util/FileIO.h"
#include "util/Files.h"
#include "util/Handles.h"
#include "util/Settings.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

int ExtractSaveErrors = 0;

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writes the records into the destination folder: a new file, or appended to
// a file of the same name (a file continued from the previous disk).
class FolderSink : public unpack::ExtractSink {
 public:
  FolderSink(const std::string& folder, ExtractProgressFn progress) : folder_(folder), progress_(progress) {}
  ~FolderSink() override {
    Close();
    ShowSteps();
  }

  // Pending messages are dispatched between pieces, but at most every 20 ms:
  // each dispatch round costs a trip to the window system, and at one per
  // 64 KiB piece that was a third of the extraction time. 20 ms still keeps
  // the window responsive. Dispatching never sleeps: a yield of the processor
  // on a busy machine can cost a whole time slice.
  // The progress bar repaints at once when stepped, and a repaint costs more
  // than writing a small file (some 3 ms under Wine, where a dispatch round
  // with nothing to paint costs a tenth of that): the steps are drawn on a
  // slower beat of 100 ms, ten frames a second, which still reads as motion.
  void Pump() override {
    const DWORD now = GetTickCount();
    if (now - lastPump_ < kPumpMs) return;
    if (now - lastDraw_ >= kDrawMs) {
      ShowSteps();
      lastDraw_ = now;
    }
    PumpMessages();
    lastPump_ = GetTickCount();
  }

  void BeginFile(const std::string& name, uint32_t dosDateTime) override {
    Close();
    target_ = folder_;
    target_ += '\\';
    target_ += name;
    date_ = dosDateTime;
    failed_ = false;
    errorText_.clear();
    // One open that creates a new file or opens one of the same name (a file
    // continued from the previous disk), instead of a look-up first: every
    // look-up of a name not yet there costs a scan of the folder under Wine.
    HANDLE h = CreateFileA(target_.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    const bool existed = h != INVALID_HANDLE_VALUE ? GetLastError() == ERROR_ALREADY_EXISTS : FileExists(target_);
    h_.Reset(h);
    if (!existed) pendingSteps_++;  // a new file steps the bar; a continued one does not
    if (!h_.ok()) {
      Failed();
    } else if (existed) {
      LARGE_INTEGER zero;
      zero.QuadPart = 0;
      if (!SetFilePointerEx(h_.get(), zero, nullptr, FILE_END)) Failed();
    }
  }

  // The steps not yet shown, at once (before a message box, at the end).
  void ShowSteps() {
    if (pendingSteps_ && progress_) progress_(1, 0, 0, 0, pendingSteps_, std::string());
    pendingSteps_ = 0;
  }

  void WriteData(const char* p, size_t n) override {
    if (failed_) return;
    DWORD got = 0;
    if (!WriteFile(h_.get(), p, static_cast<DWORD>(n), &got, nullptr) || got != n) Failed();
  }

  void EndFile(uint64_t dataSize, bool complete) override {
    if (!failed_ && complete && date_ != 0) SetFileDosDateTime(h_.get(), date_);
    Close();
    if (failed_) ReportSaveError(dataSize);
  }

 private:
  void Failed() {
    if (!failed_) errorText_ = LastErrorText();
    failed_ = true;
  }

  void Close() { h_.Reset(); }

  void ReportSaveError(uint64_t dataSize) {
    if (++ExtractSaveErrors != 1) return;
    ShowSteps();
    std::string text = target_;
    text += "<P><P>Unable to save Extracted File!<P><P>";
    text += errorText_;
    text += "<P>  Data Size: <T>";
    text += UIntToStr(dataSize);
    text += " Bytes<P>  File Size:  <T>";
    text += UIntToStr(FileSizeByName(target_));
    text += " Bytes<P>  Bytes Free: <T>";
    text += UIntToStr(static_cast<uint64_t>(DiskFreeSpace(target_)));
    text += " Bytes";
    ErrorMsg(0, text);
  }

  static constexpr DWORD kPumpMs = 20, kDrawMs = 100;
  DWORD lastPump_ = 0, lastDraw_ = 0;
  int pendingSteps_ = 0;
  std::string folder_;
  ExtractProgressFn progress_;
  std::string target_, errorText_;
  uint32_t date_ = 0;
  bool failed_ = false;
  KernelHandle h_;
};

// The executable image and text blocks of the payload, followed by a header
// that marks the copy as an agent and is found at the copy's end.
void WriteAgentCopy(const std::string& payloadPath, const std::string& folder, const std::string& agentFile,
                    uint64_t textBlocksEnd) {
  TFileInfoRec hdr{};
  ReadHeader(payloadPath, hdr);
  std::string image = ReadFilePart(payloadPath, textBlocksEnd, 0);
  if (textBlocksEnd == 0 || image.size() != textBlocksEnd || image.size() < pack::kPayloadEndLo + 4) return;
  std::memset(&image[pack::kPayloadEndLo], 0, 4);
  hdr.IsAgent = 1;
  hdr.HeaderLen = pack::kHeaderLen;
  image.append(reinterpret_cast<const char*>(&hdr), sizeof hdr);
  SaveAgentCopy(folder + "\\" + agentFile, image, payloadPath);
}

// "name=count" on the debug channel, written once for the extraction's counts.
void DbgCountLn(const char* name, uint64_t count) {
  std::string line = name;
  line += UIntToStr(count);
  DbgWriteLn(line);
}

bool EndsWithExe(const std::string& path) {
  return EndsWith(".exe", path, true) || EndsWith(".exe.001", path, true);
}

}  // namespace

void ExtractFiles(const std::string& payloadPath, const std::string& destFolder, const std::string& agentName,
                  bool& checksumOk, ExtractProgressFn progress, const std::string& diskPrompt,
                  const std::string& promptCaption, const std::string& buttonList, int charset, bool forcePrompt,
                  std::string& mainProgram) {
  const int64_t started = MilliClock();
  const std::string base = DiskBaseName(payloadPath);
  const std::string agentFile = ExtractFileName(agentName);
  std::string path = payloadPath;
  int disk = 1;
  uint32_t blockCounter = 0;
  bool goOn = true;
  checksumOk = false;
  mainProgram.clear();
  if (progress) progress(0, 0, 0, 0, 1, std::string());

  for (;;) {
    TFileInfoRec hdr{};
    if (FileExists(path)) {
      BinFile src;  // the C runtime opens it deny-none
      src.Open(path);
      unpack::WalkParams prm;
      // A file without its header record, or failing the checksum test, is damaged.
      checksumOk = unpack::PreparePayloadWalk(src, hdr, prm);
      if (disk == 1) DbgCountLn("FileInfo.FilesCount=", hdr.FilesCount);
      if (!checksumOk) break;
      DbgCountLn("FileLen=", prm.fileLen);
      if (disk == 1 && progress) progress(0, 0, static_cast<int>(hdr.FilesCount), 0, 1, std::string());
      if (!ForceDirectories(destFolder))
        ErrorMsg(0, FailureText(destFolder, "Unable to create Directory!<P><P>"));
      unpack::WalkResult walk;
      FolderSink sink(destFolder, progress);
      if (!unpack::WalkRecords(src, prm, blockCounter, sink, walk)) {
        // Checksummed yet unreadable, non-inflating or hostile: never run an
        // engine on a half-extracted folder.
        DbgPidLn(" ==== damaged payload " + path + ": " + walk.reason);
        checksumOk = false;
        mainProgram.clear();
        break;
      }
      if (walk.mainSet) mainProgram = walk.mainProgram;
      if (disk == 1 && !agentFile.empty() && EndsWithExe(path))
        WriteAgentCopy(path, destFolder, agentFile, walk.textBlocksEnd);
    }

    if (!(hdr.Flags & pack::kFlagMultiDisk)) break;
    SetAutoPlaySuppression(true);
    disk++;
    const std::string next = DiskFileName(base, disk);
    if (forcePrompt || !FileExists(next)) {
      EjectCD(next);
      do {
        goOn = AskOkCancel(0, DiskPromptText(diskPrompt, disk), promptCaption, buttonList, charset);
        WaitPumping(0, 500);
      } while (goOn && !FileExists(next));
    }
    if (progress) progress(1, 0, 0, 0, 0, std::string());
    if (!goOn) break;
    path = next;
  }

  if (!goOn) mainProgram.clear();
  DbgWriteLn("UnCompressTime: " + IntToStr(MilliClock() - started) + " MS");
  DbgWriteLn();
  FixedPause(500);
}
