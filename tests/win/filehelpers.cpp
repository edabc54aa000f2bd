// Drives the Win32 file helpers for the e2e tests; prints key=value lines.
//   selfdelete 0|1             DeleteMySelf(remove folder) and end
//   write PATH LEN CB APPEND DATE   WriteTextFile of LEN bytes ('a'..'z' cycling);
//                              CB=1 prints every progress call
//   readpart PATH MAX OFFSET   ReadFilePart, prints its length and text
//   deltree FOLDER CLEAR       DeleteTree, prints the result and sub-folder calls
//   free PATH                  DiskFreeSpace
//   size PATH                  FileSizeByName
//   eject PATH                 EjectCD
//   mkdirs PATH                ForceDirectories
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/Files.h"

namespace {

int g_subFolders = 0;

void PrintProgress(int op, int zero, uint64_t total, uint64_t done, int flag, bool&) {
  std::printf("progress=%d,%d,%llu,%llu,%d\n", op, zero, static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(done), flag);
}

void CountFolders(int op, int, uint64_t, uint64_t, int, bool&) {
  if (op == 1) g_subFolders++;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "selfdelete" && argc >= 3) {
    DeleteMySelf(std::string(argv[2]) == "1");
    return 0;
  }
  if (cmd == "write" && argc >= 7) {
    size_t len = std::strtoul(argv[3], nullptr, 10);
    std::string text(len, '\0');
    for (size_t i = 0; i < len; i++) text[i] = static_cast<char>('a' + i % 26);
    bool ok = WriteTextFile(argv[2], text, std::strtoul(argv[6], nullptr, 10),
                            std::string(argv[4]) == "1" ? PrintProgress : nullptr, std::string(argv[5]) == "1");
    std::printf("result=%d\n", ok ? 1 : 0);
    return 0;
  }
  if (cmd == "readpart" && argc >= 5) {
    std::string t = ReadFilePart(argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoll(argv[4], nullptr, 10));
    std::printf("len=%u\ntext=%s\n", static_cast<unsigned>(t.size()), t.c_str());
    return 0;
  }
  if (cmd == "deltree" && argc >= 4) {
    bool ok = DeleteTree(argv[2], std::string(argv[3]) == "1", CountFolders);
    std::printf("result=%d\nsubfolders=%d\n", ok ? 1 : 0, g_subFolders);
    return 0;
  }
  if (cmd == "free" && argc >= 3) {
    std::printf("free=%.0f\n", DiskFreeSpace(argv[2]));
    return 0;
  }
  if (cmd == "size" && argc >= 3) {
    std::printf("size=%llu\n", static_cast<unsigned long long>(FileSizeByName(argv[2])));
    return 0;
  }
  if (cmd == "eject" && argc >= 3) {
    std::printf("result=%d\n", EjectCD(argv[2]) ? 1 : 0);
    return 0;
  }
  if (cmd == "mkdirs" && argc >= 3) {
    bool made = ForceDirectories(argv[2]);
    std::printf("result=%d\nexists=%d\n", made ? 1 : 0, DirExists(argv[2]) ? 1 : 0);
    return 0;
  }
  return 2;
}
