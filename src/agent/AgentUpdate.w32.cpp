// The hand-over points of a check whose result is "OK". Neither installs nor
// informs yet: each records its start in the run log and reports that nothing
// was done, so the agent keeps running its cycle unchanged.
#include "agent/AgentUpdate.h"
#include "util/ZDebug.h"

bool PerformAutoUpdate() {
  WriteRunLog("PerformAutoUpdate() - START");
  DbgWriteLn(" ==== PerformAutoUpdate-4 ====");
  WriteRunLog("PerformAutoUpdate() - END    Result=FALSE");
  return false;
}

bool PerformAutoInform() {
  WriteRunLog("PerformAutoInform() - START ");
  DbgWriteLn(" ==== PerformAutoInform-1 ====");
  WriteRunLog("PerformAutoInform() - END FALSE");
  return false;
}
