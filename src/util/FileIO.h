// Small bounds-checked binary file reader over stdio with 64-bit offsets,
// used by the payload reader and the builder. Platform-free.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Random-access bytes: a file or a buffer in memory, so that every parser
// of the container can be run on bytes in memory as well as on a file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() = 0;
  // Up to n bytes at offset; returns the count read (0 past the end).
  virtual size_t ReadSome(uint64_t offset, void* buf, size_t n) = 0;
  // Exactly n bytes at offset, or false.
  bool ReadAt(uint64_t offset, void* buf, size_t n) { return n == 0 || ReadSome(offset, buf, n) == n; }
  // Little-endian 32-bit value at offset; false when the four bytes are not there.
  bool ReadU32At(uint64_t offset, uint32_t& v);
};

class MemSource : public ByteSource {
 public:
  // The source reads the caller's bytes in place: they must outlive it.
  explicit MemSource(const std::string& bytes) : b_(bytes) {}
  explicit MemSource(std::string&&) = delete;
  uint64_t Size() override { return b_.size(); }
  size_t ReadSome(uint64_t offset, void* buf, size_t n) override;

 private:
  const std::string& b_;
};

// Read-only file. Every read states whether all requested bytes were there;
// nothing here throws or allocates on the strength of a length read from the file.
class BinFile : public ByteSource {
 public:
  BinFile() = default;
  ~BinFile() { Close(); }
  BinFile(const BinFile&) = delete;
  BinFile& operator=(const BinFile&) = delete;

  // Opens for reading (other processes may read, write and delete meanwhile).
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return f_ != nullptr; }

  // Size of the file in bytes; 0 when it is not open or cannot be measured.
  uint64_t Size() override;
  size_t ReadSome(uint64_t offset, void* buf, size_t n) override;
  bool Seek(uint64_t offset);
  // Reads up to n bytes at the current position; returns the count read.
  size_t Read(void* buf, size_t n);

 private:
  std::FILE* f_ = nullptr;
};

// Little-endian helpers over memory.
inline uint32_t GetU32LE(const void* p) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline void PutU32LE(void* p, uint32_t v) {
  unsigned char* b = static_cast<unsigned char*>(p);
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
  b[2] = uint8_t(v >> 16);
  b[3] = uint8_t(v >> 24);
}
