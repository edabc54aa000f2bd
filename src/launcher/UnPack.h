// File extraction of a setup: checksum, streamed inflation of every record
// into the destination folder, disk changes of a multi-disk set, agent copy.
#pragma once
#include <string>

// ShowProgress(kind, low, high, position, step, text) of the main window.
using ExtractProgressFn = void (*)(int kind, int low, int high, int position, int step, const std::string& text);

// Process-wide: failed file writes so far; only the first is shown to the user.
extern int ExtractSaveErrors;

// Extracts payloadPath (and the disks that follow it) into destFolder.
// checksumOk ends false when a checksum failed or a payload proved damaged
// (unreadable or non-inflating records, hostile names, inflation beyond the
// declared size); mainProgram ends empty when a disk prompt was cancelled.
void ExtractFiles(const std::string& payloadPath, const std::string& destFolder, const std::string& agentName,
                  bool& checksumOk, ExtractProgressFn progress, const std::string& diskPrompt,
                  const std::string& promptCaption, const std::string& buttonList, int charset, bool forcePrompt,
                  std::string& mainProgram);
