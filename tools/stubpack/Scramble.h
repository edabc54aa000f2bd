// Token scrambling of the builder: the exact inverse of Descramble in the
// payload reader. Header-only so the reader's tests can round-trip it.
#pragma once
#include <cstdint>
#include <string>

// Layout of the decoded bytes (positions from 1, n bytes in all):
//   1 seed | 2 P | 3 Q | P fill bytes | token | Q-1 fill bytes | n-1 check | n key
// Positions 2 to n-1 are XORed with K = seed XOR key; the check byte is the
// sum (mod 256) of all stored bytes but itself. Each byte becomes two
// upper-case hex digits moved up by 50, so the text holds only letters
// (b-k and s-x). rng() must yield at least 8 random bits per call.
template <class Rng>
std::string ScrambleToken(const std::string& token, Rng& rng) {
  auto rnd = [&rng]() { return uint8_t(rng() & 0xFF); };
  const uint8_t p = rnd() % 16, q = uint8_t(1 + rnd() % 16);
  const uint8_t seed = rnd(), k = rnd();
  std::string b;
  b.push_back(char(seed));
  b.push_back(char(p ^ k));
  b.push_back(char(q ^ k));
  for (int i = 0; i < p; ++i) b.push_back(char(rnd()));
  for (unsigned char c : token) b.push_back(char(c ^ k));
  for (int i = 1; i < q; ++i) b.push_back(char(rnd()));
  b.push_back('\0');  // check byte, set below
  b.push_back(char(seed ^ k));
  uint8_t sum = 0;
  for (size_t i = 0; i < b.size(); ++i)
    if (i != b.size() - 2) sum = uint8_t(sum + uint8_t(b[i]));
  b[b.size() - 2] = char(sum);
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : b) {
    text.push_back(char(kHex[c >> 4] + 50));
    text.push_back(char(kHex[c & 15] + 50));
  }
  return text;
}
