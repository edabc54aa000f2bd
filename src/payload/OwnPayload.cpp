// The own payload reader and the role it decides (see OwnPayload.h).
#include "payload/OwnPayload.h"

#include "payload/PackX.h"

TGFileInfo* OwnFileInfo = nullptr;
bool ThisIs_AutoUpdateProg = false;

void OpenOwnPayload(const std::string& exePath) {
  CloseOwnPayload();
  OwnFileInfo = new TGFileInfo(exePath);
  ThisIs_AutoUpdateProg = OwnFileInfo->IsAgent();
}

void CloseOwnPayload() {
  delete OwnFileInfo;
  OwnFileInfo = nullptr;
}
