// System information and services: platform and WOW64 tests, names, file
// version, screen and window look-ups, clock, responsive waits, safe loads.
#include "util/Win64.h"

#include "util/Handles.h"
#include "util/Process.h"
#include "util/Settings.h"
#include "util/Utils.h"
#include "util/WaitStep.h"
#include "util/ZDebug.h"

namespace {

// Cached answers, each filled on first use on the program's one thread.
enum TriState : uint8_t { kNotAsked = 0, kNo = 1, kYes = 2 };
// 0 means not yet read; when GetDC fails it stays 0, so the next call tries again.
int g_dpiY = 0;                        // ScreenDpiY
// Stays 0 when the performance frequency can't be read, so every call asks again and falls back to
// GetTickCount. For example, a frequency of 10,000,000 gives 0.0001 ms per tick.
double g_msPerTick = 0;                // MilliClock: 1000 / performance frequency
TriState g_nativeInfo = kNotAsked;     // IsWow64Capable: GetNativeSystemInfo exported and called
TriState g_isWow64 = kNotAsked;        // IsWow64Capable: IsWow64Process reports WOW64
TriState g_fsRedirection = kNotAsked;  // IsWow64Capable: both redirection functions exported
// Set on the first call to IsWow64Capable, which from then on returns it without repeating any
// look-up.
TriState g_wow64 = kNotAsked;          // IsWow64Capable: the combined answer
// 0 while suppression is off; otherwise the number RegisterWindowMessageA gives for the name,
// which is the same in every process.
UINT g_autoPlayMsg = 0;                // SetAutoPlaySuppression; read by window procedures
TriState g_devSwitch = kNotAsked;      // DevSwitchOn

// DevSwitchOn compares this with the DVX environment variable; lstrcmpA makes the match exact and
// case-sensitive.
const char kDevSwitchCode[] = "731";

// The default plain function type lets callers test only whether an export exists.
// GetModuleHandleA finds the kernel32 already in the process, so nothing is loaded or counted.
template <class Fn = void (*)()>
Fn KernelExport(const char* name) {
  return BindProc<Fn>(GetModuleHandleA("kernel32.dll"), name);
}

TriState Answer(bool b) { return b ? kYes : kNo; }

bool GetVersionInfo(OSVERSIONINFOA& vi) {
  vi = OSVERSIONINFOA();
  vi.dwOSVersionInfoSize = sizeof(vi);
  return GetVersionExA(&vi) != 0;
}

}  // namespace

// ---- Safe library loads ----

HMODULE LoadSystemLibrary(const char* name) {
  // A null or empty name returns before the error mode is touched.
  if (!name || !*name) return nullptr;
  // Any backslash, slash or colon rejects the name, so "sub\x.dll" and "C:x.dll" both give nullptr
  // and only the system folder is ever searched.
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') return nullptr;  // a bare name only
  // From here every path reaches the restore below, so the changed mode never outlives the call.
  UINT oldMode = SetErrorMode(0x8000);
  HMODULE h = nullptr;
  // The search flags exist where AddDllDirectory does (Windows 8, or 7 with
  // the loader update); elsewhere the full system-folder path is given.
  if (KernelExport("AddDllDirectory")) {
    h = LoadLibraryExA(name, nullptr, 0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */);
  } else {
    char sys[MAX_PATH + 1] = {0};
    // GetSystemDirectoryA gives 0 on failure, or the size it needs when the buffer is short;
    // either way the load is skipped and h stays nullptr.
    UINT n = GetSystemDirectoryA(sys, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      std::string full(sys, n);
      // A root such as "C:\" already ends in a backslash. Otherwise one is added, as in
      // "C:\Windows\system32" + "\" + "version.dll".
      if (full.back() != '\\') full += '\\';
      full += name;
      h = LoadLibraryA(full.c_str());
    }
  }
  SetErrorMode(oldMode);
  return h;
}

void RestrictDllSearchToSystem() {
  typedef BOOL(WINAPI * SetDefaultDirsFn)(DWORD);
  typedef BOOL(WINAPI * SetDllDirFn)(LPCSTR);
  auto setDefault = KernelExport<SetDefaultDirsFn>("SetDefaultDllDirectories");
  // When this succeeds, later loads made without search flags look only in the system folder. When
  // the export is missing or the call fails, the older step below is tried.
  if (setDefault && setDefault(0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */)) return;
  // Older systems: at least take the current folder out of the search order.
  auto setDir = KernelExport<SetDllDirFn>("SetDllDirectoryA");
  // The empty string takes the current folder out of the standard search order.
  if (setDir) setDir("");
}

// ---- Platform tests ----

