// The auto-inform hand-over of a check: the inform file through the agent's
// download (which also tests its token), then the notice box.
#include "agent/AgentInform.h"

#include "agent/AgentSettings.h"
#include "agent/InformFile.h"
#include "agent/StubAU.h"
#include "ui/ProgressView.h"
#include "ui/StubInformDlg.h"
#include "util/Files.h"
#include "util/Utils.h"
#include "util/ZDebug.h"

// The result stays false unless the box reports it was shown, so a missing file, a failed download
// or a box that did not open records no version and the notice can come again at the next check.
bool PerformAutoInform() {
  WriteRunLog("PerformAutoInform() - START ");
  bool shown = false;
  DbgWriteLn(" ==== PerformAutoInform-1 ====");
  const TAgentInfoFile info = AgentInfoNow();
  const std::string folder = info.DownloadURL_UPDATE();
  const std::string name = info.NameOfInformFile();
  // Without an update folder or an inform-file name nothing is fetched or shown.
  if (!folder.empty() && !name.empty()) {
    DbgWriteLn(" ==== PerformAutoInform-2 ====");
    // Stage 2 and listener code 41 with 1 before and 2 after the download are the same markers
    // that RunAutoUpdate sends around its own download.
    AgentStage = 2;
    NotifyListener(41, 1);
    std::string errorText;
    const bool fetched = DownloadFileAU(folder, name, AU_INFORM, errorText);
    NotifyListener(41, 2);
    if (fetched) {
      DbgWriteLn(" ==== PerformAutoInform-3 ====");
      // The download stores the file under its file-name part.
      const std::string localPath = AgentFilesNow().folder + ExtractFileName(name);
      const InformFile file = SplitInformFile(ReadFilePart(localPath, UINT64_MAX, 0));
      const TAgentSettings settings = AgentSettingsNow();
      std::string refused;
      shown = ShowRichEditBox(uintptr_t(MainWindow()), settings.Text("s34"), settings.Text("s35"), file.notice,
                              info.DownloadURL_INFORM(), int(info.AutoInformW()), int(info.AutoInformH()), false,
                              settings.FontName(), int(settings.FontSize()), int(settings.CharSet()), &refused);
      if (!refused.empty()) WriteRunLog(refused);
      if (shown) {
        // Only the low 32 bits of VersionNew are kept: a read of 4294967301 stores 5.
        settings.SetVersionOriginal(LowHalf(info.VersionNew()));
        DbgWriteLn(" ==== PerformAutoInform-4 ====");
      }
    }
  }
  WriteRunLog("PerformAutoInform() - END ", BoolText(shown));
  return shown;
}
