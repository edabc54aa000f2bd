// Costs of the diagnostic outputs: debug lines with and without a viewer and
// run-log lines. Usage: win_dbgbench.exe OUTFILE debug|runlog COUNT
// Writes "microseconds per line" to OUTFILE.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/ZDebug.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  int count = std::atoi(argv[3]);
  bool runlog = std::strcmp(argv[2], "runlog") == 0;
  if (runlog) RunLogEnabled = true;
  std::string line(60, '=');
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  for (int i = 0; i < count; ++i) {
    if (runlog)
      WriteRunLog(line);
    else
      DbgPidLn(" " + line);
  }
  QueryPerformanceCounter(&t1);
  double us = (t1.QuadPart - t0.QuadPart) * 1e6 / static_cast<double>(f.QuadPart) / count;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 3;
  std::fprintf(out, "%.2f\n", us);
  std::fclose(out);
  if (runlog) DeleteFileA(RunLogFileName().c_str());
  return 0;
}
