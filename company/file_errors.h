#pragma once
// What a DOS error number of a file operation means, as a phrase for a message.
#include <string>

namespace company {

// "the disk is full", "access denied", ...; "error N" for numbers without a phrase.
std::string FileErrorReason(int dosError);

}  // namespace company
