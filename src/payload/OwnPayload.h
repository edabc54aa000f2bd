// The payload of the running executable: opened once by the program entry,
// read by every subsystem, freed when the entry ends.
#pragma once
#include <string>

class TGFileInfo;

extern TGFileInfo* OwnFileInfo;     // OpenOwnPayload .. CloseOwnPayload; null outside that span
extern bool ThisIs_AutoUpdateProg;  // OpenOwnPayload: the own header's IsAgent is not 0

// Opens the reader on exePath and sets the role from its header.
void OpenOwnPayload(const std::string& exePath);
void CloseOwnPayload();
