// Token descrambling: any text either decodes or is refused, never read past.
#include "FuzzInput.h"
#include "payload/PackX.h"
#include "util/Utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string out = "unchanged";
  if (TryDescramble(text, out)) {
    FUZZ_CHECK(out.size() < text.size() / 2);
    std::string again;
    FUZZ_CHECK(TryDescramble(text, again) && again == out);
  } else {
    FUZZ_CHECK(out == "unchanged");
  }
  Descramble(text);
  ScrambleText(text, false, true);
  ScrambleText(text, false, false);
  HexToBytes(text);
  return 0;
}
