// The command-line switch syntax: own parameters, switch values and removal.
#include "FuzzInput.h"
#include "util/CmdLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> in = FuzzPieces(data, size, 3);
  const std::string& line = in[0];
  const std::string& name = in[1];
  const std::string& exe = in[2];
  const std::string params = OwnParamsOf(line, exe);
  // The own parameters taken from the line are at most one character longer than the whole line.
  FUZZ_CHECK(params.size() <= line.size() + 1);
  SwitchValueIn(line, name, "def");
  SwitchIntIn(line, name, -7);
  HasSwitchIn(line, name);
  const std::string removed = RemoveSwitch(line, name);
  // Removing a switch never makes the line longer.
  FUZZ_CHECK(removed.size() <= line.size());
  // Fixed switch names, including the bare "/", are then tried on the extracted own parameters
  // rather than on the whole line.
  for (const char* sw : {"/TRANSIENT1=", "/SpanDiskFName1=", "/hide", "/AU", "/"}) {
    SwitchValueIn(params, sw, "");
    SwitchIntIn(params, sw, 0);
    HasSwitchIn(params, sw);
    RemoveSwitch(params, sw);
  }
  return 0;
}
