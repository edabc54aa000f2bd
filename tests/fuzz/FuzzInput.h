// Shared by the fuzz targets: the input cut into texts at a separator byte,
// so one input can feed a parser several arguments.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Pieces of data between 0x00 bytes; always at least `min` pieces (empty ones
// added), so a target can index them without checking.
inline std::vector<std::string> FuzzPieces(const uint8_t* data, size_t size, size_t min) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      out.emplace_back();
    else
      out.back().push_back(char(data[i]));
  }
  while (out.size() < min) out.emplace_back();
  return out;
}

// Aborts the run (a finding) when a property of the parser's result fails.
#define FUZZ_CHECK(cond)                                                         \
  do {                                                                           \
    if (!(cond)) {                                                               \
      std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      __builtin_trap();                                                          \
    }                                                                            \
  } while (0)
