/*
 * Reads and writes profile values in one file by way of two pure text functions. locate walks the
 * lines once to find a section's first matching key, or the place a new key line belongs;
 * FindProfileValue reads from that and SetProfileValue splices one line into a copy. The readers
 * open, read and close the file on each call and fall back to the default on any failure.
 * WriteString checks the names, takes WriteLock, reads the locked file and hands the new text to
 * os::replaceFileContents while still holding the lock; any failure becomes one IniFileError with
 * its DOS error code.
 */
#include "platform/ini/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>

#include "platform/os/codepage.h"
#include "platform/os/errors.h"
#include "platform/os/replacing_file.h"

namespace ini {
namespace {

// No '\n' here: locate splits on it first and strips a '\r', so trim only ever sees one line.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (os::lower1252(a[i]) != os::lower1252(b[i])) return false;
  return true;
}

// Only the same quote at both ends goes; a value that is just one quote character is too short for
// a pair and stays.
std::string_view unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Where [section] key stands in a profile text.
struct Place {
  bool sectionFound = false;
  std::size_t insertAt = 0;  // behind the section's header or its last key line
  bool keyFound = false;
  std::size_t lineBegin = 0, lineEnd = 0;  // the key's line, without its line break
  std::string_view value;
};

// insertAt starts behind the matching header and moves behind each key line of the section, so
// blank lines and comments after the last key stay below an added key; lines without "=", or with
// "=" first, never move it.
Place locate(std::string_view text, std::string_view section, std::string_view key) {
  Place place;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t newline = text.find('\n', pos);
    std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    // The line ends before its '\r', so replacing lineBegin..lineEnd keeps a CRLF break whole.
    if (end > pos && text[end - 1] == '\r') --end;
    const std::string_view line = trim(text.substr(pos, end - pos));
    const std::size_t close = line.find(']');
    // A header needs "[" first and a "]" somewhere, and text after the first "]" is ignored; close
    // is at least 1 because the line starts with "[".
    if (!line.empty() && line.front() == '[' && close != std::string_view::npos) {
      if (place.sectionFound) break;  // the first section of the name is the one
      if (sameName(trim(line.substr(1, close - 1)), section)) {
        place.sectionFound = true;
        place.insertAt = next;
      }
    } else if (place.sectionFound && !line.empty() && line.front() != ';') {
      const std::size_t equals = line.find('=');
      if (equals != std::string_view::npos && equals > 0) {
        if (sameName(trim(line.substr(0, equals)), key)) {
          place.keyFound = true;
          place.lineBegin = pos;
          place.lineEnd = end;
          place.value = unquote(trim(line.substr(equals + 1)));
          return place;
        }
        place.insertAt = next;
      }
    }
    pos = next;
  }
  return place;
}

std::optional<int> parseInteger(std::string_view text) {
  text = trim(text);
  // std::from_chars takes '-' but not '+'; range errors and trailing text give nullopt, so "12abc"
  // and "2147483648" read as absent.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readAll(int fd) {
  std::string text;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// A line break would start new lines, even new sections; "]" ends a header early, "=" splits the
// key, and a name that trims to empty can never be found again.
void checkStorable(std::string_view section, std::string_view key, std::string_view value) {
  auto hasBreak = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  if (trim(section).empty() || trim(key).empty() || hasBreak(section) || hasBreak(key) || hasBreak(value) ||
      section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos)
    throw IniFileError("A profile line cannot hold [" + std::string(section) + "] " + std::string(key) + ".",
                       os::kInvalidParameter);
}

// An open file holding the write lock of the profile: a lock on the file itself, taken
// again when a writer that held it before renamed another file over the name meanwhile.
class WriteLock {
 public:
  // O_CREAT creates a missing profile on its first write. Failures are kept in error_, not thrown,
  // so the caller checks error() before using fd().
  explicit WriteLock(const std::filesystem::path& path) {
    for (;;) {
      fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd_ < 0) {
        error_ = os::dosErrorFromErrno(errno);
        return;
      }
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = 0;
      lock.l_len = 1;
      int result;
      // The lock belongs to this open file description, so two writers in the same process also
      // wait for each other.
      do result = ::fcntl(fd_, F_OFD_SETLKW, &lock);
      while (result != 0 && errno == EINTR);
      if (result != 0) {
        error_ = os::dosErrorFromErrno(errno);
        return;
      }
      // A different inode means a writer renamed its new file over the name while this one waited;
      // that lock guards a file nobody reads, so the loop locks the new one.
      struct stat held {}, named {};
      if (::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino)
        return;
      ::close(fd_);
    }
  }
  ~WriteLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  int fd() const { return fd_; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace

bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key, std::string& value) {
  const Place place = locate(text, section, key);
  if (!place.keyFound) return false;
  value = place.value;
  return true;
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
  // New lines follow the file: CRLF if any line already has one.
  const std::string_view lineBreak = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  const std::string line = std::string(key) + "=" + std::string(value);
  const Place place = locate(text, section, key);
  std::string result(text);
  if (place.keyFound) return result.replace(place.lineBegin, place.lineEnd - place.lineBegin, line);
  // A last line without its line break gets one before anything follows it.
  const bool open = !text.empty() && text.back() != '\n';
  if (place.sectionFound) {
    // Only a section whose last line is the file's last can give insertAt == text.size(); for
    // "[S]\na=1" the break goes first, giving "[S]\na=1\nk=v\n".
    const std::string before = place.insertAt == text.size() && open ? std::string(lineBreak) : "";
    return result.insert(place.insertAt, before + line + std::string(lineBreak));
  }
  if (open) result += lineBreak;
  return result + "[" + std::string(section) + "]" + std::string(lineBreak) + line + std::string(lineBreak);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string(defaultValue);
  const std::optional<std::string> text = readAll(fd);
  ::close(fd);
  std::string value;
  if (text && FindProfileValue(*text, section, key, value)) return value;
  return std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  // The empty default fails parseInteger, so an absent key reaches value_or like a bad value.
  return parseInteger(ReadString(section, key, "")).value_or(defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Checked before the lock, so a refused name neither creates nor changes the file.
  checkStorable(section, key, value);
  const WriteLock lock(path_);
  int error = lock.error();
  std::optional<std::string> text;
  if (error == 0) {
    text = readAll(lock.fd());
    if (!text) error = os::dosErrorFromErrno(errno);
  }
  // lock lives to the end of the function, so the lock is held across the replace and the next
  // writer reads the new text.
  if (error == 0) error = os::replaceFileContents(path_, SetProfileValue(*text, section, key, value));
  if (error != 0) throw IniFileError("Unable to write to " + os::pathText(path_), error);  // shown as table text
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace ini
