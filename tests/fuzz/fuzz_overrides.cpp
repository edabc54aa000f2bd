// The TransientOverrides text handed on through a restart.
#include "FuzzInput.h"
#include "agent/AgentSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  AgentOverrides ov;
  ov.Parse(text);
  const std::string once = ov.Text();
  AgentOverrides again;
  again.Parse(once);
  FUZZ_CHECK(again.Text() == once);  // the text round-trips
  for (int no = 0; no <= AgentOverrides::kCount + 1; ++no) ov.Flag(no, text);
  return 0;
}
