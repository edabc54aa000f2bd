// Stands in for a browser or any program the shell starts: appends its command
// line (after the program name) as one line to the file named like itself plus
// ".log", so a test sees what the shell handed over and how often.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  char self[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string cmd = GetCommandLineA();
  // Skip the program name, quoted or not.
  size_t p = 0;
  if (!cmd.empty() && cmd[0] == '"') p = cmd.find('"', 1);
  else p = cmd.find(' ');
  cmd = p == std::string::npos ? std::string() : cmd.substr(p + 1);
  while (!cmd.empty() && cmd[0] == ' ') cmd.erase(0, 1);
  FILE* f = fopen((std::string(self) + ".log").c_str(), "ab");
  if (!f) return 1;
  fprintf(f, "%s\n", cmd.c_str());
  fclose(f);
  return 0;
}
