// The agent's settings files on disk: the profile helpers as IniAccess, the
// local clock as a time value, and the files beside the running executable.
#include <windows.h>

#include "agent/AgentSettings.h"
#include "paths/ShellDir.h"
#include "payload/PackX.h"
#include "util/Settings.h"

const IniAccess& SystemIni() {
  static const IniAccess ini = {ReadIniString, WriteIniString};
  return ini;
}

int64_t AgentTimeNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  DateTime d;
  d.year = st.wYear;
  d.month = st.wMonth;
  d.day = st.wDay;
  d.hour = st.wHour;
  d.minute = st.wMinute;
  d.second = st.wSecond;
  return AgentTimeFromDateTime(d, st.wMilliseconds);
}

AgentFiles OwnAgentFiles(const TGFileInfo& own) { return AgentFilesFor(GetExeDir(true), own); }

TAgentSettings OwnAgentSettings(const TGFileInfo& own) {
  return TAgentSettings(OwnAgentFiles(own).settings, SystemIni());
}

TAgentInfoFile OwnAgentInfoFile(const TGFileInfo& own) {
  return TAgentInfoFile(OwnAgentFiles(own).info, SystemIni(), Overrides);
}
