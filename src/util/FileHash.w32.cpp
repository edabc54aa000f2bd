// File digests through CryptoAPI: the AES provider type is the one that
// carries SHA-256 on every Windows from XP SP3 on.
#include "util/FileHash.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

#include "util/Handles.h"

namespace {

class CryptContext {
 public:
  CryptContext() {
    if (!CryptAcquireContextA(&prov_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) prov_ = 0;
  }
  ~CryptContext() {
    if (hash_) CryptDestroyHash(hash_);
    if (prov_) CryptReleaseContext(prov_, 0);
  }
  CryptContext(const CryptContext&) = delete;
  CryptContext& operator=(const CryptContext&) = delete;
  bool StartSha256() { return prov_ && CryptCreateHash(prov_, CALG_SHA_256, 0, 0, &hash_); }
  bool Add(const BYTE* data, DWORD size) { return CryptHashData(hash_, data, size, 0) != 0; }
  bool Finish(std::string& digest) {
    BYTE out[32];
    DWORD size = sizeof(out);
    if (!CryptGetHashParam(hash_, HP_HASHVAL, out, &size, 0) || size != sizeof(out)) return false;
    digest.assign(reinterpret_cast<const char*>(out), size);
    return true;
  }

 private:
  HCRYPTPROV prov_ = 0;
  HCRYPTHASH hash_ = 0;
};

}  // namespace

bool FileSha256(const std::string& path, std::string& digest) {
  digest.clear();
  CryptContext crypt;
  if (!crypt.StartSha256()) return false;
  KernelHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.ok()) return false;
  // On the heap: a function-local static array lands in the file's initialised
  // data with this toolchain and would cost its whole size in every setup.
  std::vector<BYTE> buffer(64 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
    if (got == 0) break;
    if (!crypt.Add(buffer.data(), got)) return false;
  }
  return crypt.Finish(digest);
}
