// The agent's settings files on disk: the profile helpers as IniAccess, the
// local clock as a time value, and the files beside the running executable.
#include <windows.h>

#include "agent/AgentSettings.h"
#include "paths/ShellDir.h"
#include "payload/OwnPayload.h"
#include "payload/PackX.h"
#include "util/Settings.h"
#include "util/Win64.h"

const IniAccess& SystemIni() {
  static const IniAccess ini = {ReadIniString, WriteIniString};
  return ini;
}

int64_t AgentTimeNow() {
  int ms = 0;
  const DateTime now = LocalDateTime(&ms);
  return AgentTimeFromDateTime(now, ms);
}

AgentFiles OwnAgentFiles(const TGFileInfo& own) { return AgentFilesFor(GetExeDir(true), own); }

TAgentSettings OwnAgentSettings(const TGFileInfo& own) {
  return TAgentSettings(OwnAgentFiles(own).settings, SystemIni());
}

TAgentInfoFile OwnAgentInfoFile(const TGFileInfo& own) {
  return TAgentInfoFile(OwnAgentFiles(own).info, SystemIni(), Overrides);
}

AgentFiles OwnAgentFiles() {
  if (!OwnFileInfo) return AgentFiles();
  return OwnAgentFiles(*OwnFileInfo);
}

TAgentSettings OwnAgentSettings() { return TAgentSettings(OwnAgentFiles().settings, SystemIni()); }

TAgentInfoFile OwnAgentInfoFile() { return TAgentInfoFile(OwnAgentFiles().info, SystemIni(), Overrides); }
