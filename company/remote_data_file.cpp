/*
 * Reads and writes the remote data text file: a settings part with [Terminology] words and the
 * [Company Settings] CompanyName, then five record sections in a fixed order. Each record is one
 * TAB-separated line whose fields follow that section's column table. Reader takes one line at a
 * time, checks which header may come next, and builds a RemoteHeading and RemoteRecords. It hands
 * them to a RemoteDataSink: Heading once, at the first section header, then Section and Record
 * calls. ReadRemoteData works on bytes in memory, while ReadRemoteDataFile streams the file in 1
 * MiB pieces. RemoteDataWriter writes the same layout, keeps the first error only, buffers lines
 * and commits through a ReplacingFile.
 */
#include "company/remote_data_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "company/file_errors.h"
#include "company/helpers.h"
#include "engine/index/decimal_text.h"
#include "platform/os/codepage.h"
#include "platform/os/errors.h"
#include "platform/os/replacing_file.h"

namespace company {
namespace {

constexpr RemoteForm T = RemoteForm::Text, Num = RemoteForm::Number, Whole = RemoteForm::Whole,
                     Status = RemoteForm::Status;

// Each column is name, form, table type letter, width and decimals, in the order of the fields on
// a record line.
constexpr RemoteColumn kClients[] = {
    {"NUMBER", T, 'C', 40, 0},      {"NAME", T, 'C', 60, 0},         {"SADD", T, 'C', 60, 0},
    {"SADD2", T, 'C', 60, 0},       {"SCITY", T, 'C', 17, 0},        {"SSTATE", T, 'C', 2, 0},
    {"SZIP", T, 'C', 10, 0},        {"CONTACT", T, 'C', 40, 0},      {"TITLE", T, 'C', 40, 0},
    {"EMAIL", T, 'C', 60, 0},       {"TAXABLE", RemoteForm::YesNo, 'L', 1, 0},
    {"REMOTESTAT", Status, 'C', 1, 0},
    {"B_RATE1", Num, 'N', 7, 2},    {"B_RATE2", Num, 'N', 7, 2},     {"B_RATE3", Num, 'N', 7, 2},
    {"B_RATE4", Num, 'N', 7, 2},    {"B_RATE5", Num, 'N', 7, 2},     {"B_RATE1D", T, 'C', 25, 0},
    {"B_RATE2D", T, 'C', 25, 0},    {"B_RATE3D", T, 'C', 25, 0},     {"B_RATE4D", T, 'C', 25, 0},
    {"B_RATE5D", T, 'C', 25, 0},    {"B_RATEDEF", Whole, 'N', 1, 0}, {"B_RATESRC", Whole, 'N', 1, 0},
};

constexpr RemoteColumn kActivities[] = {
    {"ACTIVITY", T, 'C', 20, 0},    {"DESC", T, 'C', 60, 0},          {"TAXABLE", T, 'C', 1, 0},
    {"REMOTESTAT", Status, 'C', 1, 0},                                {"FLATAMOUNT", Num, 'N', 8, 2},
    {"DEFSTAT", Whole, 'N', 2, 0},  {"DEFHOURS", Num, 'N', 8, 2},     {"ACTRATE1", Num, 'N', 8, 2},
    {"ACTRATE2", Num, 'N', 8, 2},   {"ACTRATE3", Num, 'N', 8, 2},     {"ACTRATE4", Num, 'N', 8, 2},
    {"ACTRATE5", Num, 'N', 8, 2},   {"ACTRATED1", T, 'C', 20, 0},     {"ACTRATED2", T, 'C', 20, 0},
    {"ACTRATED3", T, 'C', 20, 0},   {"ACTRATED4", T, 'C', 20, 0},     {"ACTRATED5", T, 'C', 20, 0},
    {"ACTTYPE", Whole, 'N', 2, 0},
};

// Only these fields of a timekeeper leave the office: no password, level, SSN or pay type.
constexpr RemoteColumn kTimekeepers[] = {
    {"EMPNAME", T, 'C', 60, 0},     {"EMPNUMBER", T, 'C', 20, 0},     {"REMOTESTAT", Status, 'C', 1, 0},
    {"EMPRATE1", Num, 'N', 8, 2},   {"EMPRATE2", Num, 'N', 8, 2},     {"EMPRATE3", Num, 'N', 8, 2},
    {"EMPRATE4", Num, 'N', 8, 2},   {"EMPRATE5", Num, 'N', 8, 2},     {"EMPRATE1D", T, 'C', 20, 0},
    {"EMPRATE2D", T, 'C', 20, 0},   {"EMPRATE3D", T, 'C', 20, 0},     {"EMPRATE4D", T, 'C', 20, 0},
    {"EMPRATE5D", T, 'C', 20, 0},
};

constexpr RemoteColumn kProjects[] = {
    {"PJ_CODE", T, 'C', 20, 0}, {"PJ_DESC", T, 'C', 60, 0}, {"PJ_CLIENT", T, 'C', 40, 0},
    {"REMOTESTAT", Status, 'C', 1, 0},
};

constexpr RemoteColumn kSlips[] = {
    {"SL_CLIENT", T, 'C', 40, 0},   {"SL_ACT", T, 'C', 20, 0},        {"SL_RATESRC", Whole, 'N', 1, 0},
    {"SL_DATEBEG", RemoteForm::Date, 'D', 8, 0},                      {"SL_HOURS", Num, 'N', 10, 2},
    {"SL_RATE", Num, 'N', 8, 2},    {"SL_TOTAL", Num, 'N', 8, 2},     {"SL_EMPLOY", T, 'C', 20, 0},
    {"SL_STATUS", Whole, 'N', 2, 0}, {"SL_PROJECT", T, 'C', 20, 0},   {"SL_TAXABLE", T, 'C', 1, 0},
    {"SL_EXPAMT", Num, 'N', 8, 2},  {"REMOTESTAT", Status, 'C', 1, 0}, {"NOTE", T, 'C', 254, 0},
};

// The position of a header here is its RemoteSection value: RemoteSectionHeader indexes this
// array, and Reader casts the index back.
constexpr std::string_view kHeaders[] = {"[Clients]", "[Activities]", "[Timekeepers]", "[Projects]", "[Slips]"};

// The [Terminology] keys in their file order.
struct TermKey {
  const char* key;
  std::string Terminology::*word;
};
// The keys are also the default words: DefaultRemoteTerms stores each key text as its own word.
constexpr TermKey kTermKeys[] = {
    {"Client", &Terminology::TermClient},         {"Activity", &Terminology::TermActivity},
    {"Project", &Terminology::TermProject},       {"Timekeeper", &Terminology::TermTimekeeper},
    {"Clients", &Terminology::TermClients},       {"Activities", &Terminology::TermActivities},
    {"Projects", &Terminology::TermProjects},     {"Timekeepers", &Terminology::TermTimekeepers},
};
// Terminology words read from a file are cut to this many characters.
constexpr std::size_t kTermWidth = 20;

// Far beyond any record our writers make (about 700 characters at most), small enough that
// a damaged file cannot make us hold a huge line.
constexpr std::size_t kMaxLine = 65536;

// A folder given a file's name ("x.tim") is named so, not reported as access denied.
constexpr const char* kFolderNotFile = "it is the name of a folder, not of a file";

bool controlByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  // TAB is not counted as a control byte because it separates the fields; a CR reaching here was
  // not at the end of its line.
  return (b < 0x20 && c != '\t') || b == 0x7F;
}

std::string_view trimmed(std::string_view s) {
  // Only spaces are trimmed; TABs and other blanks stay.
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool sameAscii(std::string_view a, std::string_view b) {
  // The four-iterator std::equal also requires equal lengths; only ASCII letters fold case.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return up(x) == up(y);
  });
}

