// Runs the agent's update sequence with the real operations, as the agent in
// whose folder it lies: the payload of AGENT gives the agent's files and token.
// Only the fetch of the update setup is the probe's own: a plain HTTP download
// of url + "/" + name into the agent folder.
//
// Usage: updateprobe.exe AGENT REPORT [manual]
// REPORT gets "begin=" Unix milliseconds when the sequence starts,
// "notice=CODE,VALUE" and "stage=N" in order, "result=0|1", "manual=0|1".
// (A file, not standard output: the restarted product would hold a pipe open.)
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "agent/AgentUpdate.h"
#include "agent/StubAU.h"
#include "net/InetHTTP.h"
#include "payload/OwnPayload.h"
#include "payload/PackX.h"
#include "util/ZDebug.h"

namespace {

std::vector<std::string> g_events;
std::string g_folder;

void Notice(int code, int value) { g_events.push_back("notice=" + std::to_string(code) + "," + std::to_string(value)); }
void Stage(int stage) { g_events.push_back("stage=" + std::to_string(stage)); }

bool Fetch(const std::string& url, const std::string& name) {
  std::string error, data;
  const bool ok = HTTP_DownloadFile_Incremental(nullptr, url + "/" + name, g_folder + name, error, nullptr, data);
  if (!ok) g_events.push_back("fetch-error=" + error);
  return ok;
}

uint64_t UnixMillis() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t t = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (t - 116444736000000000ULL) / 10000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  OpenOwnPayload(argv[1]);
  if (!OwnFileInfo || !ThisIs_AutoUpdateProg) return 3;
  RunLogEnabled = OwnFileInfo->RunLog();
  SetRunLogIndent(" X ");
  ManualCheckState = (argc > 3 && std::string(argv[3]) == "manual") ? 1 : 0;

  const UpdateInput in = ReadUpdateInput();
  g_folder = in.agentFolder;
  UpdateOps ops = SystemUpdateOps();
  ops.download = Fetch;
  ops.notify = Notice;
  ops.stage = Stage;
  const uint64_t begin = UnixMillis();
  const bool result = RunAutoUpdate(in, ops);

  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 4;
  std::fprintf(out, "begin=%llu\n", static_cast<unsigned long long>(begin));
  for (const std::string& e : g_events) std::fprintf(out, "%s\n", e.c_str());
  std::fprintf(out, "manual=%d\nresult=%d\n", ManualCheckState, result ? 1 : 0);
  std::fclose(out);
  CloseOwnPayload();
  return 0;
}
