#pragma once
// A small JSON reader and writer for the form files. The reader is bounded for bytes from
// outside: nesting depth, string length, element counts and the values of the whole document
// have limits, checked as it reads (a file that passes them never builds a large tree first),
// numbers must be finite, and every fault throws JsonError with the byte offset.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace report::forms::json {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;

struct Value {
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> v;
  bool isObject() const { return std::holds_alternative<Object>(v); }
};

struct Limits {
  int depth = 16;
  std::size_t stringBytes = 24u << 20;
  std::size_t elements = 100000;  // values in one array or object
  std::size_t values = 200000;    // values in the whole document
};

Value Parse(std::string_view text, const Limits& limits = {});

// Writes with two-blank indentation; numbers in their shortest form, never by the locale.
std::string Write(const Value& value);

}  // namespace report::forms::json
