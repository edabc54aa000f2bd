// File helpers over the Win32 API: chunked writes with progress, partial
// reads, sizes, free space, deleting files and trees, CD eject, self-deletion.
#include <windows.h>
#include <winioctl.h>

#include "util/Files.h"
#include "util/Handles.h"
#include "util/Process.h"
#include "util/Utils.h"
#include "util/Win64.h"
#include "util/ZDebug.h"

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Keeps at least three characters, so a drive root such as "C:\" stays whole while "C:\Temp\"
// becomes "C:\Temp".
std::string NoTrailingBackslash(std::string s) {
  while (s.size() > 3 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

}  // namespace

uint32_t GetFileDosDateTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA fa;
  FILETIME local;
  WORD d = 0, t = 0;
  // The stored time is in UTC; it is turned into local time before the DOS form is built.
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &fa) ||
      !FileTimeToLocalFileTime(&fa.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &d, &t))
    return 0;
  return (static_cast<uint32_t>(d) << 16) | t;
}

bool SetFileDosDateTime(void* file, uint32_t dosDateTime) {
  FILETIME local, utc;
  // Only the last-write time is set; creation and access times are passed as null and stay as they
  // are.
  return DosDateTimeToFileTime(HIWORD(dosDateTime), LOWORD(dosDateTime), &local) &&
         LocalFileTimeToFileTime(&local, &utc) && SetFileTime(file, nullptr, nullptr, &utc);
}

std::string SystemTempPath() {
  char buf[MAX_PATH + 1] = {0};
  DWORD n = GetTempPathA(sizeof buf, buf);
  // A zero result, or one not smaller than the buffer (the path needs more room), gives an empty
  // text.
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::string& path) {
  if (path.empty()) return false;
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const std::string& path) {
  std::string p = NoTrailingBackslash(ReplaceChar(path, '/', '\\'));
  if (p.empty()) return false;
  if (DirExists(p)) return true;
  std::string parent = ExtractFileDir(p);
  // Parents are made first, recursing until an existing folder or a bare drive such as "C:" is
  // reached; the drive-only parent is skipped because it cannot be created.
  if (!parent.empty() && parent != p && !(parent.size() == 2 && parent[1] == ':') && !ForceDirectories(parent))
    return false;
  // A failed create still counts as success when the folder exists by then, for example when
  // another process made it in between.
  return CreateDirectoryA(p.c_str(), nullptr) || DirExists(p);
}

bool WriteTextFile(const std::string& path, const std::string& text, uint32_t dosDateTime,
                   FileProgressFn progress, bool append) {
  HANDLE raw;
  // Appending opens the existing file and moves to its end; otherwise, or when the file is absent,
  // CREATE_ALWAYS truncates or creates it.
  if (append && FileExists(path)) {
    raw = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw != INVALID_HANDLE_VALUE) SetFilePointer(raw, 0, nullptr, FILE_END);
  } else {
    raw = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  KernelHandle f(raw);
  uint64_t written = 0;
  const uint64_t total = text.size();
  // Chunks are used when there is a callback or the text exceeds 1 MiB: a 5 MiB text goes in
  // pieces of 524,288 bytes, a tenth. The callback gets one report before anything is written and
  // one after each chunk, and can stop the loop through cancel.
  if (f.ok() && (progress || total > 1048576)) {
    const uint64_t chunk = WriteChunkSize(total);
    bool cancel = false;
    if (progress) progress(0, 0, total, 0, 1, cancel);
    while (written < total && !cancel) {
      DWORD want = static_cast<DWORD>(total - written < chunk ? total - written : chunk), got = 0;
      // A failed write or one of zero bytes ends the loop, leaving written short of total so the
      // call returns false.
      if (!WriteFile(f.get(), text.data() + written, want, &got, nullptr) || got == 0) break;
      written += got;
      if (progress) progress(0, 0, total, written, 1, cancel);
    }
  } else if (f.ok() && total > 0) {
    DWORD got = 0;
    if (WriteFile(f.get(), text.data(), static_cast<DWORD>(total), &got, nullptr)) written = got;
  }
  // The timestamp is set only after the whole text was written and when a nonzero DOS date-time is
  // given.
  if (f.ok() && written == total && dosDateTime != 0) SetFileDosDateTime(f.get(), dosDateTime);
  return written == total;
}

