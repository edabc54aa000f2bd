// Calls the HTTP transfer functions as the test asks and writes what they
// answered as "key=value" lines to RESULTFILE.
//   httpprobe download URL TARGET RESULTFILE [abort=N] [user=U] [pass=P] [iis=1]
//       TARGET "-" downloads into memory (the bytes go to RESULTFILE.data).
//       abort=N: after the Nth progress step a message is posted to the
//       probe's window, whose procedure sets the abort flag, so the abort
//       arrives through the message dispatch between chunks, as a close does.
//       shared=1: the process-wide bar instead of a bar of the probe's own.
//       show=1: a hidden window of the probe is handed over (visible= tells
//       whether the download showed it).
//   httpprobe size URL RESULTFILE
//   httpprobe connected RESULTFILE
// Every command also writes module= (the WinINet file that got loaded).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "net/InetHTTP.h"
#include "util/Utils.h"
#include "util/Win64.h"

namespace {

constexpr UINT kAbortMsg = WM_APP + 7;
HWND g_window = nullptr;
int g_abortAfter = 0;
int g_steps = 0;
int g_starts = 0;
std::string g_events;
std::string g_lastText;

LRESULT CALLBACK ProbeProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kAbortMsg) {
    SetTransferAbort(true);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

void Observer(int kind, int low, int high, int position, int step, const std::string& text) {
  if (kind == 1) {
    ++g_steps;
    g_lastText = text;
    if (g_abortAfter > 0 && g_steps == g_abortAfter) PostMessageA(g_window, kAbortMsg, 0, 0);
  } else {
    ++g_starts;
    g_events += IntToStr(kind) + ":" + IntToStr(low) + ":" + IntToStr(high) + ":" + IntToStr(position) + ":" +
                IntToStr(step) + " ";
  }
}

std::string Option(int argc, char** argv, int from, const char* key) {
  const size_t n = std::strlen(key);
  for (int i = from; i < argc; ++i)
    if (std::strncmp(argv[i], key, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
  return std::string();
}

std::string LoadedWinInet() {
  HMODULE m = GetModuleHandleA("wininet.dll");
  char path[MAX_PATH + 1] = "<none>";
  if (m) GetModuleFileNameA(m, path, MAX_PATH);
  return path;
}

bool WriteAll(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string cmd = argv[1];
  std::string out;
  std::string resultFile;
  bool ok = false;
  if (cmd == "download" && argc >= 5) {
    const std::string url = argv[2], target = std::strcmp(argv[3], "-") == 0 ? std::string() : argv[3];
    resultFile = argv[4];
    g_abortAfter = static_cast<int>(StrToInt64Def(Option(argc, argv, 5, "abort"), 0));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HttpProbeWindow";
    RegisterClassA(&wc);
    g_window = CreateWindowA("HttpProbeWindow", "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    std::string error, data;
    SetTransferAbort(false);
    const std::string user = Option(argc, argv, 5, "user"), pass = Option(argc, argv, 5, "pass");
    HWND shown = Option(argc, argv, 5, "show") == "1" ? g_window : nullptr;
    if (Option(argc, argv, 5, "shared") == "1") {
      SetDownloadProgressObserver(Observer);
      ok = HTTP_DownloadFile_Incremental(shown, url, target, error, &DownloadProgressBar(), data, user, pass);
    } else {
      TProgBar bar(Observer, PumpWaitingMessages);
      ok = HTTP_DownloadFile_Incremental(shown, url, target, error, &bar, data, user, pass);
    }
    std::string message;
    ErrorPageMessage(target, data, url, message, Option(argc, argv, 5, "iis") == "1", "fallback");
    out = "ok=" + IntToStr(ok) + "\nerror=" + error + "\nbytes=" + IntToStr(int64_t(data.size())) +
          "\nsteps=" + IntToStr(g_steps) + "\nevents=" + Trim(g_events) + "\nlast=" + g_lastText +
          "\naborted=" + IntToStr(TransferAborted()) + "\nvisible=" + IntToStr(IsWindowVisible(g_window) != 0) +
          "\nerrorpage=" + message + "\n";
    if (target.empty() && !WriteAll(resultFile + ".data", data)) return 3;
  } else if (cmd == "size" && argc >= 4) {
    resultFile = argv[3];
    int32_t size = HTTP_GetFileSize(argv[2]);
    ok = size >= 0;
    out = "size=" + IntToStr(size) + "\n";
  } else if (cmd == "connected") {
    resultFile = argv[2];
    std::string error;
    ok = IsInternetConnected(error);
    out = "connected=" + IntToStr(ok) + "\nerror=" + error + "\n";
  } else {
    return 2;
  }
  out += "module=" + LoadedWinInet() + "\n";
  ReleaseWinINet();
  out += "released=" + IntToStr(GetModuleHandleA("wininet.dll") == nullptr) + "\n";
  if (!WriteAll(resultFile, out)) return 3;
  return ok ? 0 : 1;
}
