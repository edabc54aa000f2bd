// Stand-in installer engine for the setup tests: reports what it was given and
// what it found beside itself, and plays the engine's side of the contract.
//
// Environment (the stub passes its own on):
//   FAKE_ENGINE_OUT=path     report file: command line, folder, folder listing
//   FAKE_ENGINE_ATOM=1       delete the completion atom (work finished)
//   FAKE_ENGINE_LINGER=ms    leave a ".SDialog_Class_Name."+token window open that long
//                            after this process ended (held by a copy of itself)
//   FAKE_ENGINE_LINGER_MARK=path  the holder writes this file just before the window closes
//   FAKE_ENGINE_SLEEP=ms     pretend to work that long
//   FAKE_ENGINE_COPY=folder  copy every file of its own folder there
//   FAKE_ENGINE_EXIT=n       exit code
//   FAKE_ENGINE_LOCKCHECK=folder|name  for FOLDER\NAME and every FOLDER\*\NAME: try to
//                            open it for writing and to rename it away; the report gets
//                            "lockcheck=PATH|write refused 1/0|rename refused 1/0"
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Env(const char* name) {
  char buf[4096];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  return (n && n < sizeof buf) ? std::string(buf, n) : std::string();
}

// Value of "/NAME=" up to the next blank (no quotes expected).
std::string Switch(const std::string& cmd, const std::string& name) {
  size_t p = cmd.find(name);
  if (p == std::string::npos) return std::string();
  p += name.size();
  size_t e = cmd.find(' ', p);
  return cmd.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

std::string OwnPath() {
  char buf[MAX_PATH + 1] = {0};
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  return buf;
}

std::string FolderOf(const std::string& p) {
  size_t s = p.find_last_of('\\');
  return s == std::string::npos ? std::string() : p.substr(0, s);
}

unsigned long long Fnv1a(const std::string& path, unsigned long long& size) {
  unsigned long long h = 1469598103934665603ULL;
  size = 0;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  static unsigned char buf[1 << 16];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) {
    for (DWORD i = 0; i < got; i++) h = (h ^ buf[i]) * 1099511628211ULL;
    size += got;
  }
  CloseHandle(f);
  return h;
}

// Whether others can still change a file: opened for writing, renamed away (and back).
std::string LockCheckLine(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  const bool writeRefused = h == INVALID_HANDLE_VALUE;
  if (!writeRefused) CloseHandle(h);
  const std::string moved = path + ".moved";
  const bool renameRefused = !MoveFileA(path.c_str(), moved.c_str());
  if (!renameRefused) MoveFileA(moved.c_str(), path.c_str());
  return "lockcheck=" + path + "|" + (writeRefused ? "1" : "0") + "|" + (renameRefused ? "1" : "0") + "\n";
}

std::string LockCheck(const std::string& folderAndName) {
  const size_t bar = folderAndName.find('|');
  if (bar == std::string::npos) return std::string();
  const std::string folder = folderAndName.substr(0, bar), name = folderAndName.substr(bar + 1);
  std::string out;
  if (GetFileAttributesA((folder + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES)
    out += LockCheckLine(folder + "\\" + name);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::string sub = fd.cFileName;
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || sub == "." || sub == "..") continue;
    const std::string path = folder + "\\" + sub + "\\" + name;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) out += LockCheckLine(path);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return out;
}

void WriteReport(const std::string& out, const std::string& cmd, const std::string& token) {
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) return;
  std::string folder = FolderOf(OwnPath());
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  unsigned long long t = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  std::fprintf(f, "started=%llu\n", (t - 116444736000000000ULL) / 10000);  // Unix milliseconds
  std::fprintf(f, "cmdline=%s\n", cmd.c_str());
  std::fprintf(f, "exe=%s\n", OwnPath().c_str());
  std::fprintf(f, "folder=%s\n", folder.c_str());
  std::fprintf(f, "atom=%d\n", GlobalFindAtomA(("UivfLettiqOrjzNmbtcCjPnhvdf" + token).c_str()) ? 1 : 0);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      unsigned long long size = 0;
      unsigned long long hash = Fnv1a(folder + "\\" + fd.cFileName, size);
      FILETIME local;
      WORD d = 0, t = 0;
      FileTimeToLocalFileTime(&fd.ftLastWriteTime, &local);
      FileTimeToDosDateTime(&local, &d, &t);
      std::fprintf(f, "file=%s|%llu|%016llx|%lu\n", fd.cFileName, size, hash,
                   (static_cast<unsigned long>(d) << 16) | t);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  std::fputs(LockCheck(Env("FAKE_ENGINE_LOCKCHECK")).c_str(), f);
  std::fclose(f);
}

void CopyFolder(const std::string& to) {
  std::string folder = FolderOf(OwnPath());
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      CopyFileA((folder + "\\" + fd.cFileName).c_str(), (to + "\\" + fd.cFileName).c_str(), FALSE);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

// Holder of the lingering dialog: "/linger=CLASS MS MARKFILE".
int HoldWindow(const std::string& cls, DWORD ms, const std::string& mark) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = cls.c_str();
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, cls.c_str(), "setup dialog", WS_OVERLAPPED, 0, 0, 100, 50, nullptr, nullptr,
                           wc.hInstance, nullptr);
  if (!w) return 2;
  DWORD end = GetTickCount() + ms;
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(20);
  }
  if (!mark.empty()) {
    FILE* f = std::fopen(mark.c_str(), "wb");
    if (f) std::fclose(f);
  }
  DestroyWindow(w);
  return 0;
}

void StartHolder(const std::string& cls, const std::string& ms, const std::string& mark) {
  std::string cmd = "\"" + OwnPath() + "\" /linger=" + cls + " " + ms + " \"" + mark + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The window must exist before this process ends.
  for (int i = 0; i < 500 && !FindWindowA(cls.c_str(), nullptr); i++) Sleep(20);
}

}  // namespace

int main(int argc, char** argv) {
  std::string cmd = GetCommandLineA();
  if (argc >= 3 && std::string(argv[1]).rfind("/linger=", 0) == 0)
    return HoldWindow(std::string(argv[1]).substr(8), std::strtoul(argv[2], nullptr, 10), argc > 3 ? argv[3] : "");

  const std::string token = Switch(cmd, "/TH_ID=");
  std::string out = Env("FAKE_ENGINE_OUT");
  if (!out.empty()) WriteReport(out, cmd, token);
  std::string copyTo = Env("FAKE_ENGINE_COPY");
  if (!copyTo.empty()) CopyFolder(copyTo);
  std::string sleep = Env("FAKE_ENGINE_SLEEP");
  if (!sleep.empty()) Sleep(std::strtoul(sleep.c_str(), nullptr, 10));
  if (Env("FAKE_ENGINE_ATOM") == "1") {
    ATOM a = GlobalFindAtomA(("UivfLettiqOrjzNmbtcCjPnhvdf" + token).c_str());
    if (a) GlobalDeleteAtom(a);
  }
  std::string linger = Env("FAKE_ENGINE_LINGER");
  if (!linger.empty()) StartHolder(".SDialog_Class_Name." + token, linger, Env("FAKE_ENGINE_LINGER_MARK"));
  return static_cast<int>(std::strtol(Env("FAKE_ENGINE_EXIT").c_str(), nullptr, 10));
}
