/*
 * Checks dosErrorFromErrno against a table of errno values and their expected DOS numbers,
 * including values with no case of their own that must fall back to 31.
 */
#include "platform/os/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace os {
namespace {

TEST(ErrorsTest, MapsErrnoToDosNumbers) {
  const struct {
    int err, dos;
  } cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},  {EACCES, 5},   {EPERM, 5},
      {EISDIR, 5}, {EBADF, 6},   {ENOMEM, 8},   {EROFS, 19},  {EAGAIN, 33},  {EIO, 100},
      {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101}, {EINVAL, 31}, {EXDEV, 31}, {0, 31},
  };
  // Each failure message names the errno it came from, so a wrong entry is found without
  // rerunning.
  for (const auto& c : cases) EXPECT_EQ(dosErrorFromErrno(c.err), c.dos) << "errno " << c.err;
}

}  // namespace
}  // namespace os
