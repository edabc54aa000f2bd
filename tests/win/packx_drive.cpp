// Win32 checks of the payload reader: ClusterSize on a real and a missing
// drive, SpaceRequired and the token of a packed setup read through a Windows path.
// Usage: packx_drive SETUP REPORT AGENT_TOKEN; exit code = number of failed checks.
#include <cstdio>
#include <string>

#include "payload/PackX.h"

static int failures = 0;
static std::FILE* report = nullptr;

static void Check(bool ok, const std::string& what) {
  std::fprintf(report, "%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

int main(int argc, char** argv) {
  if (argc < 4) return 100;
  report = std::fopen(argv[2], "w");
  if (!report) return 101;
  const std::string setup = argv[1], token = argv[3];

  uint32_t c = ClusterSize("C:\\windows\\system32");
  Check(c >= 512 && (c & (c - 1)) == 0, "cluster size of C: is a power of two: " + std::to_string(c));
  Check(ClusterSize("K:\\no such drive") == 0, "a missing drive has cluster size 0");
  Check(ClusterSize("") == 0, "an empty folder has cluster size 0");

  TGFileInfo info(setup);
  Check(info.HasMagic(), "the setup's header is found");
  const double onC = info.SpaceRequired("C:\\some\\folder");
  Check(onC == double(SpaceForCluster(info.header, c)), "SpaceRequired on C: = " + std::to_string(onC));
  Check(info.SpaceRequired("K:\\") == double(info.header.SpaceNeeded[0]), "a missing drive takes entry 0");
  Check(PayloadChecksum(setup, info.header.HeaderLen) == info.header.Checksum, "checksum over the Windows path");
  Check(info.AgentToken(true) == token, "agent token " + info.AgentToken(true));
  Check(info.AgentExeName() == "Prod.AutoUpdate.exe", "agent exe " + info.AgentExeName());
  std::fclose(report);
  return failures;
}
