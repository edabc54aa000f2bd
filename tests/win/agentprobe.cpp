// Test program: runs agent routines as a running agent would, with the payload
// of an agent setup standing in for its own.
// Usage: agentprobe OWNSETUP OUTFILE COMMAND [ARGS]
//   OWNSETUP  an agent setup (its AgentInfo names the files and carries the
//             token); the agent folder is this program's folder
//   download FOLDER FILE KIND [manual] [abort]
//             DownloadFileAU; KIND 1 INFO, 2 UPDATE, 3 INFORM; manual: as a
//             manual check; abort: raise the abort flag (as the window's
//             close request does) once the download's temporary file holds data
//             -> "result=0|1", "error=TEXT", "testmode=0|1"
//   restart [countdown=N] [override=NO:VALUE]...
//             ReStartAutoUpdateExe with that countdown and those overrides
//             -> "overrides=TEXT"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "agent/AgentSettings.h"
#include "agent/StubAU.h"
#include "net/InetHTTP.h"
#include "payload/OwnPayload.h"
#include "payload/PackX.h"
#include "util/ZDebug.h"

static std::string g_partialMask;  // agent folder + FILE + ".*"

// Runs while the download dispatches messages between its chunks.
static void CALLBACK AbortOnData(HWND, UINT, UINT_PTR id, DWORD) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(g_partialMask.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  bool data = false;
  do data = data || fd.nFileSizeLow > 0;
  while (FindNextFileA(h, &fd));
  FindClose(h);
  if (!data) return;
  TransferAbort = true;
  KillTimer(nullptr, id);
}

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  OpenOwnPayload(argv[1]);
  ThisIs_AutoUpdateProg = true;
  RunLogEnabled = OwnFileInfo->RunLog();  // into X_agentprobe.log beside this program
  FILE* out = std::fopen(argv[2], "w");
  if (!out) return 2;
  const std::string cmd = argv[3];
  if (cmd == "download" && argc >= 7) {
    for (int i = 7; i < argc; i++) {
      if (std::strcmp(argv[i], "manual") == 0) ManualCheckState = 1;
      if (std::strcmp(argv[i], "abort") == 0) {
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string folder = self;
        g_partialMask = folder.substr(0, folder.find_last_of('\\') + 1) + argv[5] + ".*";
        SetTimer(nullptr, 0, 30, AbortOnData);
      }
    }
    const bool testMode = CheckTestMode(true);
    std::string error;
    const bool ok = DownloadFileAU(argv[4], argv[5], AUKind(std::atoi(argv[6])), error);
    std::fprintf(out, "result=%d\nerror=%s\ntestmode=%d\n", ok ? 1 : 0, error.c_str(), testMode ? 1 : 0);
  } else if (cmd == "restart") {
    for (int i = 4; i < argc; i++) {
      if (std::strncmp(argv[i], "countdown=", 10) == 0) ShutDownCountdown = std::atoi(argv[i] + 10);
      if (std::strncmp(argv[i], "override=", 9) == 0)
        Overrides.Set(std::atoi(argv[i] + 9), std::atoi(std::strchr(argv[i], ':') + 1));
    }
    ReStartAutoUpdateExe();
    std::fprintf(out, "overrides=%s\n", Overrides.Text().c_str());
  }
  std::fclose(out);
  return 0;
}
