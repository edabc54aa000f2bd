// Download throughput for the HTTP benchmark: HTTP_DownloadFile_Incremental
// against a bare InternetReadFile-and-write loop of the same receive size in
// the same process, rounds alternating; the bare loop also with 8 KiB, 64 KiB
// and 1 MiB reads for comparison. Usage: win_httpbench.exe URL OUTDIR RESULTFILE ROUNDS
// RESULTFILE gets one line per run: "<kind> ms=N bytes=N chunk=N".
#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <string>

#include "net/CommUtils.h"
#include "net/InetHTTP.h"
#include "util/Files.h"
#include "util/Utils.h"
#include "util/Win64.h"

namespace {

struct Bare {
  decltype(&InternetOpenA) open;
  decltype(&InternetOpenUrlA) openUrl;
  decltype(&InternetReadFile) read;
  decltype(&InternetCloseHandle) close;
};

// The plainest loop: one request, fixed-size reads appended to a file.
int64_t BareDownload(const Bare& w, const std::string& url, const std::string& path, DWORD chunk) {
  HINTERNET inet = w.open("bench", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!inet) return -1;
  HINTERNET req = w.openUrl(inet, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  int64_t total = -1;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (req && f != INVALID_HANDLE_VALUE) {
    std::string buf(chunk, '\0');
    DWORD n = 0, written = 0;
    total = 0;
    while (w.read(req, &buf[0], chunk, &n) && n > 0) {
      WriteFile(f, buf.data(), n, &written, nullptr);
      total += n;
    }
  }
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  if (req) w.close(req);
  w.close(inet);
  return total;
}

void Ignore(int, int, int, int, int, const std::string&) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string url = argv[1], dir = std::string(argv[2]) + "\\", resultFile = argv[3];
  const int rounds = static_cast<int>(StrToInt64Def(argv[4], 3));
  HMODULE lib = LoadSystemLibrary("wininet.dll");
  Bare w{BindProc<decltype(Bare::open)>(lib, "InternetOpenA"),
         BindProc<decltype(Bare::openUrl)>(lib, "InternetOpenUrlA"),
         BindProc<decltype(Bare::read)>(lib, "InternetReadFile"),
         BindProc<decltype(Bare::close)>(lib, "InternetCloseHandle")};
  if (!w.open || !w.openUrl || !w.read || !w.close) return 3;
  const int32_t size = HTTP_GetFileSize(url);
  const DWORD chunk = ReceiveChunkSize(size);
  std::string out;
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 5; ++k) {
      int kind = (k + r) % 5;  // rotate the order between rounds
      // Every run writes a new file: no run pays for truncating or replacing the last one.
      const char* const kOutputs[] = {"inc.bin", "bare.bin", "bare8k.bin", "bare64k.bin", "bare1024k.bin"};
      for (const char* o : kOutputs) DeleteFileA((dir + o).c_str());
      int64_t t0 = MilliClock(), bytes = -1;
      std::string name;
      DWORD used = chunk;
      if (kind == 0) {
        name = "incremental";
        std::string error, data;
        SetTransferAbort(false);
        TProgBar bar(Ignore, PumpWaitingMessages);
        if (HTTP_DownloadFile_Incremental(nullptr, url, dir + "inc.bin", error, &bar, data))
          bytes = static_cast<int64_t>(FileSizeByName(dir + "inc.bin"));
      } else if (kind == 1) {
        name = "bare";
        bytes = BareDownload(w, url, dir + "bare.bin", chunk);
      } else {
        // The neighbours of the chosen size: whether a smaller or larger one measures faster.
        static const DWORD kSizes[] = {8192, 65536, 1048576};
        used = kSizes[kind - 2];
        name = "bare" + UIntToStr(used / 1024) + "k";
        bytes = BareDownload(w, url, dir + name + ".bin", used);
      }
      int64_t ms = MilliClock() - t0;
      out += name + " ms=" + IntToStr(ms) + " bytes=" + IntToStr(bytes) + " chunk=" + UIntToStr(used) + "\r\n";
    }
  }
  FILE* f = std::fopen(resultFile.c_str(), "wb");
  if (!f) return 4;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  return 0;
}
