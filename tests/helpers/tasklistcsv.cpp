// Prints the running processes as "tasklist /FO csv" does (header row, then
// one quoted row per process, the memory column holding a comma), for tests
// that put it in place of the system's tasklist.exe.
// Environment: TASKLIST_CSV_LOG=PATH appends "ran ARGS" per run;
// TASKLIST_CSV_MODE=empty prints nothing and ends with exit code 1.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  char buf[MAX_PATH + 1] = {0};
  if (GetEnvironmentVariableA("TASKLIST_CSV_LOG", buf, MAX_PATH) > 0) {
    std::string line = "ran";
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    if (FILE* f = std::fopen(buf, "ab")) {
      std::fprintf(f, "%s\r\n", line.c_str());
      std::fclose(f);
    }
  }
  char mode[32] = {0};
  if (GetEnvironmentVariableA("TASKLIST_CSV_MODE", mode, sizeof(mode)) > 0 && std::strcmp(mode, "empty") == 0)
    return 1;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return 2;
  std::printf("\"Image Name\",\"PID\",\"Session Name\",\"Session#\",\"Mem Usage\"\n");
  std::printf("\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\n");
  PROCESSENTRY32 pe = {};
  pe.dwSize = sizeof(pe);
  for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe))
    std::printf("\"%s\",\"%lu\",\"Console\",\"1\",\"1,%03lu K\"\n", pe.szExeFile,
                static_cast<unsigned long>(pe.th32ProcessID), static_cast<unsigned long>(pe.th32ProcessID % 1000));
  CloseHandle(snap);
  return 0;
}
