/*
 * Reads JSON text into Value trees and writes Value trees back as indented text. Parse hands the
 * text to a Parser, whose document() reads one value by recursive descent and then demands that
 * only blanks remain. value looks at the first non-blank character and passes control to object,
 * array, string, a literal word or number. The parser keeps one cursor, at_, into the borrowed
 * text and a running count of values. Every limit is checked as soon as the offending item is
 * read, and fail reports the cursor's byte offset. Write walks a Value recursively into one
 * string.
 */
#include "report/forms/json.h"

#include <charconv>
#include <cmath>

namespace report::forms::json {

namespace {

class Parser {
 public:
  // The text is held only as a view, so it must outlive the parser; the limits are copied.
  Parser(std::string_view text, const Limits& limits) : s_(text), limits_(limits) {}

  Value document() {
    Value v = value(0);
    space();
    if (at_ != s_.size()) fail("unexpected text after the end");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw JsonError(what + " at byte " + std::to_string(at_));
  }
  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }
  // Skips blanks first, so callers always see the next significant character; running out of text
  // here is an error because every caller still needs one more character.
  char peek() {
    space();
    if (at_ == s_.size()) fail("unexpected end");
    return s_[at_];
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++at_;
  }
  void word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) fail("unknown word");
    at_ += w.size();
  }

  // depth is this value's nesting level, 0 for the document itself, so with the default limit of
  // 16 a value reached at level 17 throws. values_ counts every value in the whole document,
  // containers included. Any character that starts no other kind falls to number, which reports it
  // as unexpected.
  Value value(int depth) {
    if (depth > limits_.depth) fail("nesting too deep");
    if (++values_ > limits_.values) fail("too many values");
    switch (peek()) {
      case '{': return Value{object(depth)};
      case '[': return Value{array(depth)};
      case '"': return Value{string()};
      case 't': word("true"); return Value{true};
      case 'f': word("false"); return Value{false};
      case 'n': word("null"); return Value{nullptr};
      default: return Value{number()};
    }
  }

  Object object(int depth) {
    Object o;
    expect('{');
    // An empty object closes at once: the comma operator steps past the brace and then returns the
    // empty map.
    if (peek() == '}') return ++at_, o;
    for (;;) {
      if (peek() != '"') fail("expected a key");
      std::string key = string();
      expect(':');
      Value v = value(depth + 1);
      // emplace leaves the map unchanged when the key is already there, so a repeated key throws
      // rather than replacing the first value.
      if (!o.emplace(std::move(key), std::move(v)).second) fail("repeated key");
      // Checked after the insert, so an object may hold exactly limits_.elements keys and one more
      // throws; arrays follow the same rule.
      if (o.size() > limits_.elements) fail("too many keys");
      if (peek() == '}') return ++at_, o;
      expect(',');
    }
  }

  Array array(int depth) {
    Array a;
    expect('[');
    if (peek() == ']') return ++at_, a;
    for (;;) {
      a.push_back(value(depth + 1));
      if (a.size() > limits_.elements) fail("too many elements");
      if (peek() == ']') return ++at_, a;
      expect(',');
    }
  }

  // Reads exactly four hex digits at the cursor; if from_chars stops early, as on "12g4", the
  // escape is rejected.
  unsigned hex4() {
    if (s_.size() - at_ < 4) fail("short \\u escape");
    unsigned v = 0;
    const auto r = std::from_chars(s_.data() + at_, s_.data() + at_ + 4, v, 16);
    if (r.ptr != s_.data() + at_ + 4) fail("bad \\u escape");
    at_ += 4;
    return v;
  }

  // Encodes one code point as UTF-8 in one to four bytes; for example 0xE9 becomes the two bytes
  // 0xC3 0xA9.
  static void utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      if (at_ == s_.size()) fail("unterminated string");
      const char c = s_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
      } else {
        if (at_ == s_.size()) fail("unterminated string");
        switch (const char e = s_[at_++]) {
          case '"': case '\\': case '/': out += e; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            unsigned cp = hex4();
            if (cp >= 0xD800 && cp < 0xDC00) {
              if (s_.substr(at_, 2) != "\\u") fail("lone surrogate");
              at_ += 2;
              const unsigned low = hex4();
              if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
              fail("lone surrogate");
            }
            utf8(out, cp);
            break;
          }
          default: fail("bad escape");
        }
      }
      // The limit applies to the decoded bytes and is checked after every character, so an
      // oversized string stops as soon as it passes the limit.
      if (out.size() > limits_.stringBytes) fail("string too long");
    }
  }

  double number() {
    const std::size_t start = at_;
    while (at_ < s_.size() && std::string_view("+-0123456789.eE").find(s_[at_]) != std::string_view::npos) ++at_;
    if (start == at_) fail("unexpected character");
    double v = 0;
    const auto r = std::from_chars(s_.data() + start, s_.data() + at_, v);
    if (r.ec != std::errc() || r.ptr != s_.data() + at_ || !std::isfinite(v)) {
      // Moves the cursor back so that the error names the number's first byte.
      at_ = start;
      fail("bad number");
    }
    return v;
  }

  std::string_view s_;
  Limits limits_;
  std::size_t at_ = 0, values_ = 0;
};

void writeString(std::string& out, const std::string& s) {
  out += '"';
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// indent is the column of this value's closing bracket, and members go two blanks further in.
// Object keys come out in the map's sorted order, whatever order the file had them in.
void write(std::string& out, const Value& value, int indent) {
  const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
  if (const auto* o = std::get_if<Object>(&value.v)) {
    if (o->empty()) return void(out += "{}");
    out += "{\n";
    bool first = true;
    for (const auto& [key, v] : *o) {
      if (!first) out += ",\n";
      first = false;
      out += pad;
      writeString(out, key);
      out += ": ";
      write(out, v, indent + 2);
    }
    out += '\n' + std::string(static_cast<std::size_t>(indent), ' ') + '}';
  } else if (const auto* a = std::get_if<Array>(&value.v)) {
    if (a->empty()) return void(out += "[]");
    out += "[\n";
    for (std::size_t i = 0; i < a->size(); ++i) {
      if (i) out += ",\n";
      out += pad;
      write(out, (*a)[i], indent + 2);
    }
    out += '\n' + std::string(static_cast<std::size_t>(indent), ' ') + ']';
  } else if (const auto* s = std::get_if<std::string>(&value.v)) {
    writeString(out, *s);
  } else if (const auto* d = std::get_if<double>(&value.v)) {
    char buffer[32];
    // to_chars with no format writes the shortest text that reads back to the same double, so 0.1
    // is written as 0.1 and not through the locale.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, *d);
    out.append(buffer, r.ptr);
  } else if (const auto* b = std::get_if<bool>(&value.v)) {
    out += *b ? "true" : "false";
  } else {
    out += "null";
  }
}

}  // namespace

Value Parse(std::string_view text, const Limits& limits) { return Parser(text, limits).document(); }

// The finished document ends with a newline.
std::string Write(const Value& value) {
  std::string out;
  write(out, value, 0);
  out += '\n';
  return out;
}

}  // namespace report::forms::json
