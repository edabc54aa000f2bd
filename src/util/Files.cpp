// Platform-free halves of the file helpers: the text of the self-deleting
// batch and the chunk size rule of chunked writes.
#include "util/Files.h"

#include "util/Utils.h"

namespace {

// One line of the batch: a command, a quoted path and what follows it.
void AddLine(std::string& t, const char* command, const std::string& path, const char* tail) {
  t += command;
  t += '"';
  t += path;
  t += '"';
  t += tail;
  t += "\r\n";
}

}  // namespace

std::string DeleteBatchText(const std::string& exePath, const std::string& batchPath, bool removeFolder) {
  std::string t = ":START\r\n";
  AddLine(t, "DEL ", exePath, "");
  AddLine(t, "IF exist ", exePath, " GOTO START");
  if (removeFolder) AddLine(t, "RD ", ExtractFileDir(exePath), "");
  AddLine(t, "DEL ", batchPath, "");
  return t;
}

uint64_t WriteChunkSize(uint64_t textLen) {
  const uint64_t kMaxChunk = 1048576, kMinChunk = 1024;
  uint64_t tenth = textLen / 10;
  if (tenth <= kMinChunk) return textLen < kMinChunk ? textLen : kMinChunk;
  return tenth > kMaxChunk ? kMaxChunk : tenth;
}
