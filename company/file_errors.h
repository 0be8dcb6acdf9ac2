#pragma once
// What a DOS error number of a file operation means, as a phrase for a message.
#include <string>

namespace company {

// "the disk is full", "access denied", ...; "error N" for numbers without a phrase.
std::string FileErrorReason(int dosError);

// What the user is told of a file that could not be made or opened for a full disk.
inline constexpr const char* kDiskFullAdvice = "The disk is full.  Free some disk space, then try again.";

}  // namespace company
