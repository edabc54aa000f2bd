// Test program: sends wm_AgentMsg requests to a running agent's window and
// records the answers. Usage: agentsend CLASS OUTFILE CODE:VALUE...
// Writes one "CODE:VALUE=RESULT" line per request; "found=0" when no window
// of CLASS appeared within 30 s.
#include <windows.h>

#include "../helpers/WaitWindow.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  FILE* out = std::fopen(argv[2], "w");
  if (!out) return 2;
  HWND target = WaitForWindowOfClass(argv[1]);
  std::fprintf(out, "found=%d\n", target ? 1 : 0);
  for (int i = 3; i < argc && target; i++) {
    const char* colon = std::strchr(argv[i], ':');
    if (!colon) continue;
    const long code = std::atol(argv[i]), value = std::atol(colon + 1);
    const LRESULT r = SendMessageA(target, 0x465, WPARAM(code), LPARAM(value));
    std::fprintf(out, "%s=%ld\n", argv[i], long(r));
  }
  std::fclose(out);
  return 0;
}
