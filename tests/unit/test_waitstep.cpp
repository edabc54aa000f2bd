// Step rule of the responsive wait: the caller's step, or a tenth of the
// total kept between 1 and 25 milliseconds.
#include <gtest/gtest.h>

#include "util/WaitStep.h"

namespace {

TEST(PumpStepRule, TenthOfTotalWithinOneAndTwentyFive) {
  const struct {
    uint32_t step, total, expect;
  } cases[] = {
      {0, 100, 10}, {0, 1000, 25}, {0, 0, 1}, {0, 9, 1}, {0, 19, 1}, {0, 20, 2},
      {0, 250, 25}, {0, 259, 25}, {0, 4294967295u, 25}, {7, 1000, 7}, {100, 5, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(PumpStep(c.step, c.total), c.expect) << c.step << " " << c.total;
}

}  // namespace
