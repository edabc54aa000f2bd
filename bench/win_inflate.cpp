// Baseline for the extraction benchmark: the bare zlib inflate-and-write loop
// over a setup's records, with no window, checks or pauses.
// Usage: win_inflate.exe SETUP OUTDIR RESULTFILE  (RESULTFILE gets "ms=N files=N bytes=N")
#include <windows.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "payload/PackX.h"

namespace {

// Seeks to an absolute offset and reads exactly n bytes; a short read counts as a failure, which
// ends the record walk in main.
bool ReadAt(HANDLE f, uint64_t off, void* buf, DWORD n) {
  LARGE_INTEGER li;
  li.QuadPart = static_cast<LONGLONG>(off);
  DWORD got = 0;
  return SetFilePointerEx(f, li, nullptr, FILE_BEGIN) && ReadFile(f, buf, n, &got, nullptr) && got == n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string setup = argv[1], outDir = argv[2];
  DWORD t0 = GetTickCount();
  TFileInfoRec hdr{};
  if (!ReadHeader(setup, hdr)) return 3;
  HANDLE f = CreateFileA(setup.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 3;
  // The records end where PayloadEndOf says, or at the file's end when it returns 0; 74 bytes are
  // then taken off that end before the walk starts.
  uint64_t end = PayloadEndOf(setup);
  if (!end) {
    LARGE_INTEGER s;
    GetFileSizeEx(f, &s);
    end = s.QuadPart;
  }
  end -= 74;
  CreateDirectoryA(outDir.c_str(), nullptr);
  std::vector<char> in(65536), out(262144);
  uint64_t pos = hdr.DataOffset, bytes = 0;
  unsigned block = 0, files = 0;
  // Each record is a signed 32-bit length followed by that many bytes: a positive length means a
  // zlib stream, a negative one stored data of the absolute length. The first hdr.StringBlocks
  // records are skipped without being read.
  while (pos + 4 <= end) {
    int32_t l;
    if (!ReadAt(f, pos, &l, 4)) break;
    uint64_t len = l < 0 ? uint64_t(-int64_t(l)) : uint64_t(l);
    uint64_t data = pos + 4;
    pos = data + len;
    if (++block <= hdr.StringBlocks) continue;
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    inflateInit(&zs);
    std::string header;
    bool inHeader = true;
    HANDLE o = INVALID_HANDLE_VALUE;
    int rc = Z_OK;
    uint64_t left = len;
    // The input buffer is refilled only when zlib has used all of it; a zero-sized or failed read
    // ends the record early.
    while (rc != Z_STREAM_END) {
      if (zs.avail_in == 0) {
        DWORD n = static_cast<DWORD>(left < in.size() ? left : in.size());
        if (n == 0 || !ReadAt(f, data + (len - left), in.data(), n)) break;
        left -= n;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = n;
      }
      zs.next_out = reinterpret_cast<Bytef*>(out.data());
      zs.avail_out = static_cast<uInt>(out.size());
      if (l > 0) {
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
      } else {  // stored record: copy through
        // Stored data is copied into the output buffer, and avail_out is lowered by hand, so the
        // shared writing code below sees the same counts as it would after inflate.
        size_t n = zs.avail_in < out.size() ? zs.avail_in : out.size();
        std::memcpy(out.data(), zs.next_in, n);
        zs.next_in += n;
        zs.avail_in -= static_cast<uInt>(n);
        zs.avail_out -= static_cast<uInt>(n);
        if (left == 0 && zs.avail_in == 0) rc = Z_STREAM_END;
      }
      const char* p = out.data();
      size_t n = out.size() - zs.avail_out;
      // Each record's output starts with a header ended by a NUL. The name runs from the header's
      // second character to the first '|' and is cut at any '*'. Example: the header "xa.txt*1|9"
      // gives "a.txt".
      if (inHeader) {
        const char* nul = static_cast<const char*>(std::memchr(p, 0, n));
        size_t h = nul ? size_t(nul - p) : n;
        header.append(p, h);
        // Without a NUL yet, the whole output went into the header, so nothing is written this
        // round.
        if (!nul) continue;
        inHeader = false;
        p += h + 1;
        n -= h + 1;
        std::string name = header.substr(1, header.find('|', 1) - 1);
        name = name.substr(0, name.find('*'));
        o = CreateFileA((outDir + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        files++;
      }
      DWORD w = 0;
      if (n && o != INVALID_HANDLE_VALUE) WriteFile(o, p, static_cast<DWORD>(n), &w, nullptr);
      bytes += n;
    }
    inflateEnd(&zs);
    if (o != INVALID_HANDLE_VALUE) CloseHandle(o);
  }
  CloseHandle(f);
  DWORD ms = GetTickCount() - t0;
  FILE* r = std::fopen(argv[3], "w");
  if (r) {
    std::fprintf(r, "ms=%lu files=%u bytes=%llu\n", ms, files, static_cast<unsigned long long>(bytes));
    std::fclose(r);
  }
  return 0;
}
