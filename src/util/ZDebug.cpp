// Platform-free pieces of the run log and the debug channel: the log's file
// name and line format, line-end normalisation and the 128-byte chunker.
#include "util/ZDebug.h"

#include <cstring>

namespace {

void AppendTwoDigits(std::string& out, int v) {
  if (v < 0) v = -v;
  v %= 100;
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}

bool IsNameDelimiter(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

std::string RunLogNameFor(const std::string& exePath) {
  size_t cut = exePath.size();
  while (cut > 0 && !IsNameDelimiter(exePath[cut - 1])) --cut;
  std::string folder = exePath.substr(0, cut);
  std::string name = exePath.substr(cut);
  // Case-sensitive on purpose: the X_ copy is always made with a capital X.
  if (name.compare(0, 2, "X_") != 0) name.insert(0, "X_");
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  name += ".log";
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  folder += name;
  return folder;
}

std::string FormatRunLogLine(const DateTime& now, char dateSep, char timeSep, uint32_t threadId,
                             const std::string& indent, std::string_view msg) {
  std::string line;
  line.reserve(32 + indent.size() + msg.size());
  const int fields[6] = {now.day, now.month, now.year % 100, now.hour, now.minute, now.second};
  const char after[6] = {dateSep, dateSep, ' ', timeSep, timeSep, ' '};
  for (int i = 0; i < 6; ++i) {
    AppendTwoDigits(line, fields[i]);
    line += after[i];
  }
  // The thread ID right-aligned in five columns; longer IDs are written whole.
  const std::string id = UIntToStr(threadId);
  if (id.size() < 5) line.append(5 - id.size(), ' ');
  line += id;
  line += indent;
  line += msg;
  line += "\r\n";
  return line;
}

std::string NormalizeLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string ExceptionLine(const char* message, const std::string& routine, const std::string& detail) {
  std::string line = " --- " + routine + "()";
  if (!detail.empty()) line += " --- " + detail;
  line += " --- ";
  if (message) line += message;
  return line;
}

void DebugChunker::Write(const char* p, size_t n) {
  while (n > 0) {
    size_t room = sizeof(buf_) - len_;
    size_t take = n < room ? n : room;
    std::memcpy(buf_ + len_, p, take);
    len_ += take;
    p += take;
    n -= take;
    if (len_ == sizeof(buf_)) Flush();
  }
}

void DebugChunker::Flush() {
  if (len_ == 0) return;
  // The chunk is taken out before delivery: a sink that writes to the channel
  // again (re-entered through a sent message) starts on an empty buffer.
  char text[sizeof(buf_) + 1];
  std::memcpy(text, buf_, len_);
  text[len_] = '\0';  // a zero byte inside the buffer ends the text earlier
  len_ = 0;
  if (sink_) sink_(text, ctx_);
}
