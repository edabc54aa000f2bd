// A stand-in for the stub executable that the builder accepts: "MZ", "PE" at
// 0x100, no payload, and the same pseudo-random bytes after the DOS part in
// every run.
#pragma once
#include <random>
#include <string>

inline std::string StubImage() {
  std::mt19937 rng(3);
  std::string img(4096, '\0');
  for (size_t i = 0x200; i < img.size(); ++i) img[i] = char(rng());
  img[0] = 'M';
  img[1] = 'Z';
  img[0x100] = 'P';
  img[0x101] = 'E';
  return img;
}
