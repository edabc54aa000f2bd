// Cost of the macro expansion over a fixed set of values: a typical
// RunningProcess path, a text without macros, and a hostile 100 KB text of
// macros that close up again when removed; the removal pass against the
// erase-and-search-again loop it replaced, on the same text.
#include <chrono>
#include <cstdio>
#include <string>

#include "paths/Macros.h"

namespace {

std::string Value(MacroValue v) { return v == MacroValue::WinDir ? "C:\\Windows" : "C:\\Some\\Folder"; }
std::string NoRunTimeDir(int) { return std::string(); }
MacroDate Date() { return MacroDate(); }
std::string SamePath(const std::string& p) { return p; }
bool NoLead(unsigned char) { return false; }
const MacroSources kSources = {Value, NoRunTimeDir, Date, SamePath, NoLead};

// The former removal: erase the first occurrence, search again just before it.
std::string EraseLoop(const std::string& text, const std::string& part) {
  std::string work(text);
  size_t from = 0;
  for (;;) {
    const int at = PosFrom(part, work, static_cast<int>(from) + 1, true);
    if (at == 0) break;
    const size_t p = static_cast<size_t>(at - 1);
    work.erase(p, part.size());
    from = p >= part.size() - 1 ? p - (part.size() - 1) : 0;
  }
  return work;
}

template <class F>
double BestMicros(int rounds, int reps, F f) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) f();
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / reps;
    if (us < best) best = us;
  }
  return best;
}

}  // namespace

int main() {
  SetInstallFolders("C:\\Program Files\\Product", "", "");
  volatile size_t sink = 0;
  const double typical =
      BestMicros(5, 2000, [&] { sink += ExpandMacrosWith("<InstallDir>\\Product.exe", kSources).size(); });
  const double plain = BestMicros(5, 2000, [&] { sink += ExpandMacrosWith("C:\\Product\\Product.exe", kSources).size(); });
  std::string hostile = std::string(6000, '<') + "<ProgramVersion>";
  for (int i = 0; i < 6000; ++i) hostile += "ProgramVersion>";
  const double big = BestMicros(3, 3, [&] { sink += ExpandMacrosWith(hostile, kSources).size(); });
  const double onePass = BestMicros(3, 3, [&] { sink += ReplaceAll(hostile, "<ProgramVersion>", "", true).size(); });
  const double eraseLoop = BestMicros(3, 3, [&] { sink += EraseLoop(hostile, "<ProgramVersion>").size(); });
  std::printf("macro expansion, typical path (<InstallDir>\\Product.exe): %.2f us\n", typical);
  std::printf("macro expansion, text without macros: %.2f us\n", plain);
  std::printf("macro expansion, hostile text of %zu bytes: %.0f us\n", hostile.size(), big);
  std::printf("removal of closing-up occurrences in it: one pass %.0f us, erase-and-search-again %.0f us (%.1fx)\n",
              onePass, eraseLoop, eraseLoop / onePass);
  return sink == 0;
}
