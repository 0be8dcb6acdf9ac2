#pragma once
// The remote data file (".tim"): what passes between HX2002 and Fieldclock.
//
// Windows-1252 text, CR LF line ends (LF alone is read too). "[Terminology]" with its eight
// "Key=word" lines and "[Company Settings]" with "CompanyName=" come first; then the five
// record sections in a fixed order, each opened by its bracketed header alone on its line,
// one record a line with its fields separated by single TABs. Nothing is quoted or escaped,
// so a text written here has TAB, CR, LF and other control bytes replaced by blanks.
// Numbers use "." whatever the locale.
//
// The reader takes whole lines and checks every value; a file it cannot read completely
// (a bad number or date, a wrong field count, a missing or misplaced section, control
// bytes, an overlong line) gives an error naming the line, after the records read up to
// there went to the sink. It never changes the file. The writer refuses values its reader
// would refuse, and a file target is replaced only when the whole content was written.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "company/session.h"

namespace os {
class ReplacingFile;
}

namespace company {

enum class RemoteSection : std::uint8_t { Clients, Activities, Timekeepers, Projects, Slips };
inline constexpr RemoteSection kRemoteSections[] = {RemoteSection::Clients, RemoteSection::Activities,
                                                    RemoteSection::Timekeepers, RemoteSection::Projects,
                                                    RemoteSection::Slips};

// How a value is written:
//   Text    the text without trailing blanks
//   Number  shortest decimal form of up to 15 significant digits ("85.5", "0")
//   Whole   decimal digits of a 32-bit integer
//   YesNo   "Y" or "N" (read: "Y" is yes, anything else no)
//   Date    "yyyymmdd", eight blanks when empty
//   Status  "O" (as exported), "N" (new) or "C" (changed)
enum class RemoteForm : std::uint8_t { Text, Number, Whole, YesNo, Date, Status };

// One field of a record line, with the field the memory tables of both programs give it.
struct RemoteColumn {
  const char* name;
  RemoteForm form;
  char type;  // C, N, L or D
  int width;
  int decimals;
};

std::span<const RemoteColumn> RemoteColumns(RemoteSection section);
std::string_view RemoteSectionHeader(RemoteSection section);  // "[Clients]", ...
std::size_t RemoteStatusColumn(RemoteSection section);       // where REMOTESTAT is
// The field definition lines ("name, C, 40, 0") of a memory table holding the section.
std::vector<std::string> RemoteFieldLines(RemoteSection section);
// A number as the file writes it: shortest decimal form, up to 15 significant digits.
std::string RemoteNumberText(double value);

// Text and Status: string; Number: double; Whole: int32; YesNo: bool; Date: "yyyymmdd" or
// "" for an empty date.
using RemoteValue = std::variant<std::string, double, std::int32_t, bool>;
using RemoteRecord = std::vector<RemoteValue>;  // one value per column, in column order

// The two settings sections.
struct RemoteHeading {
  Terminology Terms;
  std::string CompanyName;
};

// The terminology of a file that lacks a key: each word is its key ("Clients").
Terminology DefaultRemoteTerms();

class RemoteDataSink {
 public:
  virtual ~RemoteDataSink() = default;
  // Once, at the first record header, with the settings read before it.
  virtual void Heading(const RemoteHeading& heading) = 0;
  // At each record header (a progress display advances here).
  virtual void Section(RemoteSection) {}
  virtual void Record(RemoteSection section, const RemoteRecord& record) = 0;
};

// Success when `message` is empty; else the program's warning and, in `detail`, why.
struct RemoteFileResult {
  std::string message;  // table text: a file name in it is converted from the system's UTF-8
  std::string detail;
  bool ok() const { return message.empty(); }
};

// The largest remote data file read: a larger one is refused before a byte of it is read.
inline constexpr std::uintmax_t kLargestRemoteDataFile = std::uintmax_t{1} << 30;

// Reads the file's bytes; `path` only names it in the message. The file is read piece by
// piece: what is held of it at once is one piece and one line.
RemoteFileResult ReadRemoteData(std::string_view bytes, const std::filesystem::path& path, RemoteDataSink& sink);
RemoteFileResult ReadRemoteDataFile(const std::filesystem::path& path, RemoteDataSink& sink);

// Writes a file: Heading, then every section in order, each followed by its records.
// The first fault (a value the reader would refuse, a call out of order, an error of the
// disk) is kept and everything after it ignored; Commit reports it.
class RemoteDataWriter {
 public:
  RemoteDataWriter();  // into memory (Text)
  // Into a temporary file beside `target`, renamed over it by Commit.
  explicit RemoteDataWriter(const std::filesystem::path& target);
  ~RemoteDataWriter();
  RemoteDataWriter(const RemoteDataWriter&) = delete;
  RemoteDataWriter& operator=(const RemoteDataWriter&) = delete;

  void Heading(const RemoteHeading& heading);
  void Section(RemoteSection section);
  void Record(const RemoteRecord& record);
  // Why the file could not be written, "" when it was. A file target is replaced only
  // now, and only when nothing failed; otherwise it keeps its old content.
  std::string Commit();
  const std::string& Text() const { return text_; }

 private:
  void line(std::string_view text);
  void fail(std::string why);
  void flush();

  std::unique_ptr<os::ReplacingFile> file_;
  std::string text_;
  std::string error_;
  int next_ = 0;     // the next section expected
  int current_ = -1;  // the section records go to
  bool headed_ = false;
  long records_ = 0;
};

}  // namespace company
