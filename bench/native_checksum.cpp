// Throughput of the payload checksum against a plain 32-bit word sum over the
// same file in the same run. Usage: native_checksum FILE [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "payload/PackX.h"
#include "util/FileIO.h"

namespace {

// The baseline: read the file in 64 KiB pieces and add every whole word.
uint32_t PlainWordSum(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  static unsigned char buf[65536];
  uint32_t sum = 0;
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    for (size_t i = 0; i + 4 <= n; i += 4) sum += GetU32LE(buf + i);
  std::fclose(f);
  return sum;
}

template <class F>
double BestSeconds(int rounds, F f, uint32_t& result) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    result = f();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: native_checksum FILE [ROUNDS]\n");
    return 2;
  }
  const char* path = argv[1];
  int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  BinFile f;
  if (!f.Open(path)) {
    std::fprintf(stderr, "cannot open %s\n", path);
    return 1;
  }
  const double mb = double(f.Size()) / 1e6;
  f.Close();
  uint32_t a = 0, b = 0;
  PlainWordSum(path);  // warm the page cache
  double tPlain = BestSeconds(rounds, [&] { return PlainWordSum(path); }, b);
  double tSum = BestSeconds(rounds, [&] { return PayloadChecksum(std::string(path), 74); }, a);
  std::printf("file: %.1f MB, best of %d rounds\n", mb, rounds);
  std::printf("PayloadChecksum:  %8.1f MB/s (sum %u)\n", mb / tSum, a);
  std::printf("plain word sum:   %8.1f MB/s (sum %u)\n", mb / tPlain, b);
  std::printf("ratio checksum/plain: %.2f (goal >= 0.80)\n", tPlain / tSum);
  return 0;
}
