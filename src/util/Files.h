// File helpers (Win32): chunked writes, partial reads, sizes, free space,
// deleting files and trees, CD eject, and the self-deleting batch.
#pragma once
#include <cstdint>
#include <string>

// op, 0, total, written, flag, cancel (see WriteTextFile / DeleteTree).
using FileProgressFn = void (*)(int op, int zero, uint64_t total, uint64_t done, int flag, bool& cancel);

void DeleteMySelf(bool removeFolder);
bool WriteTextFile(const std::string& path, const std::string& text, uint32_t dosDateTime,
                   FileProgressFn progress, bool append);
std::string ReadFilePart(const std::string& path, uint64_t maxLen, int64_t offset);
uint64_t FileSizeByName(const std::string& path);
double DiskFreeSpace(const std::string& path);
bool DeleteFiles(const std::string& mask, bool clearAttributes);
bool DeleteTree(const std::string& folder, bool clearAttributes, FileProgressFn progress);
bool EjectCD(const std::string& path);
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
bool ForceDirectories(const std::string& path);  // makes all missing levels
// Last-write time of a file as a local DOS date-time (date in the high word,
// time in the low word); 0 when the file or its time cannot be read.
uint32_t GetFileDosDateTime(const std::string& path);
// Sets the last-write time of an open file (a HANDLE) from a local DOS
// date-time; false when the value or the call fails.
bool SetFileDosDateTime(void* file, uint32_t dosDateTime);
// The temporary folder as the system gives it (trailing backslash); empty on failure.
std::string SystemTempPath();

// Platform-free: the batch text DeleteMySelf writes, and the chunk size rule.
std::string DeleteBatchText(const std::string& exePath, const std::string& batchPath, bool removeFolder);
uint64_t WriteChunkSize(uint64_t textLen);
