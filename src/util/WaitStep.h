// Step of the responsive wait: the caller's step, or for 0 a tenth of the
// total kept between 1 and 25 milliseconds (platform-free, shared by tests).
#pragma once
#include <cstdint>

constexpr uint32_t PumpStep(uint32_t step, uint32_t totalMs) {
  return step != 0 ? step : (totalMs / 10 < 1 ? 1 : (totalMs / 10 > 25 ? 25 : totalMs / 10));
}
