// Test program for the run log and the debug channel: each command writes
// through the real routines, so the tests can look at what arrives.
//   dbgprobe line LEN             one line of LEN characters ('a'..'z' repeated)
//   dbgprobe mixed                partial writes, a PID line and exception lines
//   dbgprobe nul                  a line with a zero byte in its middle
//   dbgprobe file TEXT-ESCAPED    text (\n \r escapes) to the debug file only
//   dbgprobe quiet COUNT          COUNT lines with no viewer expected; exit 0
//   dbgprobe runlog ON INDENT MSG...  run-log lines (ON 0/1); prints the log name to stdout
//   dbgprobe append FILE COUNT TAG    COUNT numbered lines appended to FILE; first
//                                     writes FILE.TAG.ready and waits for FILE.go
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/ZDebug.h"

namespace {

std::string Unescape(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (s[0] == '\\' && s[1] == 'n') {
      out += '\n';
      ++s;
    } else if (s[0] == '\\' && s[1] == 'r') {
      out += '\r';
      ++s;
    } else {
      out += *s;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "line" && argc >= 3) {
    int len = std::atoi(argv[2]);
    std::string text;
    for (int i = 0; i < len; ++i) text += static_cast<char>('a' + i % 26);
    DbgWriteLn(text);
    return 0;
  }
  if (cmd == "mixed") {
    DbgWrite("abc");
    DbgWrite("def");
    DbgWriteLn("ghi");
    DbgPidLn(" ==== STUB START ====> ");
    ReportException("boom", "YieldX", "");
    ReportException("bad file", "Utils.GetExeVersion", "C:\\x.exe");
    DbgWriteLn();
    return 0;
  }
  if (cmd == "nul") {
    DbgWriteLn(std::string("left\0right", 10));
    DbgWriteLn("after");
    return 0;
  }
  if (cmd == "file" && argc >= 3) {
    DeliverDebugText(Unescape(argv[2]).c_str(), 1);
    return 0;
  }
  if (cmd == "quiet" && argc >= 3) {
    int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) DbgPidLn(" quiet line " + std::to_string(i));
    DbgWrite("unterminated tail");
    return 0;
  }
  if (cmd == "runlog" && argc >= 4) {
    RunLogEnabled = std::strcmp(argv[2], "1") == 0;
    SetRunLogIndent(argv[3]);
    for (int i = 4; i < argc; ++i) WriteRunLog(std::strcmp(argv[i], "-") == 0 ? std::string() : argv[i]);
    std::printf("%s\n", RunLogFileName().c_str());
    std::printf("%lu\n", static_cast<unsigned long>(GetCurrentThreadId()));
    return 0;
  }
  if (cmd == "append" && argc >= 5) {
    // Both writers start together, so that their appends really overlap.
    std::string file = argv[2];
    AppendTextToFile(file + "." + argv[4] + ".ready", "1");
    for (int i = 0; i < 6000 && GetFileAttributesA((file + ".go").c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
    int count = std::atoi(argv[3]);
    int failed = 0;
    for (int i = 0; i < count; ++i) {
      std::string line = std::string(argv[4]) + " " + std::to_string(i) + " ........................................\r\n";
      if (!AppendTextToFile(argv[2], line)) ++failed;
    }
    return failed ? 1 : 0;
  }
  return 2;
}
