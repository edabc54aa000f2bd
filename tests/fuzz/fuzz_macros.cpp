// Macro expansion over a fixed world: the rules must never read out of bounds
// or run away on any text; the first piece is the text, the second the
// installation folders, the third whether a double-byte code page is in use.
#include "FuzzInput.h"
#include "paths/Macros.h"

namespace {

std::string Value(MacroValue v) { return v == MacroValue::WinDir ? "C:\\Windows" : "C:\\Some\\Folder"; }
std::string RunTimeDir(int n) { return "D:\\RT" + std::to_string(n); }
MacroDate Date() {
  MacroDate d;
  d.now.year = 2026;
  d.now.month = 12;
  d.now.day = 12;
  d.now.hour = 21;
  d.longMonthName = "December";
  return d;
}
std::string FullPath(const std::string& path) { return FullPathIn(path, "C:\\Cur\\Dir"); }
bool NoLead(unsigned char) { return false; }
bool SjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> in = FuzzPieces(data, size, 3);
  SetInstallFolders(in[1], "C:\\Common", "");
  const MacroSources src = {Value, RunTimeDir, Date, FullPath, in[2].empty() ? NoLead : SjisLead};
  const std::string once = ExpandMacrosWith(in[0], src);
  // The same text expands the same way twice: no state leaks between calls.
  FUZZ_CHECK(ExpandMacrosWith(in[0], src) == once);
  CollapseDoubledBackslashes(in[0], src.isLeadByte);
  FullPathIn(in[0], in[1]);
  return 0;
}
