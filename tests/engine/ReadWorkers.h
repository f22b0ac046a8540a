// Every search a test runs goes both ways: with the search's own thread
// reading every run (no worker) and with the workers reading ahead, as a
// user's search does. A suite whose tests run searches derives its fixture
// from BothReadings, hands Workers() to every search it runs, and is
// instantiated with
//   INSTANTIATE_TEST_SUITE_P(, Suite, BothReadingCounts(), ReadingName);
// (no prefix, so the suite keeps its name: Suite.Case/OwnThread, /Workers).
#pragma once

#include "engine/Grouping.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel::test {

class BothReadings : public ::testing::TestWithParam<int> {
  protected:
    int Workers() const { return GetParam(); }
};

inline auto BothReadingCounts() {
    return ::testing::Values(0, MostReadWorkers);
}

inline std::string ReadingName(const ::testing::TestParamInfo<int>& info) {
    return info.param == 0 ? "OwnThread" : "Workers";
}

} // namespace quorvel::test
