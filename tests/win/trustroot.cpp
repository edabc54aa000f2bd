// Adds a test authority (a DER certificate file) to the "Root" store of the
// running prefix, so WinINet trusts servers whose certificates it signed.
// Usage: trustroot.exe CERT.der   exit 0 when added
#include <windows.h>

#include <cstdio>
#include <string>

#include "util/Win64.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* f = std::fopen(argv[1], "rb");
  if (!f) return 3;
  std::string der;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) der.append(buf, n);
  std::fclose(f);
  typedef BOOL(WINAPI * AddFn)(LPCSTR, const BYTE*, DWORD);
  AddFn add = BindProc<AddFn>(LoadSystemLibrary("crypt32.dll"), "CertAddEncodedCertificateToSystemStoreA");
  if (!add) return 4;
  return add("Root", reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size())) ? 0 : 1;
}