std::string ReadFilePart(const std::string& path, uint64_t maxLen, int64_t offset) {
  if (!FileExists(path)) return std::string();
  KernelHandle f(CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
  LARGE_INTEGER size;
  // The offset must fall inside the file: with a 100-byte file, an offset of 100 or a negative one
  // gives an empty text.
  if (!f.ok() || !GetFileSizeEx(f.get(), &size) || offset < 0 || offset >= size.QuadPart) return std::string();
  uint64_t want = static_cast<uint64_t>(size.QuadPart - offset);
  // A maxLen of 0 means to the end: offset 40 of 100 bytes reads 60 bytes, or 10 with maxLen 10.
  if (maxLen != 0 && maxLen < want) want = maxLen;
  if (want > 0x7FFFFFFF) return std::string();  // beyond what one text can hold in this process
  LARGE_INTEGER off;
  off.QuadPart = offset;
  if (!SetFilePointerEx(f.get(), off, nullptr, FILE_BEGIN)) return std::string();
  std::string out(static_cast<size_t>(want), '\0');
  DWORD got = 0;
  // A short read yields an empty text rather than a partial one.
  if (!ReadFile(f.get(), &out[0], static_cast<DWORD>(want), &got, nullptr) || got != want) return std::string();
  return out;
}

uint64_t FileSizeByName(const std::string& path) {
  WIN32_FIND_DATAA fd;
  FindHandle h(FindFirstFileA(path.c_str(), &fd));
  if (!h.ok()) return 0;
  // The size comes from the directory entry, its high and low 32-bit halves joined into one 64-bit
  // value.
  return (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
}

double DiskFreeSpace(const std::string& path) {
  using ExFn = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
  // Looked up once per process: kernel32 of the first Windows 95 lacks the 64-bit call.
  static const ExFn ex = BindProc<ExFn>(GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA");
  if (path.empty()) return 0;
  std::string p = ReplaceChar(path, '/', '\\');
  // The root is built from the first character alone: "d:\data\x" gives "D:\".
  std::string root = UpperCase(p.substr(0, 1));
  root += ":\\";
  std::string folder;
  if (!ex || p.size() < 3) {
    folder = root;
  } else {
    // The query goes to the first folder below the root: "d:\data\x\y" asks about "d:\data", and a
    // path with no further backslash is used whole.
    size_t bs = p.find('\\', 3);
    folder = bs == std::string::npos ? p : p.substr(0, bs);
  }
  if (ex) {
    ULARGE_INTEGER avail, total, freeAll;
    // When the folder query fails the root is tried; the result is the space free to the calling
    // user.
    if (ex(folder.c_str(), &avail, &total, &freeAll) || ex(root.c_str(), &avail, &total, &freeAll))
      return static_cast<double>(avail.QuadPart);
    return 0;
  }
  DWORD spc = 0, bps = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(folder.c_str(), &spc, &bps, &freeClusters, &clusters)) return 0;
  // The product is formed in double so that large disks do not overflow 32-bit arithmetic.
  return static_cast<double>(spc) * bps * freeClusters;
}

bool DeleteFiles(const std::string& mask, bool clearAttributes) {
  WIN32_FIND_DATAA fd;
  FindHandle h(FindFirstFileA(mask.c_str(), &fd));
  if (!h.ok()) return false;
  const std::string dir = ExtractFilePath(mask);
  bool any = false;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    any = true;
    std::string file = dir;
    file += fd.cFileName;
    if (clearAttributes) SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(file.c_str());
  } while (FindNextFileA(h.get(), &fd));
  // True when at least one file matched, whether or not each delete succeeded.
  return any;
}

bool DeleteTree(const std::string& folder, bool clearAttributes, FileProgressFn progress) {
  if (folder.empty()) return false;
  const std::string f = NoTrailingBackslash(folder);
  const bool existed = DirExists(f);
  const std::string mask = f + "\\*.*";
  // Files of this level go first, then each subfolder is emptied recursively and removed, and last
  // the folder itself.
  DeleteFiles(mask, clearAttributes);
  WIN32_FIND_DATAA fd;
  FindHandle h(FindFirstFileA(mask.c_str(), &fd));
  if (h.ok()) {
    bool cancel = false;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      if (!lstrcmpA(fd.cFileName, ".") || !lstrcmpA(fd.cFileName, "..")) continue;
      std::string sub = f;
      sub += '\\';
      sub += fd.cFileName;
      DeleteTree(sub, clearAttributes, nullptr);
      // Progress is reported once per top-level subfolder (op 1); the recursive calls get no
      // callback. Setting cancel stops the enumeration, while the folder removal below still runs.
      if (progress) progress(1, 0, 0, 0, 0, cancel);
      RemoveDirectoryA(sub.c_str());
    } while (!cancel && FindNextFileA(h.get(), &fd));
  }
  RemoveDirectoryA(f.c_str());
  // True only when the folder existed at the start and is gone now.
  return existed && !DirExists(f);
}

bool EjectCD(const std::string& path) {
  if (path.empty()) return false;
  char letter = path[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return false;
  char root[] = "?:\\";
  root[0] = letter;
  // Only drives that the system reports as CD-ROM are accepted.
  if (GetDriveTypeA(root) != DRIVE_CDROM) return false;
  std::string dev = "\\\\.\\?:";
  dev[4] = letter;
  KernelHandle h(CreateFileA(dev.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  DbgWriteLn("EjectCD-2: " + dev + " " + IntToStr(reinterpret_cast<intptr_t>(h.get())));
  // When read-write access to the device is refused, it is reopened read-only before the eject
  // request.
  if (!h.ok())
    h.Reset(CreateFileA(dev.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  DbgWriteLn("EjectCD-3: " + dev + " " + IntToStr(reinterpret_cast<intptr_t>(h.get())));
  if (!h.ok()) return false;
  DWORD bytes = 0;
  return DeviceIoControl(h.get(), IOCTL_STORAGE_EJECT_MEDIA, nullptr, 0, nullptr, 0, &bytes, nullptr) != FALSE;
}

void DeleteMySelf(bool removeFolder) {
  const std::string exe = OwnExePath();
  const std::string temp = NoTrailingBackslash(SystemTempPath());
  const std::string batch = temp + "\\_DEL_ME_.BAT";
  // The batch must not run inside the folder it removes.
  SetCurrentDirectoryA(temp.c_str());
  // The batch repeats its DEL until the executable is gone, so it can start while this process
  // still holds the file and carry on once it exits; it deletes itself last.
  WriteTextFile(batch, DeleteBatchText(exe, batch, removeFolder), 0, nullptr, false);
  // Quoted: a temporary folder with blanks would otherwise split the command.
  std::string command(1, '"');
  command += batch;
  command += '"';
  WinExec(command.c_str(), SW_HIDE);
}
