/*
 * Reports an index failure by setting the error state and then throwing.
 */
#include "engine/index/index_error.h"

#include "engine/storage/runtime.h"

namespace qn {

void IndexError(std::uint16_t code, const std::string& text) {
  SetError(code, text);
  // The exception's message is the code's text, a CRLF, then the detail.
  throw EQuenError(ErrorText(code) + "\r\n" + text);
}

}  // namespace qn
