// Starts a program, waits for it and writes its full 32-bit exit code to a file
// (the exit status a Unix parent sees is cut to 8 bits).
// Usage: runexit.exe RESULTFILE PROGRAM [ARG...]   RESULTFILE gets "exit=N"
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string cmd = "\"" + std::string(argv[2]) + "\"";
  for (int i = 3; i < argc; i++) cmd += std::string(" ") + argv[i];
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 3;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  FILE* f = std::fopen(argv[1], "w");
  if (!f) return 4;
  std::fprintf(f, "exit=%lu\n", code);
  std::fclose(f);
  return 0;
}