// A value as shown in a message: short, whatever the line held.
std::string quoted(std::string_view value) {
  constexpr std::size_t kShown = 40;
  // A 50-character value shows as its first 40 characters followed by ... inside the quotes.
  return "\"" + std::string(value.substr(0, kShown)) + (value.size() > kShown ? "...\"" : "\"");
}

bool parseNumber(std::string_view text, double& value) {
  std::string_view s = trimmed(text);
  // The sign is taken off here and applied again at the end, so that only digits and a point reach
  // from_chars.
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  const auto point = s.find('.');
  const auto digits = [](std::string_view d) { return d.find_first_not_of("0123456789") == std::string_view::npos; };
  // Accepts digits with at most one point, such as "5.", ".5" or "12.50"; refuses "", ".",
  // "1.2.3", exponents and spaces inside.
  if (s.empty() || s == "." || !digits(s.substr(0, point)) ||
      (point != std::string_view::npos && !digits(s.substr(point + 1))))
    return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  // The whole text must be used and the result finite.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return false;
  // Example: "-3.25" parses as 3.25 and becomes -3.25.
  if (trimmed(text).front() == '-') value = -value;
  return true;
}

bool parseWhole(std::string_view text, std::int32_t& value) {
  std::string_view s = trimmed(text);
  // from_chars takes a leading '-' but not a '+', so only the plus is removed here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A value outside the 32-bit range makes from_chars report an error, so the text is refused.
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

bool validDate(std::string_view yyyymmdd) {
  // Exactly eight digits; no spaces or signs.
  if (yyyymmdd.size() != 8 || yyyymmdd.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto number = [&](std::size_t at, std::size_t n) {
    int v = 0;
    std::from_chars(yyyymmdd.data() + at, yyyymmdd.data() + at + n, v);
    return v;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years below 100 are refused; each month keeps its own day count.
  if (year < 100 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Month 2 gets day 29 only in a Gregorian leap year.
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Exactly one upper-case letter; lower case and spaces are refused.
bool validStatus(std::string_view s) { return s == "O" || s == "N" || s == "C"; }

}  // namespace

// Never with an exponent.
std::string RemoteNumberText(double value) {
  // Zero, negative zero too, is written as "0" directly.
  if (value == 0) return "0";
  char buffer[32];
  // Scientific form with 14 decimals gives 15 significant digits and, from its exponent, the
  // value's decimal magnitude.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
  const std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
  int exponent = 0;
  const auto e = sci.find('e');
  // The '+' after 'e' is skipped because from_chars does not accept it.
  const std::string_view exp = sci.substr(e + (sci[e + 1] == '+' ? 2 : 1));
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  // Asks for 14 minus the exponent decimals, so the fixed text keeps 15 significant digits: 95.5
  // is "9.55...e+01", exponent 1, so it is asked for 13 decimals.
  std::string text = qn::FixedText(value, 14 - exponent);
  if (text.find('.') != std::string::npos) {
    // Trailing zeros and a bare point are dropped, so 95.5000000000000 becomes 95.5.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

namespace {

// What a line holds in place of bytes that would break it or that the reader refuses.
std::string lineText(std::string_view value) {
  std::string text(value);
  // Control bytes and then TABs become spaces, so a value can neither end its line nor split its
  // fields.
  std::replace_if(text.begin(), text.end(), controlByte, ' ');
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

const char* formName(RemoteForm form) {
  switch (form) {
    case RemoteForm::Number: return "a number";
    case RemoteForm::Whole: return "a whole number";
    case RemoteForm::Date: return "a date (yyyymmdd)";
    case RemoteForm::Status: return "a status (O, N or C)";
    default: return "a text";
  }
}

class Reader {
 public:
  explicit Reader(RemoteDataSink& sink) : sink_(sink) { heading_.Terms = DefaultRemoteTerms(); }

  // The next line of the file without its LF: why the file is not a remote data file, "" as
  // long as it may be.
  std::string take(std::string_view text) {
    ++lineNo_;
    // A single CR before the LF is dropped, so both CRLF and LF files are read.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // The reason is prefixed with the line's 1-based number.
    if (std::string why = line(text); !why.empty()) return "line " + std::to_string(lineNo_) + ": " + why;
    return {};
  }
  // After the last line: why the file is not a remote data file, "" when it is.
  std::string finish() const {
    // All five headers must appear; a section without records is fine.
    if (next_ < std::size(kHeaders)) return "the section " + std::string(kHeaders[next_]) + " is missing.";
    return {};
  }
  // The whole lines at the start of `bytes`; `taken` is where the rest (a line not ended yet)
  // begins. Why the file is not a remote data file, "" as long as it may be.
  std::string takeLines(std::string_view bytes, std::size_t& taken) {
    taken = 0;
    // Example: "a\nb\nc" takes "a" and "b" and sets taken to 4, leaving "c" for later.
    for (std::size_t end; (end = bytes.find('\n', taken)) != std::string_view::npos; taken = end + 1)
      if (std::string why = take(bytes.substr(taken, end - taken)); !why.empty()) return why;
    return {};
  }

 private:
  std::string line(std::string_view text) {
    // The length check runs before the byte scan, so an overlong line is reported as such.
    if (text.size() > kMaxLine) return "the line is longer than " + std::to_string(kMaxLine) + " characters.";
    if (std::any_of(text.begin(), text.end(), controlByte)) return "the line holds control characters: this is not a text file.";
    // Record headers must match exactly: no trimming and no case folding, unlike the settings
    // headers.
    const auto header = std::find(std::begin(kHeaders), std::end(kHeaders), text);
    if (header != std::end(kHeaders)) {
      const auto index = static_cast<std::size_t>(header - std::begin(kHeaders));
      if (index < next_) return "the section " + std::string(text) + " comes twice or out of order.";
      if (index > next_) return "the section " + std::string(text) + " comes before " + std::string(kHeaders[next_]) + ".";
      // Every settings line comes before the first record header, so the heading is complete when
      // it is handed over.
      if (next_ == 0) sink_.Heading(heading_);
      section_ = static_cast<int>(next_++);
      sink_.Section(static_cast<RemoteSection>(section_));
      return {};
    }
    // Before the first record header every line is a setting; after it, every other line is a
    // record, so a blank line there is refused for its field count.
    if (section_ < 0) return setting(text);
    return record(text);
  }

  // A line of the settings sections, read as a profile file reads it. A word with a TAB is
  // refused as a record with one is: it would split the slips list's titles and the file's lines.
  std::string setting(std::string_view text) {
    // Bracketed lines switch the settings section; an unknown section's lines are read and
    // ignored, as are lines without '='.
    const std::string_view t = trimmed(text);
    if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
      const std::string_view name = t.substr(1, t.find(']') - 1);
      // Section names are compared without ASCII case.
      settings_ = sameAscii(name, "Terminology") ? 1 : sameAscii(name, "Company Settings") ? 2 : 0;
      return {};
    }
    const auto equals = t.find('=');
    if (equals == std::string_view::npos) return {};
    const std::string_view key = trimmed(t.substr(0, equals));
    const std::string value(trimmed(t.substr(equals + 1)));
    if (settings_ == 1) {
      for (std::size_t i = 0; i < std::size(kTermKeys); ++i) {
        // Only the first line for each key counts; bit i of seenTerms_ marks key i as seen, so
        // later repeats are skipped.
        if (!sameAscii(key, kTermKeys[i].key) || (seenTerms_ & (1u << i))) continue;
        if (value.find('\t') != std::string::npos)
          return "the word " + std::string(kTermKeys[i].key) + " " + quoted(std::string_view(value)) + " holds a TAB.";
        seenTerms_ |= 1u << i;
        // The pointer to member picks which word of heading_.Terms gets the value.
        heading_.Terms.*kTermKeys[i].word = value.substr(0, kTermWidth);
      }
    } else if (settings_ == 2 && sameAscii(key, "CompanyName") && !seenCompany_) {
      seenCompany_ = true;
      heading_.CompanyName = value;
    }
    return {};
  }

  std::string record(std::string_view text) {
    const auto section = static_cast<RemoteSection>(section_);
    const auto columns = RemoteColumns(section);
    const auto tabs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\t'));
    // Fields are TAB-separated, so a record has one TAB fewer than its columns: Projects has 4
    // columns, so 3 TABs.
    if (tabs + 1 != columns.size())
      return "a record of " + std::string(kHeaders[section_]) + " has " + std::to_string(columns.size()) +
             " fields; this line has " + std::to_string(tabs + 1) + ".";
    // record_ is reused from line to line; each field is overwritten before the sink sees it.
    record_.resize(columns.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // The last field has no TAB after it and runs to the end of the line.
      const std::size_t end = std::min(text.find('\t', at), text.size());
      const std::string_view field = text.substr(at, end - at);
      at = end + 1;
      if (!value(columns[i].form, field, record_[i]))
        return std::string(columns[i].name) + " " + quoted(field) + " is not " + formName(columns[i].form) + ".";
    }
    sink_.Record(section, record_);
    return {};
  }

  static bool value(RemoteForm form, std::string_view field, RemoteValue& out) {
    switch (form) {
      // Text is kept exactly as read, spaces included.
      case RemoteForm::Text: out = std::string(field); return true;
      // Only an exact "Y" is true; any other value reads as false and is never refused.
      case RemoteForm::YesNo: out = field == "Y"; return true;
      case RemoteForm::Number: {
        double v = 0;
        if (!parseNumber(field, v)) return false;
        out = v;
        return true;
      }
      case RemoteForm::Whole: {
        std::int32_t v = 0;
        if (!parseWhole(field, v)) return false;
        out = v;
        return true;
      }
      case RemoteForm::Date:
        // A date of nothing but spaces reads as an empty string, which the writer writes as eight
        // spaces.
        if (trimmed(field).empty()) {
          out = std::string();
          return true;
        }
        out = std::string(field);
        return validDate(field);
      case RemoteForm::Status: out = std::string(field); return validStatus(field);
    }
    // Reached only for a value outside the listed forms.
    return false;
  }

  RemoteDataSink& sink_;
  RemoteHeading heading_;
  RemoteRecord record_;
  long lineNo_ = 0;
  std::size_t next_ = 0;  // the record header expected next
  int section_ = -1;      // the record section of the lines; -1 before the first header
  // Applies only while section_ is -1.
  int settings_ = 0;      // before it: 1 [Terminology], 2 [Company Settings], 0 another
  // One bit per kTermKeys entry, set once that key has been read.
  unsigned seenTerms_ = 0;
  bool seenCompany_ = false;
};

}  // namespace

std::span<const RemoteColumn> RemoteColumns(RemoteSection section) {
  switch (section) {
    // Slips, and any value not listed, gets kSlips.
    case RemoteSection::Clients: return kClients;
    case RemoteSection::Activities: return kActivities;
    case RemoteSection::Timekeepers: return kTimekeepers;
    case RemoteSection::Projects: return kProjects;
    case RemoteSection::Slips: break;
  }
  return kSlips;
}

std::string_view RemoteSectionHeader(RemoteSection section) { return kHeaders[static_cast<int>(section)]; }

std::size_t RemoteStatusColumn(RemoteSection section) {
  const auto columns = RemoteColumns(section);
  // Each of the five tables has one Status column, REMOTESTAT, so this finds its index.
  return static_cast<std::size_t>(std::find_if(columns.begin(), columns.end(), [](const RemoteColumn& c) {
                                    return c.form == RemoteForm::Status;
                                  }) - columns.begin());
}

std::vector<std::string> RemoteFieldLines(RemoteSection section) {
  std::vector<std::string> lines;
  for (const RemoteColumn& c : RemoteColumns(section))
    lines.push_back(std::string(c.name) + ", " + c.type + ", " + std::to_string(c.width) + ", " +
                    std::to_string(c.decimals));
  return lines;
}

Terminology DefaultRemoteTerms() {
  Terminology terms;
  for (const TermKey& k : kTermKeys) terms.*k.word = k.key;
  return terms;
}

RemoteFileResult ReadRemoteData(std::string_view bytes, const std::filesystem::path& path, RemoteDataSink& sink) {
  Reader reader(sink);
  std::size_t taken = 0;
  std::string why = reader.takeLines(bytes, taken);
  // A last line without an LF is still read.
  if (why.empty() && taken < bytes.size()) why = reader.take(bytes.substr(taken));
  if (why.empty()) why = reader.finish();
  if (why.empty()) return {};
  return {"Unable to load Remote Data from " + os::pathText(path), why};
}

RemoteFileResult ReadRemoteDataFile(const std::filesystem::path& path, RemoteDataSink& sink) {
  const auto failed = [&](const std::string& why) {
    return RemoteFileResult{"Unable to load Remote Data from " + os::pathText(path), why};
  };
  std::error_code error;
  // A folder is reported as such before any size or open attempt can fail differently.
  if (std::filesystem::is_directory(path, error)) return failed(std::string(kFolderNotFile) + ".");
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return failed(FileErrorReason(os::dosErrorFromErrno(error.value())) + ".");
  // The size limit is checked before any byte is read.
  if (size > kLargestRemoteDataFile)
    return failed("the file holds " + IntText(static_cast<std::int64_t>(size)) + " bytes, more than the " +
                  IntText(static_cast<std::int64_t>(kLargestRemoteDataFile)) + " a remote data file may hold.");
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return failed(FileErrorReason(os::kAccessDenied) + ".");
  // Piece by piece: only the lines not taken yet are held, never the whole file.
  Reader reader(sink);
  std::string pending;
  std::vector<char> piece(std::size_t{1} << 20);
  std::string why;
  // Reading stops at the first refused line; the last, short read still counts because gcount
  // reports it.
  while (why.empty() && in.read(piece.data(), static_cast<std::streamsize>(piece.size())).gcount() > 0) {
    pending.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    std::size_t taken = 0;
    why = reader.takeLines(pending, taken);
    // Taken lines are dropped, and an unfinished tail waits for the next piece.
    pending.erase(0, taken);
    // A tail longer than kMaxLine plus one, room for a CR, can only be too long a line; take
    // reports it, so pending stops growing.
    if (why.empty() && pending.size() > kMaxLine + 1) why = reader.take(pending);  // a line too long
  }
  // bad() after the loop means a read error rather than the end of the file.
  if (why.empty() && in.bad()) return failed(FileErrorReason(os::kDiskRead) + ".");
  // The file's last line need not end with an LF.
  if (why.empty() && !pending.empty()) why = reader.take(pending);
  if (why.empty()) why = reader.finish();
  return why.empty() ? RemoteFileResult{} : failed(why);
}

// Without a file_, text stays in text_: line never flushes it and Commit writes nothing.
RemoteDataWriter::RemoteDataWriter() = default;

RemoteDataWriter::RemoteDataWriter(const std::filesystem::path& target) : file_(std::make_unique<os::ReplacingFile>()) {
  // A rename would replace a read-only file as if it were not: the user marked it so.
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(target, ignored);
  constexpr auto kWritable =
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write;
  // Each check records its reason and returns before anything is opened.
  if (std::filesystem::is_directory(status)) {
    fail(kFolderNotFile);
    return;
  }
  // A file with no write bit for owner, group or others counts as read-only.
  if (std::filesystem::exists(status) && (status.permissions() & kWritable) == std::filesystem::perms::none) {
    fail("the file is read-only");
    return;
  }
  const int error = file_->open(target);
  // The temporary file is made beside the target: a missing file there is a missing folder.
  if (error) fail(FileErrorReason(error == os::kFileNotFound ? os::kPathNotFound : error));
}

RemoteDataWriter::~RemoteDataWriter() = default;

void RemoteDataWriter::fail(std::string why) {
  // Only the first reason is kept; later faults cannot hide the cause.
  if (error_.empty()) error_ = std::move(why);
}

void RemoteDataWriter::line(std::string_view text) {
  text_ += text;
  // Lines always end with CRLF; the reader accepts it.
  text_ += "\r\n";
  // A file target takes the text in pieces, so a large file never sits whole in memory.
  if (file_ && text_.size() >= (1u << 20)) flush();
}

void RemoteDataWriter::flush() {
  // After a fault nothing more is written.
  if (!error_.empty() || !file_) return;
  if (const int error = file_->write(text_)) fail(FileErrorReason(error));
  text_.clear();
}

void RemoteDataWriter::Heading(const RemoteHeading& heading) {
  if (!error_.empty()) return;
  // The heading comes first and once; Section refuses any section before it.
  if (headed_) return fail("the settings were written twice.");
  headed_ = true;
  line("[Terminology]");
  // Words are written in kTermKeys order with control bytes and TABs made spaces; they are not cut
  // to the reader's width here.
  for (const TermKey& k : kTermKeys) line(std::string(k.key) + "=" + lineText(heading.Terms.*k.word));
  line("[Company Settings]");
  line("CompanyName=" + lineText(heading.CompanyName));
}

void RemoteDataWriter::Section(RemoteSection section) {
  if (!error_.empty()) return;
  // Sections must come one by one in header order, each only once.
  if (!headed_ || static_cast<int>(section) != next_)
    return fail("the section " + std::string(RemoteSectionHeader(section)) + " is out of order.");
  current_ = next_++;
  line(kHeaders[current_]);
}

void RemoteDataWriter::Record(const RemoteRecord& record) {
  if (!error_.empty()) return;
  // Counted before any check, so a message names the record's position among all records given.
  ++records_;
  if (current_ < 0) return fail("a record came before its section.");
  const auto columns = RemoteColumns(static_cast<RemoteSection>(current_));
  const auto refuse = [&](const RemoteColumn& c, std::string_view shown) {
    fail("record " + std::to_string(records_) + ": " + c.name + " " + quoted(shown) + " is not " + formName(c.form) + ".");
  };
  // The record must have exactly one value per column, and each value the alternative its column's
  // form needs.
  if (record.size() != columns.size()) return fail("a record of the wrong size.");
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const RemoteColumn& c = columns[i];
    if (i > 0) out += '\t';
    const auto* text = std::get_if<std::string>(&record[i]);
    switch (c.form) {
      case RemoteForm::Text: {
        if (!text) return refuse(c, "");
        std::string t = lineText(*text);
        // Trailing spaces are cut; a value of only spaces gives npos + 1, which wraps to 0, so
        // nothing is written.
        out += t.substr(0, t.find_last_not_of(' ') + 1);
        break;
      }
      case RemoteForm::Number: {
        const auto* v = std::get_if<double>(&record[i]);
        // A NaN or infinite value is refused, since the reader would refuse it too.
        if (!v || !std::isfinite(*v)) return refuse(c, v ? std::to_string(*v) : "");
        out += RemoteNumberText(*v);
        break;
      }
      case RemoteForm::Whole: {
        const auto* v = std::get_if<std::int32_t>(&record[i]);
        if (!v) return refuse(c, "");
        out += std::to_string(*v);
        break;
      }
      case RemoteForm::YesNo: {
        const auto* v = std::get_if<bool>(&record[i]);
        if (!v) return refuse(c, "");
        out += *v ? 'Y' : 'N';
        break;
      }
      case RemoteForm::Date:
        if (!text || (!text->empty() && !validDate(*text))) return refuse(c, text ? *text : "");
        // A missing date keeps its eight-character width as spaces.
        out += text->empty() ? std::string(8, ' ') : *text;
        break;
      case RemoteForm::Status:
        if (!text || !validStatus(*text)) return refuse(c, text ? *text : "");
        out += *text;
        break;
    }
  }
  line(out);
}

std::string RemoteDataWriter::Commit() {
  // Every section must have been written, even one without records.
  if (error_.empty() && next_ < static_cast<int>(std::size(kHeaders)))
    fail("the section " + std::string(kHeaders[next_]) + " was not written.");
  // The last buffered lines go out before the file is committed.
  flush();
  if (error_.empty() && file_) {
    if (const int error = file_->commit()) fail(FileErrorReason(error));
  }
  file_.reset();  // after a fault this removes the temporary file
  return error_;
}

}  // namespace company
