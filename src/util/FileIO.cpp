// Binary file reader over stdio: 64-bit seeks through fseeko/ftello, or the
// _fseeki64 pair of the Windows C runtime (whose fopen shares deny-none).
#include "util/FileIO.h"
#include <cstring>

#ifdef _WIN32
#define SEEK64(f, o) _fseeki64((f), (__int64)(o), SEEK_SET)
#define SEEKEND64(f) _fseeki64((f), 0, SEEK_END)
#define TELL64(f) _ftelli64(f)
#else
#include <sys/types.h>
#define SEEK64(f, o) fseeko((f), (off_t)(o), SEEK_SET)
#define SEEKEND64(f) fseeko((f), 0, SEEK_END)
#define TELL64(f) ftello(f)
#endif

bool BinFile::Open(const std::string& path) {
  Close();
  if (path.empty()) return false;
  f_ = std::fopen(path.c_str(), "rb");
  return f_ != nullptr;
}

void BinFile::Close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

uint64_t BinFile::Size() {
  // Measures by seeking to the end and reading the position, so the read position is left at the
  // end and a Read after Size needs a Seek first.
  if (!f_ || SEEKEND64(f_) != 0) return 0;
  long long pos = TELL64(f_);
  return pos < 0 ? 0 : uint64_t(pos);
}

bool BinFile::Seek(uint64_t offset) {
  // Offsets above INT64_MAX are refused because both seek calls take a signed 64-bit offset.
  if (!f_ || offset > uint64_t(INT64_MAX)) return false;
  return SEEK64(f_, offset) == 0;
}

size_t BinFile::Read(void* buf, size_t n) {
  if (!f_ || n == 0) return 0;
  return std::fread(buf, 1, n, f_);
}

size_t BinFile::ReadSome(uint64_t offset, void* buf, size_t n) {
  // A failed seek reads nothing rather than reading from the old position.
  if (!Seek(offset)) return 0;
  return Read(buf, n);
}

size_t MemSource::ReadSome(uint64_t offset, void* buf, size_t n) {
  if (offset >= b_.size() || n == 0) return 0;
  // Clamps to what is left: with 10 bytes, offset 8 and n 5, two bytes are copied.
  size_t avail = b_.size() - size_t(offset);
  if (n > avail) n = avail;
  std::memcpy(buf, b_.data() + offset, n);
  return n;
}

bool ByteSource::ReadU32At(uint64_t offset, uint32_t& v) {
  unsigned char b[4];
  if (!ReadAt(offset, b, 4)) return false;
  v = GetU32LE(b);
  return true;
}
