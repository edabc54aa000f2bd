// HTTP transfers over WinINet. Every WinINet function is bound at run time
// from the system folder: a linked import would be looked for beside the exe first.
#include "net/InetHTTP.h"

#include <wininet.h>

#include "net/CommUtils.h"
#include "util/Files.h"
#include "util/Handles.h"
#include "util/Settings.h"
#include "util/Utils.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

volatile bool TransferAbort = false;

namespace {

// The bound WinINet: every slot null until the library loads; a null slot is
// never called (the wrappers below answer 0 instead).
struct WinInetApi {
  HMODULE lib = nullptr;
  decltype(&InternetGetConnectedState) connectedState = nullptr;
  decltype(&InternetOpenA) open = nullptr;
  decltype(&InternetOpenUrlA) openUrl = nullptr;
  decltype(&HttpQueryInfoA) queryInfo = nullptr;
  decltype(&InternetReadFile) read = nullptr;
  decltype(&InternetCloseHandle) close = nullptr;
  decltype(&InternetConnectA) connect = nullptr;
  decltype(&HttpOpenRequestA) openRequest = nullptr;
  decltype(&HttpSendRequestA) sendRequest = nullptr;
  decltype(&InternetSetOptionA) setOption = nullptr;
  decltype(&InternetGetLastResponseInfoA) lastResponseInfo = nullptr;
};
WinInetApi g_inet;  // bound by Inet() on first use, cleared by ReleaseWinINet

// WinINet and its socket layer load these by bare name only when the first
// connection is made, past the default-directories setting on some loaders;
// held from the system folder for the life of the process, those loads find
// them in memory instead of searching the program's folder.
void HoldWinInetDependencies() {
  static bool held = false;
  if (held) return;
  held = true;
  static const char* const kLate[] = {"iphlpapi.dll", "nsi.dll", "dnsapi.dll", "mpr.dll"};
  for (const char* name : kLate) LoadSystemLibrary(name);
}

const WinInetApi& Inet() {
  if (!g_inet.lib) {
    HoldWinInetDependencies();
    g_inet.lib = LoadSystemLibrary("wininet.dll");
    if (g_inet.lib) {
      HMODULE m = g_inet.lib;
      g_inet.connectedState = BindProc<decltype(g_inet.connectedState)>(m, "InternetGetConnectedState");
      g_inet.open = BindProc<decltype(g_inet.open)>(m, "InternetOpenA");
      g_inet.openUrl = BindProc<decltype(g_inet.openUrl)>(m, "InternetOpenUrlA");
      g_inet.queryInfo = BindProc<decltype(g_inet.queryInfo)>(m, "HttpQueryInfoA");
      g_inet.read = BindProc<decltype(g_inet.read)>(m, "InternetReadFile");
      g_inet.close = BindProc<decltype(g_inet.close)>(m, "InternetCloseHandle");
      g_inet.connect = BindProc<decltype(g_inet.connect)>(m, "InternetConnectA");
      g_inet.openRequest = BindProc<decltype(g_inet.openRequest)>(m, "HttpOpenRequestA");
      g_inet.sendRequest = BindProc<decltype(g_inet.sendRequest)>(m, "HttpSendRequestA");
      g_inet.setOption = BindProc<decltype(g_inet.setOption)>(m, "InternetSetOptionA");
      g_inet.lastResponseInfo = BindProc<decltype(g_inet.lastResponseInfo)>(m, "InternetGetLastResponseInfoA");
    }
  }
  return g_inet;
}

// Internet, connection and request handles, freed through the bound WinINet.
struct InetHandleKind {
  using Handle = HINTERNET;
  static Handle None() { return nullptr; }
  static bool Valid(Handle h) { return h != nullptr; }
  static void Free(Handle h) {
    if (g_inet.close) g_inet.close(h);
  }
};
using InetHandle = Owned<InetHandleKind>;

// The temporary file of a download, opened at its first bytes and written at its end.
bool OpenForAppend(KernelHandle& file, const std::string& path) {
  file.Reset(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.ok() && SetFilePointer(file.get(), 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER;
}

bool WriteAll(const KernelHandle& file, const char* p, DWORD n) {
  DWORD written = 0;
  return WriteFile(file.get(), p, n, &written, nullptr) && written == n;
}

constexpr DWORD kTimeoutMs = 180000;

// An internet handle with the network time-outs set; null when WinINet or
// InternetOpenA is missing or fails.
HINTERNET OpenInternet(const char* agent) {
  const WinInetApi& api = Inet();
  if (!api.open) return nullptr;
  HINTERNET h = api.open(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (h && api.setOption) {
    static const DWORD kOptions[] = {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                                     INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT,
                                     INTERNET_OPTION_DATA_SEND_TIMEOUT};
    for (DWORD option : kOptions) {
      DWORD value = kTimeoutMs;
      api.setOption(h, option, &value, sizeof(value));
    }
  }
  return h;
}

// The flags of every request: always from the server, and no copy of the
// file in the system's cache (an update setup would otherwise be stored twice).
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;

// Sends a GET for url. With a user name the request goes through a
// connection that carries the credentials (kept in `connection`). Certificate
// problems are never waived: such a request fails. Null on failure, with
// WinINet's error code in `error` (taken before any handle is closed).
HINTERNET OpenHttpRequest(HINTERNET internet, const std::string& url, const std::string& userName,
                          const std::string& password, InetHandle& connection, DWORD& error) {
  const WinInetApi& api = Inet();
  error = 0;
  if (userName.empty()) {
    if (!api.openUrl) return nullptr;
    HINTERNET request = api.openUrl(internet, NormalizeUrl(url).c_str(), nullptr, 0, kRequestFlags, 0);
    if (!request) error = GetLastError();
    return request;
  }
  UrlParts parts;
  if (!api.connect || !api.openRequest || !api.sendRequest || !SplitUrl(url, parts)) return nullptr;
  connection.Reset(api.connect(internet, parts.host.c_str(), parts.port, userName.c_str(), password.c_str(),
                               INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection.ok()) {
    error = GetLastError();
    return nullptr;
  }
  DWORD flags = kRequestFlags | (parts.secure ? INTERNET_FLAG_SECURE : 0);
  InetHandle request(api.openRequest(connection.get(), "GET", parts.path.c_str(), nullptr, nullptr, nullptr, flags, 0));
  if (!request.ok() || !api.sendRequest(request.get(), nullptr, 0, nullptr, 0)) {
    error = GetLastError();
    return nullptr;
  }
  return request.Release();
}

// The text for a request that could not be opened: a refused certificate or
// secure channel says so, every other failure keeps the general text.
std::string OpenFailureText(const std::string& url, DWORD error) {
  const std::string secure = SecureConnectionFailureText(error);
  return secure.empty() ? "Unable to open Internet Connection: " + url : url + " --- " + secure;
}

// A numeric header of the response; def when absent.
DWORD QueryNumber(HINTERNET request, DWORD what, DWORD def) {
  const WinInetApi& api = Inet();
  DWORD value = def, len = sizeof(value);
  if (!api.queryInfo || !api.queryInfo(request, what | HTTP_QUERY_FLAG_NUMBER, &value, &len, nullptr)) return def;
  return value;
}

// The Last-Modified stamp as a DOS date-time; 0 when absent or unconvertible.
uint32_t QueryDosStamp(HINTERNET request) {
  const WinInetApi& api = Inet();
  SYSTEMTIME st;
  DWORD len = sizeof(st);
  FILETIME ft;
  WORD date = 0, time = 0;
  if (!api.queryInfo ||
      !api.queryInfo(request, HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &st, &len, nullptr) ||
      !SystemTimeToFileTime(&st, &ft) || !FileTimeToDosDateTime(&ft, &date, &time))
    return 0;
  return (uint32_t(date) << 16) | time;
}

// The text for a failed WinINet call: the system's (or WinINet's) message
// for the error code, else the server's last response text.
std::string LastInetErrorText() {
  DWORD code = GetLastError();
  std::string text = ErrorCodeText(code, g_inet.lib);
  if (text.empty() && g_inet.lastResponseInfo) {
    char buf[1024] = {0};
    DWORD err = 0, len = sizeof(buf);
    if (g_inet.lastResponseInfo(&err, buf, &len)) text = Trim(std::string(buf, len < sizeof(buf) ? len : 0));
  }
  if (text.empty() && code != 0) text = "error " + UIntToStr(code);
  return text;
}

// Deletes the temporary files an earlier download of targetFile left (target,
// ".", digits) and nothing else: "Prod.info" beside "Prod" stays.
void DeleteStaleTempFiles(const std::string& targetFile) {
  const std::string dir = ExtractFilePath(targetFile), name = ExtractFileName(targetFile);
  WIN32_FIND_DATAA fd;
  FindHandle find(FindFirstFileA((targetFile + ".*").c_str(), &fd));
  if (!find.ok()) return;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsDownloadTempName(name, fd.cFileName))
      DeleteFileA((dir + fd.cFileName).c_str());
  } while (FindNextFileA(find.get(), &fd));
}

bool IsErrorStatus(DWORD status) { return status >= 400; }

// "<file> --- Error downloading file (<detail>)"; without brackets for an
// empty detail unless they are asked for.
std::string DownloadErrorText(const std::string& fileName, const std::string& detail, bool brackets = true) {
  std::string text = fileName + " --- Error downloading file";
  if (brackets || !detail.empty()) text += " (" + detail + ")";
  return text;
}

ProgressObserver g_progressObserver = nullptr;  // set by the main window's owner, read by ForwardProgress
TProgBar* g_downloadBar = nullptr;              // made by DownloadProgressBar on first need, never freed

void ForwardProgress(int kind, int low, int high, int position, int step, const std::string& text) {
  if (g_progressObserver) g_progressObserver(kind, low, high, position, step, text);
}

}  // namespace

void SetDownloadProgressObserver(ProgressObserver observer) { g_progressObserver = observer; }

TProgBar& DownloadProgressBar() {
  if (!g_downloadBar) g_downloadBar = new TProgBar(ForwardProgress, PumpWaitingMessages);
  return *g_downloadBar;
}

void SetTransferAbort(bool on) { TransferAbort = on; }

bool TransferAborted() { return TransferAbort; }

void ReleaseWinINet() {
  if (g_inet.lib) FreeLibrary(g_inet.lib);
  g_inet = WinInetApi();
}

bool WinINetAvailable() { return Inet().lib != nullptr; }

bool IsInternetConnected(std::string& errorText) {
  errorText.clear();
  const WinInetApi& api = Inet();
  DWORD flags = 0;
  if (api.connectedState && api.connectedState(&flags, 0)) return true;
  errorText = LastErrorText();
  return false;
}

bool IsInternetConnected() {
  std::string ignored;
  return IsInternetConnected(ignored);
}

int32_t HTTP_GetFileSize(const std::string& url, std::string* errorText) {
  if (errorText) errorText->clear();
  InetHandle internet(OpenInternet("HTTP_Connect_2"));
  if (!internet.ok()) return -1;
  InetHandle connection;
  DWORD error = 0;
  InetHandle request(OpenHttpRequest(internet.get(), url, std::string(), std::string(), connection, error));
  if (!request.ok()) {
    const std::string why = OpenFailureText(url, error);
    DbgWriteLn("HTTP_GetFileSize: " + why);
    if (errorText) *errorText = why;
    return -1;
  }
  int32_t size = static_cast<int32_t>(QueryNumber(request.get(), HTTP_QUERY_CONTENT_LENGTH, DWORD(-1)));
  // An error page's length is not the file's.
  if (IsErrorStatus(QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE, 200))) size = -1;
  DbgWriteLn("HTTP_GetFileSize=" + IntToStr(size) + "  " + url);
  return size;
}

bool HTTP_DownloadFile_Incremental(HWND window, const std::string& url, const std::string& targetFile,
                                   std::string& errorText, TProgBar* progressBar, std::string& data,
                                   const std::string& userName, const std::string& password) {
  const std::string fileName = UrlFileName(url);
  errorText.clear();
  data.clear();
  do {
    InetHandle internet(OpenInternet("HTTP_Connect_3"));
    if (!internet.ok()) {
      errorText = "Unable to initialize \"WinINet.dll\"";
      break;
    }
    InetHandle connection;
    DWORD openError = 0;
    InetHandle request(OpenHttpRequest(internet.get(), url, userName, password, connection, openError));
    if (!request.ok()) {
      errorText = OpenFailureText(url, openError);
      break;
    }
    const int32_t size = static_cast<int32_t>(QueryNumber(request.get(), HTTP_QUERY_CONTENT_LENGTH, DWORD(-1)));
    const DWORD status = QueryNumber(request.get(), HTTP_QUERY_STATUS_CODE, 200);
    if (size == 0 || status == 404 || status == 410) {
      errorText = url + " --- File Not Found !";
      break;
    }
    if (IsErrorStatus(status)) {
      // Saving the server's error page as the file would pass it off as the download.
      errorText = DownloadErrorText(fileName, "HTTP status " + UIntToStr(status));
      break;
    }
    const uint32_t stamp = QueryDosStamp(request.get());
    // Small values are no windows (callers pass 0 for none).
    if (reinterpret_cast<UINT_PTR>(window) > 10) ShowWindow(window, SW_SHOW);
    std::string tempFile;
    if (!targetFile.empty()) {
      tempFile = DownloadTempName(targetFile, size, stamp);
      DeleteStaleTempFiles(targetFile);
    }

    const uint32_t chunk = ReceiveChunkSize(size);
    if (progressBar) progressBar->Start(1, ProgressMaximum(size, chunk));
    TBytesRate rate = TBytesRate::ForSize(size);
    if (progressBar) PumpWaitingMessages();

    std::string buffer(chunk, '\0');
    KernelHandle out;
    int64_t received = 0;
    DWORD bytesRead = 0;
    do {
      // The window stays responsive (and can set TransferAbort) between chunks.
      PumpWaitingMessages();
      bytesRead = 0;
      const bool ok = Inet().read && Inet().read(request.get(), &buffer[0], chunk, &bytesRead);
      if (ok && bytesRead > 0) {
        received += bytesRead;
        if (tempFile.empty()) {
          data.append(buffer.data(), bytesRead);
        } else if (!(out.ok() || OpenForAppend(out, tempFile)) || !WriteAll(out, buffer.data(), bytesRead)) {
          errorText = DownloadErrorText(fileName, LastErrorText());
          break;
        }
        if (progressBar) progressBar->Step(rate.ProgressText(size, received, bytesRead, GetTickCount()));
      } else if (!ok) {
        errorText = DownloadErrorText(fileName, LastInetErrorText(), false);
      }
    } while (bytesRead > 0 && !TransferAbort);
    out.Reset();

    if (TransferAbort) {
      errorText = "Download Aborted";
    } else if (errorText.empty() && size >= 0 && received != size) {
      // A cut transfer must not pass for a finished one.
      errorText = DownloadErrorText(fileName, IntToStr(received) + " of " + IntToStr(size) + " bytes received");
    } else if (errorText.empty() && size < 0 && !tempFile.empty()) {
      // Without a length nothing tells a whole file from a cut one.
      errorText = DownloadErrorText(fileName, "the server sent no length");
    }
    if (!tempFile.empty() && size >= 0 && FileSizeByName(tempFile) == uint64_t(size) &&
        (errorText.empty() || errorText == "Download Aborted")) {
      // An abort after the last chunk still leaves a whole file.
      if (!MoveFileExA(tempFile.c_str(), targetFile.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        errorText = DownloadErrorText(fileName, LastErrorText());
    }
  } while (false);
  if (!errorText.empty()) DbgPidLn(" HTTP_DownloadFile_Incremental: " + errorText);
  return errorText.empty();
}

bool IsErrorPage(const std::string& fileName, const std::string& content) {
  if (!fileName.empty() && FileExists(fileName)) return IsErrorPageText(ReadFilePart(fileName, 1000, 0));
  return IsErrorPageText(content.substr(0, 1000));
}

void ErrorPageMessage(const std::string& fileName, const std::string& content, const std::string& url,
                      std::string& message, bool iisHint, const char* fallbackMessage) {
  message = IsErrorPage(fileName, content) ? ErrorPageText(url, content, iisHint) : fallbackMessage;
}
