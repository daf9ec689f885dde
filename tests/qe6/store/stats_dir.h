// A data directory for the tests of the statistics files, with the
// state that names it.

#ifndef TESTS_QE6_STORE_STATS_DIR_H_
#define TESTS_QE6_STORE_STATS_DIR_H_

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "qe6/store/qe6stats.h"
#include "tests/scratch_dir.h"

namespace qe6 {

inline constexpr char kSessionsHeader[] =
    "program_vers,session_id,session_lang,session_type,session_game,"
    "session_start,session_end\n";

// A data directory with the statistics files in it.
class StatsTest : public ::testing::Test {
 protected:
  StatsTest() { state_.DataDir = dir_; }

  void Write(const std::string& name, const std::string& text) { scratch_.Write(name, text); }
  std::string Read(const std::string& name) { return scratch_.Read(name); }
  MaybeError Load(int64_t load, int64_t limit = 10) {
    out_.str("");
    err_.str("");
    return StatisticsFromFile(state_, load, limit, out_, err_);
  }

  ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
  ApplicationStateT state_;
  std::ostringstream out_, err_;
};

}  // namespace qe6

#endif  // TESTS_QE6_STORE_STATS_DIR_H_
