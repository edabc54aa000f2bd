// A stand-in library named like a system one, for the library-planting test:
// when it is loaded it writes its own path to the file named by PLANT_MARKER.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char marker[MAX_PATH + 1] = {0};
  DWORD n = GetEnvironmentVariableA("PLANT_MARKER", marker, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return TRUE;
  char path[MAX_PATH + 1] = {0};
  DWORD len = GetModuleFileNameA(self, path, MAX_PATH);
  HANDLE h = CreateFileA(marker, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(h, path, len, &written, nullptr);
    WriteFile(h, "\r\n", 2, &written, nullptr);
    CloseHandle(h);
  }
  return TRUE;
}
