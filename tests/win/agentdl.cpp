// Test program: runs the agent's download routine as a running agent would.
// Usage: agentdl OWNSETUP OUTFILE FOLDER FILE KIND [manual] [abort=MS]
//   OWNSETUP  an agent setup whose payload stands in for this program's own
//             (its AgentInfo names the files and carries the token); the
//             agent folder is this program's folder
//   KIND      1 INFO, 2 UPDATE, 3 INFORM
//   manual    run as a manual check
//   abort=MS  raise the abort flag MS milliseconds into the download (as the
//             main window's close request does)
// Writes "result=0|1", "error=TEXT" and "testmode=0|1" to OUTFILE.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "agent/StubAU.h"
#include "payload/OwnPayload.h"
#include "net/InetHTTP.h"
#include "payload/PackX.h"

static void CALLBACK RaiseAbort(HWND, UINT, UINT_PTR id, DWORD) {
  TransferAbort = true;
  KillTimer(nullptr, id);
}

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  OwnFileInfo = new TGFileInfo(argv[1]);
  ThisIs_AutoUpdateProg = true;
  for (int i = 6; i < argc; i++) {
    if (std::strcmp(argv[i], "manual") == 0) ManualCheckState = 1;
    if (std::strncmp(argv[i], "abort=", 6) == 0) SetTimer(nullptr, 0, UINT(std::atoi(argv[i] + 6)), RaiseAbort);
  }
  const bool testMode = CheckTestMode(true);
  std::string error;
  const bool ok = DownloadFileAU(argv[3], argv[4], AUKind(std::atoi(argv[5])), error);
  FILE* out = std::fopen(argv[2], "w");
  if (!out) return 2;
  std::fprintf(out, "result=%d\nerror=%s\ntestmode=%d\n", ok ? 1 : 0, error.c_str(), testMode ? 1 : 0);
  std::fclose(out);
  return 0;
}
