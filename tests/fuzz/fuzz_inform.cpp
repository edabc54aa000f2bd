// The inform file: unscrambling, the split into fields and notice, the token test.
#include "FuzzInput.h"
#include "agent/InformFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> in = FuzzPieces(data, size, 2);
  const InformFile f = SplitInformFile(in[0]);
  InformTokenMatches(f, in[1]);
  InformTokenMatches(f, f.token());
  const InformFile plain = SplitInformFile(std::string("Scrambled=01") + in[0]);
  InformTokenMatches(plain, in[1]);
  return 0;
}