bool IsWinNT() {
  OSVERSIONINFOA vi;
  return GetVersionInfo(vi) && vi.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool IsWindows8OrLater() {
  OSVERSIONINFOA vi;
  // Non-NT platforms are never counted as Windows 8 or later.
  if (!GetVersionInfo(vi) || vi.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  // 6.2 passes, and so does any higher version; 6.1 fails.
  return vi.dwMajorVersion > 6 || (vi.dwMajorVersion == 6 && vi.dwMinorVersion >= 2);
}

bool IsWow64Capable() {
  if (g_wow64 != kNotAsked) return g_wow64 == kYes;
  if (g_nativeInfo == kNotAsked) {
    typedef void(WINAPI * Fn)(LPSYSTEM_INFO);
    auto fn = KernelExport<Fn>("GetNativeSystemInfo");
    // Only whether the export exists goes into the cache.
    if (fn) {
      SYSTEM_INFO si = {};
      fn(&si);
    }
    g_nativeInfo = Answer(fn != nullptr);
  }
  if (g_isWow64 == kNotAsked) {
    typedef BOOL(WINAPI * Fn)(HANDLE, PBOOL);
    auto fn = KernelExport<Fn>("IsWow64Process");
    BOOL wow = FALSE;
    // A missing export, a failing call or wow left FALSE all give kNo, so only a process that the
    // call reports as running under WOW64 gets kYes.
    g_isWow64 = Answer(fn && fn(GetCurrentProcess(), &wow) && wow);
  }
  if (g_fsRedirection == kNotAsked) {
    g_fsRedirection = Answer(KernelExport("Wow64DisableWow64FsRedirection") != nullptr &&
                             KernelExport("Wow64RevertWow64FsRedirection") != nullptr);
  }
  // advapi32 is only looked up if it is already loaded; when it is not, this check counts as no.
  HMODULE advapi = GetModuleHandleA("advapi32.dll");
  bool regDeleteEx = advapi && GetProcAddress(advapi, "RegDeleteKeyExA") != nullptr;
  bool sysWow64Dir = KernelExport("GetSystemWow64DirectoryA") != nullptr;
  // All five conditions must hold. A process that IsWow64Process doesn't report as WOW64 gets
  // false, whatever the other four say.
  g_wow64 = Answer(g_nativeInfo == kYes && g_isWow64 == kYes && g_fsRedirection == kYes && sysWow64Dir &&
                   regDeleteEx);
  return g_wow64 == kYes;
}

// ---- Names ----

namespace {
std::string NameFrom(BOOL(WINAPI* get)(LPSTR, LPDWORD)) {
  char buf[256] = {0};
  // n goes in as the buffer size. A failed call, including one whose name doesn't fit in 256
  // bytes, gives an empty result.
  DWORD n = sizeof(buf);
  if (!get(buf, &n)) return std::string();
  return Trim(buf);
}
}  // namespace

std::string GetLoggedUserName() { return NameFrom(GetUserNameA); }

std::string GetComputerNameText() { return NameFrom(GetComputerNameA); }

std::string WindowsVersionKey() {
  // The NT key is chosen only when IsWinNT confirms the NT platform; a failed version query picks
  // the other key.
  return IsWinNT() ? "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"
                   : "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
}

namespace {
std::string WindowsVersionValue(const char* name, const std::string& def) {
  // The trimming also applies to the default when the value is absent.
  return Trim(ReadRegString(WindowsVersionKey(), name, def, IsWow64Capable()));
}
}  // namespace

// The logged-on user name is fetched on every call, even when the value exists.
std::string GetRegisteredOwner() { return WindowsVersionValue("RegisteredOwner", GetLoggedUserName()); }

std::string GetRegisteredOrganization() { return WindowsVersionValue("RegisteredOrganization", std::string()); }

std::string GetAccountDomain(const std::string& account) {
  DWORD sidSize = 0, domainSize = 0;
  SID_NAME_USE use;
  // The first call only learns the two sizes.
  LookupAccountNameA(nullptr, account.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
  // An unknown account, or a first call that fails before reporting sizes, leaves a size at 0 and
  // gives empty text.
  if (sidSize == 0 || domainSize == 0) return std::string();
  std::string sid(sidSize, '\0');
  // One spare character keeps the text terminated. domainLen is a separate variable because the
  // call rewrites it.
  std::string domain(domainSize + 1, '\0');
  DWORD domainLen = domainSize;
  if (!LookupAccountNameA(nullptr, account.c_str(), &sid[0], &sidSize, &domain[0], &domainLen, &use))
    return std::string();
  // c_str stops at the first NUL, which drops the unused padding.
  return std::string(domain.c_str());
}

std::string GetCurrentDomainName() { return GetAccountDomain(GetLoggedUserName()); }

// ---- Executable version ----

std::string GetExeVersion(const std::string& path) {
  // An empty path means the program's own file; if that is unknown too, the result is empty.
  const std::string file = path.empty() ? OwnExePath() : path;
  if (file.empty()) return std::string();
  // Bound by name so that no version.dll next to the program can be loaded.
  ModuleHandle version(LoadSystemLibrary("version.dll"));  // freed when the version is read
  HMODULE ver = version.get();
  if (!ver) return std::string();
  typedef DWORD(WINAPI * SizeFn)(LPCSTR, LPDWORD);
  typedef BOOL(WINAPI * InfoFn)(LPCSTR, DWORD, DWORD, LPVOID);
  typedef BOOL(WINAPI * QueryFn)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  auto sizeFn = BindProc<SizeFn>(ver, "GetFileVersionInfoSizeA");
  auto infoFn = BindProc<InfoFn>(ver, "GetFileVersionInfoA");
  auto queryFn = BindProc<QueryFn>(ver, "VerQueryValueA");
  if (!sizeFn || !infoFn || !queryFn) return std::string();
  DWORD handle = 0;
  // A size of 0 means no version resource, or a file that can't be read.
  DWORD size = sizeFn(file.c_str(), &handle);
  if (size == 0) return std::string();
  // The buffer is raised to at least 16384 bytes; a larger reported size is kept as it is.
  if (size < 16384) size = 16384;
  std::string data(size, '\0');
  if (!infoFn(file.c_str(), 0, size, &data[0])) return std::string();
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  // The "\" query returns the fixed block. The length check makes sure the whole structure is
  // there before any field is read.
  if (!queryFn(data.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &len) || !fixed || len < sizeof(*fixed))
    return std::string();
  char text[64];
  wsprintfA(text, "%d.%d.%d.%d", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
            HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  return text;
}

// ---- Screen and windows ----

int ScreenDpiY() {
  if (g_dpiY == 0) {
    HDC dc = GetDC(nullptr);
    if (dc) {
      g_dpiY = GetDeviceCaps(dc, LOGPIXELSY);
      ReleaseDC(nullptr, dc);
    }
  }
  return g_dpiY;
}

int PointsToPixels(int points) { return MulDiv(points, ScreenDpiY(), 72); }

RECT GetWorkArea() {
  RECT r = {0, 0, 0, 0};
  // On failure, the full primary screen is used, starting at 0,0.
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) {
    r.right = GetSystemMetrics(SM_CXSCREEN);
    r.bottom = GetSystemMetrics(SM_CYSCREEN);
  }
  return r;
}

POINT CenterInWorkArea(int width, int height) {
  RECT wa = GetWorkArea();
  POINT p;
  // For a 1920-wide area and a 1000-wide window, x = left + 460. A window larger than the area
  // gets a negative offset and spills past both edges.
  p.x = wa.left + (wa.right - wa.left - width) / 2;
  p.y = wa.top + (wa.bottom - wa.top - height) / 2;
  return p;
}

HWND GetRootOwner(HWND wnd) {
  // Owner chains are short; the bound only guards against a broken chain.
  for (int i = 0; wnd && i < 10000; ++i) {
    HWND owner = GetWindow(wnd, GW_OWNER);
    if (!owner) break;
    wnd = owner;
  }
  return wnd;
}

std::string GetWindowClassText(HWND wnd) {
  if (!wnd) return std::string();
  std::string buf(10241, '\0');
  int n = GetClassNameA(wnd, &buf[0], static_cast<int>(buf.size()));
  return n > 0 ? buf.substr(0, n) : std::string();
}

std::string GetWindowTitleText(HWND wnd) {
  if (!wnd) return std::string();
  char buf[1024] = {0};
  // GetWindowTextA copies at most 1023 characters plus the terminator, so a longer title comes
  // back cut short.
  int n = GetWindowTextA(wnd, buf, sizeof(buf));
  return n > 0 ? std::string(buf, n) : std::string();
}

// ---- Shell, timing and messages ----

bool ShellOpen(const std::string& file, const std::string& params, int showCmd) {
  // Empty params are passed as null. The desktop window is the parent for any message the shell
  // shows.
  HINSTANCE r = ShellExecuteA(GetDesktopWindow(), nullptr, file.c_str(), params.empty() ? nullptr : params.c_str(),
                              nullptr, showCmd);
  // ShellExecuteA returns a value above 32 on success and an error code at or below it otherwise.
  return reinterpret_cast<INT_PTR>(r) > 32;
}

std::string LocaleInfoText(LCTYPE item) {
  char buf[128] = {0};
  // A failure, including text that doesn't fit in 128 bytes, gives empty text.
  return GetLocaleInfoA(LOCALE_USER_DEFAULT, item, buf, sizeof(buf)) > 0 ? std::string(buf) : std::string();
}

char LocaleSeparator(LCTYPE item, char fallback) {
  const std::string text = LocaleInfoText(item);
  // Only the first character is used, so a longer separator is cut to one character.
  return text.empty() ? fallback : text[0];
}

DateTime LocalDateTime(int* milliseconds) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  DateTime d;
  d.year = st.wYear;
  d.month = st.wMonth;
  d.day = st.wDay;
  d.hour = st.wHour;
  d.minute = st.wMinute;
  d.second = st.wSecond;
  if (milliseconds) *milliseconds = st.wMilliseconds;
  return d;
}

int64_t MilliClock() {
  if (g_msPerTick == 0) {
    LARGE_INTEGER f;
    if (QueryPerformanceFrequency(&f) && f.QuadPart > 0) g_msPerTick = 1000.0 / static_cast<double>(f.QuadPart);
  }
  LARGE_INTEGER c;
  // Both paths give milliseconds, but from different starting points, so their values should not
  // be compared with each other.
  if (g_msPerTick == 0 || !QueryPerformanceCounter(&c)) return static_cast<int64_t>(GetTickCount());
  // For example, a count of 30,000,000 at 10 MHz gives 3000 ms.
  return static_cast<int64_t>(RoundToInt64(static_cast<double>(c.QuadPart) * g_msPerTick));
}

// On WM_QUIT the request is posted again so an outer message loop still sees it. Any later
// messages stay queued, and false is returned.
bool PumpMessages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return false;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return true;
}

void YieldX(DWORD ms) {
  PumpMessages();
  Sleep(ms);
}

void PumpWaitingMessages() {
  static DWORD lastPass = 0;
  DWORD now = GetTickCount();
  // Unsigned subtraction survives the GetTickCount wrap. For example, lastPass 4294967290 and now
  // 5 give 11, so the pass is skipped.
  if (lastPass != 0 && now - lastPass < 20) return;
  PumpMessages();
  // The stamp is taken after the pass, so a long pass doesn't free the next one at once.
  lastPass = GetTickCount();
  if (lastPass == 0) lastPass = 1;  // 0 means "never"
}

void WaitPumping(DWORD step, DWORD totalMs) {
  // With step 0, a total of 100 gives 10, a total of 5 gives 1 and a total of 1000 gives 25.
  step = PumpStep(step, totalMs);
  int64_t deadline = MilliClock() + totalMs;
  // There is always at least one yield, even for a total of 0. The wait can end up to one step
  // plus the pumping time past the deadline.
  do {
    YieldX(step);
  } while (MilliClock() < deadline);
}

// Returns true once the object signals, and false on stop, on failure, or at the deadline with no
// signal. A null object makes this a plain wait, and a total of INFINITE never times out.
bool WaitObjectPumping(HANDLE object, DWORD totalMs, const volatile bool* stop) {
  const int64_t deadline = MilliClock() + totalMs;
  const DWORD count = object ? 1 : 0;
  for (;;) {
    // A queued quit request wakes a message wait at once; from then on only
    // the object and the clock are waited for, in short slices so that stop
    // is still seen.
    const bool quitSeen = !PumpMessages();
    if (stop && *stop) return false;
    DWORD left = INFINITE;
    if (totalMs != INFINITE) {
      const int64_t rest = deadline - MilliClock();
      // At the deadline the object gets one last zero-time check, so a signal that arrives just
      // then still counts.
      if (rest <= 0) return object && WaitForSingleObject(object, 0) == WAIT_OBJECT_0;
      left = static_cast<DWORD>(rest);
    }
    DWORD r;
    if (quitSeen) {
      const DWORD slice = left < 25 ? left : 25;
      r = object ? WaitForSingleObject(object, slice) : (Sleep(slice), WAIT_TIMEOUT);
    } else {
      // A count of 0 waits only for messages. When a message ends the wait, the loop pumps it on
      // the next turn.
      r = MsgWaitForMultipleObjectsEx(count, object ? &object : nullptr, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    if (object && r == WAIT_OBJECT_0) return true;
    if (r == WAIT_FAILED) return false;  // an invalid handle never signals
  }
}

// Each call with on registers the name again and gets the same number; off sets 0.
void SetAutoPlaySuppression(bool on) { g_autoPlayMsg = on ? RegisterWindowMessageA("QueryCancelAutoPlay") : 0; }

UINT AutoPlayCancelMessage() { return g_autoPlayMsg; }

bool DevSwitchOn() {
  if (g_devSwitch == kNotAsked) {
    char buf[16] = {0};
    DWORD n = GetEnvironmentVariableA("DVX", buf, sizeof(buf));
    // An unset variable gives 0. A value too long for the buffer gives the size it needs, which is
    // at least 16. Both cases count as off, and the answer is kept for the rest of the run.
    g_devSwitch = Answer(n > 0 && n < sizeof(buf) && lstrcmpA(buf, kDevSwitchCode) == 0);
  }
  return g_devSwitch == kYes;
}
