// Platform-free halves of the file helpers: the text of the self-deleting
// batch and the chunk size rule of chunked writes.
#include "util/Files.h"

#include "util/Utils.h"

namespace {
const char kCrLf[] = "\r\n";

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
}  // namespace

std::string DeleteBatchText(const std::string& exePath, const std::string& batchPath, bool removeFolder) {
  std::string t;
  t += ":START";
  t += kCrLf;
  t += "DEL " + Quoted(exePath) + kCrLf;
  t += "IF exist " + Quoted(exePath) + " GOTO START" + kCrLf;
  if (removeFolder) t += "RD " + Quoted(ExtractFileDir(exePath)) + kCrLf;
  t += "DEL " + Quoted(batchPath) + kCrLf;
  return t;
}

uint64_t WriteChunkSize(uint64_t textLen) {
  const uint64_t kMaxChunk = 1048576, kMinChunk = 1024;
  uint64_t tenth = textLen / 10;
  if (tenth <= kMinChunk) return textLen < kMinChunk ? textLen : kMinChunk;
  return tenth > kMaxChunk ? kMaxChunk : tenth;
}
