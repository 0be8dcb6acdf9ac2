/*
 * Lowers this process's file size limit while the object lives; SIGXFSZ is ignored so an overlong
 * write fails instead of killing the process.
 */
#include "tests/file_size_limit.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

namespace testing_support {

FileSizeLimit::FileSizeLimit(std::uintmax_t bytes) {
  getrlimit(RLIMIT_FSIZE, &saved_);
  handler_ = ::signal(SIGXFSZ, SIG_IGN);
  rlimit low = saved_;
  // Never above the hard limit, which setrlimit would refuse.
  low.rlim_cur = std::min<rlim_t>(bytes, saved_.rlim_max);
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  ::signal(SIGXFSZ, handler_);
}

}  // namespace testing_support
