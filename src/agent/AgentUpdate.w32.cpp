// The hand-over point of a check whose result is "OK". It does not install
// yet: it records its start in the run log and reports that nothing was done,
// so the agent keeps running its cycle unchanged.
#include "agent/AgentUpdate.h"
#include "util/ZDebug.h"

bool PerformAutoUpdate() {
  WriteRunLog("PerformAutoUpdate() - START");
  DbgWriteLn(" ==== PerformAutoUpdate-4 ====");
  WriteRunLog("PerformAutoUpdate() - END    Result=FALSE");
  return false;
}
