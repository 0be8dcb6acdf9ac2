/*
 * Tests IniFile on real files in a scratch folder: reads by the profile rules, integers and
 * booleans with their defaults, writes compared byte for byte, refused names and failed writes.
 * put and contents both use binary streams, so line breaks and odd bytes reach the code and come
 * back unchanged.
 */
#include "platform/ini/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/scratch_dir.h"

namespace {

using ini::IniFile;

void put(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct ReadCase {
  const char* what;
  std::string text;
  const char* section;
  const char* key;
  const char* expected;  // nullptr: the default
};

TEST(IniFileTest, ReadsByTheProfileRules) {
  // "first duplicate section wins" finds nothing because k exists only in the second [s], which is
  // never searched; "binary bytes" spells out its length 16 to keep the zero byte; the megabyte
  // line spans many of readAll's chunks.
  const ReadCase cases[] = {
      {"plain", "[HXSettings]\nReportFont=Courier\n", "HXSettings", "ReportFont", "Courier"},
      {"section and key ignore case", "[hxsettings]\nREPORTFONT=Courier\n", "HXSettings", "ReportFont", "Courier"},
      {"1252 letters ignore case", "[\xC9t\xE9]\n\xC4nderung=1\n", "\xE9T\xC9", "\xE4nderung", "1"},
      {"key with blanks", "[HXSettings]\nLogin Name = Jane Doe \n", "HXSettings", "Login Name", "Jane Doe"},
      {"blanks around section", "[ HXSettings ]\nHints=0\n", "HXSettings", "Hints", "0"},
      {"value trimmed, inner blanks kept", "[S]\nk=\t a  b \t\n", "S", "k", "a  b"},
      {"double quotes taken off", "[S]\nk=\" a \"\n", "S", "k", " a "},
      {"single quotes taken off", "[S]\nk='x'\n", "S", "k", "x"},
      {"unbalanced quote stays", "[S]\nk=\"x\n", "S", "k", "\"x"},
      {"no escaping", "[S]\nk=C:\\path\\n\n", "S", "k", "C:\\path\\n"},
      {"equals inside the value", "[S]\nk=a=b\n", "S", "k", "a=b"},
      {"empty value", "[S]\nk=\n", "S", "k", ""},
      {"first duplicate key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
      {"first duplicate section wins", "[S]\na=1\n[T]\n[s]\nk=2\n", "S", "k", nullptr},
      {"key in another section", "[T]\nk=1\n[S]\nj=2\n", "S", "k", nullptr},
      {"key before any section", "k=1\n[S]\n", "S", "k", nullptr},
      {"lines that are no key", "[S]\njunk line\n=orphan\n; k=comment\nk=1\n", "S", "k", "1"},
      {"CRLF lines", "[S]\r\nk=v\r\n", "S", "k", "v"},
      {"no final line break", "[S]\nk=v", "S", "k", "v"},
      {"missing section", "[T]\nk=1\n", "S", "k", nullptr},
      {"empty file", "", "S", "k", nullptr},
      {"header without bracket is no section", "[S\nk=1\n", "S", "k", nullptr},
      {"binary bytes", std::string("[S]\n\0\xFF\x01=\x02\n\x80[\nk=v\n", 16), "S", "k", "v"},
      {"long line", "[S]\nk=" + std::string(1 << 20, 'x') + "\nj=2\n", "S", "j", "2"},
  };
  // One file serves every case; put truncates it, so no case sees the previous one's text.
  testing_support::ScratchDir dir;
  const std::string path = dir.file("Corrindel.ini");
  for (const ReadCase& c : cases) {
    put(path, c.text);
    EXPECT_EQ(IniFile(path).ReadString(c.section, c.key, "<default>"), c.expected ? c.expected : "<default>")
        << c.what;
  }
  // The length 10 keeps the zero byte inside the value, which comes back as three bytes.
  put(path, std::string("[S]\nk=v\0w\n", 10));
  EXPECT_EQ(IniFile(path).ReadString("S", "k", ""), std::string("v\0w", 3)) << "bytes are kept as they are";
}

TEST(IniFileTest, ReadsIntegersAndBooleansWithTheirDefaults) {
  struct Case {
    const char* value;
    int integer;  // with default 7
    bool boolean; // with default true
  };
  // The default 7 marks every refused value: trailing text, a fraction, an empty value, and
  // anything beyond int's range, one past either end included. ReadBool follows the integer, so
  // "2" is true, "0" false, and refused values keep the default true.
  const Case cases[] = {
      {"42", 42, true},          {" -3 ", -3, true},       {"+5", 5, true},
      {"0", 0, false},           {"2", 2, true},           {"12abc", 7, true},
      {"abc", 7, true},          {"", 7, true},            {"1.5", 7, true},
      {"2147483647", 2147483647, true},                    {"2147483648", 7, true},
      {"-2147483649", 7, true},  {"99999999999999999999", 7, true},
  };
  testing_support::ScratchDir dir;
  const std::string path = dir.file("Corrindel.ini");
  for (const Case& c : cases) {
    put(path, std::string("[S]\nk=") + c.value + "\n");
    EXPECT_EQ(IniFile(path).ReadInteger("S", "k", 7), c.integer) << c.value;
    EXPECT_EQ(IniFile(path).ReadBool("S", "k", true), c.boolean) << c.value;
  }
  put(path, "[S]\nk=0\n");
  EXPECT_FALSE(IniFile(path).ReadBool("S", "k", true));
  // A missing file gives each default, false and -9.
  EXPECT_FALSE(IniFile(dir.file("missing.ini")).ReadBool("S", "k", false));
  EXPECT_EQ(IniFile(dir.file("missing.ini")).ReadInteger("S", "k", -9), -9);
}

TEST(IniFileTest, WritesOneKeyAndKeepsEveryOtherByte) {
  struct Case {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* after;
  };
  // An empty before means no file at all, since the loop removes it and skips put. A replaced line
  // is rewritten whole in the caller's spelling, and a blank line stays behind an added key.
  const Case cases[] = {
      {"new file", "", "S", "k", "[S]\nk=v\n"},
      {"replace keeps neighbours", "; note\n[S]\na=1\nK = old\nb=2\n", "s", "k", "; note\n[S]\na=1\nk=v\nb=2\n"},
      {"add behind the last key", "[S]\na=1\n\n[T]\nb=2\n", "S", "k", "[S]\na=1\nk=v\n\n[T]\nb=2\n"},
      {"add to an empty section", "[S]\n[T]\n", "S", "k", "[S]\nk=v\n[T]\n"},
      {"add a section", "[T]\nb=2\n", "S", "k", "[T]\nb=2\n[S]\nk=v\n"},
      {"no final line break, key", "[S]\na=1", "S", "k", "[S]\na=1\nk=v\n"},
      {"no final line break, section", "[T]\na=1", "S", "k", "[T]\na=1\n[S]\nk=v\n"},
      {"replace without final break", "[S]\nk=1", "S", "k", "[S]\nk=v"},
      {"CRLF kept", "[S]\r\nk=1\r\na=2\r\n", "S", "k", "[S]\r\nk=v\r\na=2\r\n"},
      {"CRLF for new lines", "[S]\r\na=1\r\n", "S", "k", "[S]\r\na=1\r\nk=v\r\n"},
      {"first duplicate replaced", "[S]\nk=1\nk=2\n", "S", "k", "[S]\nk=v\nk=2\n"},
      {"key before any section untouched", "k=1\n", "S", "k", "k=1\n[S]\nk=v\n"},
  };
  testing_support::ScratchDir dir;
  const std::string path = dir.file("Corrindel.cfg");
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    if (*c.before) put(path, c.before);
    IniFile(path).WriteString(c.section, c.key, "v");
    EXPECT_EQ(contents(path), c.after) << c.what;
  }
}

TEST(IniFileTest, WritesReadBackThroughEveryType) {
  testing_support::ScratchDir dir;
  IniFile file(dir.file("Corrindel.ini"));
  // The first write creates the file with its section; later keys go behind the last key, and a
  // new section goes at the end.
  file.WriteBool("HXSettings", "Hints", false);
  file.WriteBool("HXSettings", "ToolBar", true);
  file.WriteInteger("HXSettings", "Client Index", -12);
  file.WriteString("MRUList", "MRU1", "/home/jane/Acme & Sons.hxf");
  EXPECT_EQ(contents(file.FileName()),
            "[HXSettings]\nHints=0\nToolBar=1\nClient Index=-12\n[MRUList]\nMRU1=/home/jane/Acme & Sons.hxf\n");
  // Section and key in other case still find the value.
  EXPECT_FALSE(file.ReadBool("hxsettings", "hints", true));
  EXPECT_EQ(file.ReadInteger("HXSettings", "Client Index", 0), -12);
}

TEST(IniFileTest, RefusesWhatNoProfileLineCanHold) {
  testing_support::ScratchDir dir;
  IniFile file(dir.file("Corrindel.ini"));
  file.WriteString("S", "k", "kept");
  // Each pair breaks one rule: "=" in the key, "]" in the section, an empty section, a key that
  // trims to empty, a line break in key or section.
  const std::pair<const char*, const char*> names[] = {{"S", "a=b"}, {"S]", "k"}, {"", "k"}, {"S", " "},
                                                       {"S", "a\nb"}, {"S\r", "k"}};
  for (const auto& [section, key] : names) EXPECT_THROW(file.WriteString(section, key, "x"), ini::IniFileError) << key;
  // A line break in a value would add a key of the caller's choosing.
  EXPECT_THROW(file.WriteString("S", "k", "x\n[Drive]\nPath=/tmp"), ini::IniFileError);
  // No refused write touched the file.
  EXPECT_EQ(contents(file.FileName()), "[S]\nk=kept\n");
}

TEST(IniFileTest, AFailedWriteLeavesTheFileAndSaysSo) {
  testing_support::ScratchDir dir;
  // A missing folder makes the open fail, and a folder given as the path makes the read-write open
  // fail.
  EXPECT_THROW(IniFile(dir.path() / "none" / "x.ini").WriteString("S", "k", "v"), ini::IniFileError);
  EXPECT_THROW(IniFile(dir.path()).WriteString("S", "k", "v"), ini::IniFileError);
  if (::geteuid() == 0) return;  // root writes into read-only folders
  const auto folder = dir.path() / "ro";
  std::filesystem::create_directory(folder);
  IniFile file(folder / "Corrindel.cfg");
  // The file exists before the folder turns read-only, so opening and locking it still work and
  // the failure comes from replacing the contents.
  file.WriteString("S", "k", "old");
  ::chmod(folder.c_str(), 0555);
  EXPECT_THROW(file.WriteString("S", "k", "new"), ini::IniFileError);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(file.ReadString("S", "k", ""), "old");
}

}  // namespace
