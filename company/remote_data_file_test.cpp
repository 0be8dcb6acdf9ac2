/*
 * Checks the remote data reader and writer against text in memory and files in a scratch folder. A
 * sample file is read into a recording sink and then written back byte for byte. Numbers must come
 * back in their shortest form, and the settings sections are read like a profile file. Each kind
 * of bad input must give its message and line, with the records before the bad line already
 * delivered. The writer must refuse values and targets it cannot write and leave the old file as
 * it was.
 */
#include "company/remote_data_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <sstream>

#include "company/helpers.h"
#include "platform/os/codepage.h"
#include "platform/os/replacing_file.h"
#include "tests/scratch_dir.h"

namespace company {
namespace {

// What the reader handed over, one text line per record with its values joined by "|".
struct Recorder : RemoteDataSink {
  // Counts its calls, so a test can check it comes exactly once, or never when the file is refused
  // before its first byte.
  void Heading(const RemoteHeading& h) override {
    heading = h;
    ++headings;
  }
  // Each value becomes text: strings as they are, bools as "yes" or "no", and numbers through
  // std::to_string. A double shows six decimals, so 85.5 becomes "85.500000", and an empty date
  // arrives as "" and leaves two bars side by side.
  void Record(RemoteSection section, const RemoteRecord& record) override {
    std::string line;
    for (const RemoteValue& v : record) {
      if (!line.empty()) line += '|';
      std::visit([&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::string>) line += x;
        else if constexpr (std::is_same_v<X, bool>) line += x ? "yes" : "no";
        else line += std::to_string(x);
      }, v);
    }
    // Indexed by the section's enum value, Clients 0 through Slips 4, matching the five-element
    // arrays below.
    records[static_cast<int>(section)].push_back(line);
    // The values themselves, kept so the round-trip test can hand them back to the writer
    // unchanged.
    writable[static_cast<int>(section)].push_back(record);
  }
  RemoteHeading heading;
  int headings = 0;
  std::vector<std::string> records[5];
  std::vector<RemoteRecord> writable[5];
};

// Sets all eight terminology keys to words other than the defaults, so each read word can be told
// from its default. The bytes above 0x7F in the company name check that Windows-1252 text passes
// through as it is.
const std::string kHead =
    "[Terminology]\r\nClient=Matter\r\nActivity=Task\r\nProject=Case\r\nTimekeeper=Lawyer\r\n"
    "Clients=Matters\r\nActivities=Tasks\r\nProjects=Cases\r\nTimekeepers=Lawyers\r\n"
    "[Company Settings]\r\nCompanyName=M\xfcller & S\xf6hne\r\n";

// A client line with every field filled to its width: 400 characters or more.
std::string fullClient() {
  // A run of n copies of c.
  const auto f = [](char c, int n) { return std::string(static_cast<std::size_t>(n), c); };
  // Has 24 fields (23 TABs), the count a [Clients] record must have. The numbers are already in
  // the form the writer produces ("85.5", "0"), so the round trip can compare bytes. The byte
  // after the r's checks that a high byte is not taken for a control character.
  std::string line = "C-" + f('1', 38) + "\t" + "M\xfcller & S\xf6hne " + f('n', 45) + "\t" + f('a', 60) + "\t" +
                     f('b', 60) + "\t" + f('c', 17) + "\tNY\t" + f('9', 10) + "\t" + f('d', 40) + "\t" + f('e', 40) +
                     "\t" + f('m', 60) + "\tY\tO\t85.5\t0\t1234.25\t0.05\t99999.99\t" + f('r', 24) + "\x80\t" +
                     f('s', 25) + "\t" + f('t', 25) + "\t" + f('u', 25) + "\t" + f('v', 25) + "\t3\t2";
  return line;
}

// The [Activities] header is followed at once by the next header, so an empty section is covered.
// The second slip's eight-blank date reads as an empty date, and its empty last field ends the
// line on a TAB.
std::string sampleFile() {
  return kHead + "[Clients]\r\n" + fullClient() +
         "\r\nB2\tBerg\t\t\t\t\t\t\t\t\tN\tC\t0\t0\t0\t0\t0\t\t\t\t\t\t1\t1\r\n"
         "[Activities]\r\n"
         "[Timekeepers]\r\n"
         "Ann Lee\tAL\tO\t150\t0\t0\t0\t0\tStandard\t\t\t\t\r\n"
         "[Projects]\r\n"
         "P1\tAudit 2026\tB2\tN\r\n"
         "[Slips]\r\n"
         "B2\tRES\t1\t20260315\t1.75\t100\t175\tAL\t2\tP1\tY\t0\tN\tFirst call \x80 12\r\n"
         "B2\tEXP\t4\t        \t0\t0\t12.5\tAL\t0\t\tN\t12.5\tN\t\r\n";
}

TEST(RemoteDataFile, ReadsEveryRecordWholeAndWritesTheSameBytes) {
  Recorder read;
  const std::string file = sampleFile();
  ASSERT_GE(fullClient().size(), 400u);
  // The bytes come from the string; "x.tim" only names the file in a message.
  const RemoteFileResult result = ReadRemoteData(file, "x.tim", read);
  ASSERT_TRUE(result.ok()) << result.message << ": " << result.detail;

  EXPECT_EQ(read.headings, 1);
  EXPECT_EQ(read.heading.Terms.TermClients, "Matters");
  EXPECT_EQ(read.heading.Terms.TermTimekeeper, "Lawyer");
  EXPECT_EQ(read.heading.CompanyName, "M\xfcller & S\xf6hne");
  ASSERT_EQ(read.records[0].size(), 2u);
  std::string whole = fullClient();
  std::replace(whole.begin(), whole.end(), '\t', '|');
  // Every field came through whole: the same text with the numbers as read.
  EXPECT_EQ(read.records[0][0].substr(0, whole.find("|Y|")), whole.substr(0, whole.find("|Y|")));
  // After the yes/no field the numbers appear in to_string form, so this compares values read, not
  // the original text.
  EXPECT_NE(read.records[0][0].find("|yes|O|85.500000|0.000000|1234.250000|0.050000|99999.990000|"), std::string::npos);
  // The high byte at the end of the eighteenth field came through.
  EXPECT_NE(read.records[0][0].find("r\x80|"), std::string::npos);
  EXPECT_TRUE(read.records[1].empty());
  // The four empty trailing fields of the timekeeper line still arrive as four empty strings.
  EXPECT_EQ(read.records[2], std::vector<std::string>{"Ann Lee|AL|O|150.000000|0.000000|0.000000|0.000000|0.000000|Standard||||"});
  EXPECT_EQ(read.records[3], std::vector<std::string>{"P1|Audit 2026|B2|N"});
  // The blank date reads as "", leaving the fourth field empty between two bars.
  EXPECT_EQ(read.records[4][1], "B2|EXP|4||0.000000|0.000000|12.500000|AL|0||N|12.500000|N|");

  // Lines ended by LF alone read the same.
  std::string unixFile = file;
  // Erasing the CR of each CR LF pair leaves LF line ends.
  for (std::size_t at; (at = unixFile.find("\r\n")) != std::string::npos;) unixFile.erase(at, 1);
  Recorder unixRead;
  ASSERT_TRUE(ReadRemoteData(unixFile, "x.tim", unixRead).ok());
  for (int s = 0; s < 5; ++s) EXPECT_EQ(unixRead.records[s], read.records[s]);

  // Written back, it is the same file, in a locale whose decimal separator is a comma too.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  RemoteDataWriter writer;
  writer.Heading(read.heading);
  for (RemoteSection s : kRemoteSections) {
    writer.Section(s);
    for (const RemoteRecord& r : read.writable[static_cast<int>(s)]) writer.Record(r);
  }
  EXPECT_EQ(writer.Commit(), "");
  // Restored before comparing, so the following tests run in the C locale.
  std::setlocale(LC_ALL, "C");
  // Byte equality shows that the blank date, the statuses, "85.5" and "0" were written as they
  // were read, with no comma in any number.
  EXPECT_EQ(writer.Text(), file) << (german ? "de_DE" : "C locale");
  const std::string clientLine = file.substr(file.find("B2\tBerg"), file.find("\r\n[Activities]") - file.find("B2\tBerg"));
  // The line with nine empty text fields in a row keeps all 23 TABs, so empty fields are never
  // dropped.
  EXPECT_EQ(std::count(clientLine.begin(), clientLine.end(), '\t'), 23);
}

TEST(RemoteDataFile, NumbersInTheirShortestForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{85.5, "85.5"}, {0, "0"}, {-0.0, "0"}, {12.5, "12.5"}, {85, "85"}, {0.1 + 0.2, "0.3"},
               {-3.25, "-3.25"}, {1e20, "100000000000000000000"}, {0.000001, "0.000001"},
               {123456789.123456789, "123456789.123457"}, {9.9999999999999999, "10"}};
  for (const Case& c : cases) {
    RemoteDataWriter writer;
    // Every section must be begun in order even when it stays empty; only [Timekeepers] gets a
    // record here.
    writer.Heading({DefaultRemoteTerms(), ""});
    writer.Section(RemoteSection::Clients);
    writer.Section(RemoteSection::Activities);
    writer.Section(RemoteSection::Timekeepers);
    // The 13 values of a timekeeper record, with the tested number in column 3 right after the
    // status "O".
    writer.Record({std::string("N"), std::string("1"), std::string("O"), c.value, 0.0, 0.0, 0.0, 0.0,
                   std::string(), std::string(), std::string(), std::string(), std::string()});
    writer.Section(RemoteSection::Projects);
    writer.Section(RemoteSection::Slips);
    ASSERT_EQ(writer.Commit(), "");
    // The neighbouring fields are part of the search, so the expected text must be the whole
    // field.
    EXPECT_NE(writer.Text().find("N\t1\tO\t" + std::string(c.text) + "\t0\t"), std::string::npos) << c.text;

    Recorder read;
    ASSERT_TRUE(ReadRemoteData(writer.Text(), "x", read).ok()) << c.text;
    // Read back, the written text gives the value its expected text parses to.
    EXPECT_DOUBLE_EQ(std::get<double>(read.writable[2][0][3]), std::stod(c.text)) << c.text;
  }
}

TEST(RemoteDataFile, TerminologyAsAProfileFileReadsIt) {
  struct Case {
    std::string lines;
    const char* client;
    const char* clients;
    const char* company;
  } cases[] = {
      {"[Terminology]\r\nClient=Patient\r\n", "Patient", "Clients", ""},  // a missing key: its own word
      {"", "Client", "Clients", ""},
      {"[terminology]\r\n clients = Patients \r\nCLIENT=A\r\nclient=B\r\n", "A", "Patients", ""},
      {"[Terminology]\r\nClients=" + std::string(30, 'x') + "\r\n[Company Settings]\r\nCompanyName=Acme\r\n",
       "Client", "xxxxxxxxxxxxxxxxxxxx", "Acme"},
      {"[Company Settings]\r\nClient=Not here\r\n; a note\r\nCompanyName=\r\n", "Client", "Clients", ""},
  };
  for (const Case& c : cases) {
    Recorder read;
    // The five empty record sections complete each file, so only the settings differ from case to
    // case.
    const std::string file = c.lines + "[Clients]\r\n[Activities]\r\n[Timekeepers]\r\n[Projects]\r\n[Slips]\r\n";
    ASSERT_TRUE(ReadRemoteData(file, "x", read).ok()) << c.lines;
    EXPECT_EQ(read.heading.Terms.TermClient, c.client) << c.lines;
    EXPECT_EQ(read.heading.Terms.TermClients, c.clients) << c.lines;
    EXPECT_EQ(read.heading.Terms.TermProjects, "Projects") << c.lines;
    EXPECT_EQ(read.heading.CompanyName, c.company) << c.lines;
  }
}

TEST(RemoteDataFile, BadInputGivesTheMessageAndTheLine) {
  const std::string sections = "[Activities]\r\n[Timekeepers]\r\n[Projects]\r\n[Slips]\r\n";
  const std::string project = "[Clients]\r\n[Activities]\r\n[Timekeepers]\r\n[Projects]\r\n";
  // A valid 24-field client. The cases below cut it at its first "\t0\t" or at "\t1\t1" to put a
  // bad value in one field.
  const std::string client = "B2\tBerg\t\t\t\t\t\t\t\t\tN\tO\t0\t0\t0\t0\t0\t\t\t\t\t\t1\t1\r\n";
  struct Case {
    std::string file;
    const char* detail;
    std::size_t clientsRead;
  } cases[] = {
      {"", "the section [Clients] is missing", 0},
      {kHead, "the section [Clients] is missing", 0},
      {kHead + "[Clients]\r\n" + client + "\r\n" + sections, "line 14: a record of [Clients] has 24 fields; this line has 1", 1},
      {kHead + "[Clients]\r\n" + client.substr(0, client.find("\t0\t")) + "\t8x5" + client.substr(client.find("\t0\t") + 2) + sections,
       "line 13: B_RATE1 \"8x5\" is not a number", 0},
      {kHead + "[Clients]\r\n" + client.substr(0, client.find("\t1\t1")) + "\t1.5\t1\r\n" + sections,
       "B_RATEDEF \"1.5\" is not a whole number", 0},
      {kHead + "[Clients]\r\n" + client + "B3\t" + std::string(1 << 20, 'x') + "\r\n" + sections,
       "line 14: the line is longer than 65536 characters", 1},
      {"[Terminology]\r\nClient=Cus\ttomer\r\n" + project + "[Slips]\r\n", "line 2: the word Client \"Cus\ttomer\" holds a TAB.", 0},
      {kHead + "[Clients]\r\n[Activities]\r\n[Projects]\r\n[Slips]\r\n", "line 14: the section [Projects] comes before [Timekeepers].", 0},
      {project, "the section [Slips] is missing", 0},
      {project + "[Slips] \r\n", "line 5: a record of [Projects] has 4 fields; this line has 1", 0},
      {kHead + "[Clients]\r\n" + client + sections + "[Clients]\r\n", "line 18: the section [Clients] comes twice", 1},
      {std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + "\r\n", "line 1: the line holds control characters", 0},
      {kHead + "[Clients]\r\n" + std::string("B\0", 2) + client.substr(1) + sections, "line 13: the line holds control characters", 0},
      {kHead + "[Clients]\r\n" + client.substr(0, client.find("\tO\t")) + "\tX" + client.substr(client.find("\tO\t") + 2) + sections,
       "REMOTESTAT \"X\" is not a status (O, N or C)", 0},
      {project + "[Slips]\r\nB2\tRES\t1\t20260230\t1\t1\t1\tAL\t2\t\tY\t0\tN\t\r\n", "SL_DATEBEG \"20260230\" is not a date", 0},
      {project + "[Slips]\r\nB2\tRES\t1\t20260228\tinf\t1\t1\tAL\t2\t\tY\t0\tN\t\r\n", "SL_HOURS \"inf\" is not a number", 0},
      {project + "[Slips]\r\nB2\tRES\t1\t20260228\t1e5\t1\t1\tAL\t2\t\tY\t0\tN\t\r\n", "SL_HOURS \"1e5\" is not a number", 0},
      {project + "[Slips]\r\nB2\tRES\t1\t20260228\t1\t1\t1\tAL\t2\t\tY\t0\tN\tnote\twith a tab\r\n", "has 14 fields; this line has 15", 0},
  };
  // The same from a file, which is read piece by piece: lines across the pieces' bounds.
  testing_support::ScratchDir dir;
  const std::filesystem::path path = dir.path() / "Field.tim";
  // Each case is also written to a file and read through ReadRemoteDataFile, which reads in
  // pieces. A line crossing a piece's bound, such as the long one, must give the same result as
  // the read from memory.
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.file;
    Recorder read, readFromFile;
    for (const auto& [result, recorder] :
         {std::pair{ReadRemoteData(c.file, "/home/ann/Field.tim", read), &read},
          std::pair{ReadRemoteDataFile(path, readFromFile), &readFromFile}}) {
      // Both reads must give the same message prefix and detail and deliver the same number of
      // clients before the bad line.
      EXPECT_TRUE(result.message.starts_with("Unable to load Remote Data from ")) << c.detail;
      EXPECT_NE(result.detail.find(c.detail), std::string::npos) << result.detail;
      EXPECT_EQ(recorder->records[0].size(), c.clientsRead) << c.detail;  // what came before the bad line
    }
  }
}

TEST(RemoteDataFile, ValuesTheReaderWouldRefuseAreNotWritten) {
  testing_support::ScratchDir dir;
  const auto path = dir.path() / "Field.tim";
  // The target holds "previous", so each refused write can be shown to leave it unchanged.
  ASSERT_EQ(os::replaceFileContents(path, "previous"), 0);
  // A 14-value slip. Its last text holds a TAB, a CR LF and trailing blanks, which the writer must
  // blank out or drop rather than refuse.
  const auto slip = [](const RemoteValue& date, const RemoteValue& hours, const RemoteValue& status) {
    return RemoteRecord{std::string("B2"), std::string("RES"), 1, date, hours, 0.0, 0.0, std::string("AL"),
                        2, std::string(), std::string("Y"), 0.0, status, std::string("a\tb\r\nc  ")};
  };
  struct Case {
    RemoteRecord record;
    const char* why;
  } cases[] = {
      {slip(std::string("20261301"), 1.0, std::string("N")), "SL_DATEBEG \"20261301\" is not a date"},
      {slip(std::string(""), std::nan(""), std::string("N")), "SL_HOURS"},
      {slip(std::string(""), 1.0, std::string("")), "REMOTESTAT \"\" is not a status"},
      {slip(std::string(""), std::string("1"), std::string("N")), "SL_HOURS \"\" is not a number"},
      {RemoteRecord{std::string("B2")}, "a record of the wrong size"},
  };
  // Commit names the field and value the reader would refuse, and the file still holds "previous".
  for (const Case& c : cases) {
    RemoteDataWriter writer(path);
    writer.Heading({DefaultRemoteTerms(), "Acme"});
    for (RemoteSection s : kRemoteSections) writer.Section(s);
    writer.Record(c.record);
    EXPECT_NE(writer.Commit().find(c.why), std::string::npos) << c.why;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous") << c.why;
  }
  // Only Field.tim is left, so no failed write leaves its temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left

  RemoteDataWriter outOfOrder(path);
  outOfOrder.Heading({DefaultRemoteTerms(), "Acme"});
  // Skipping [Clients] puts [Activities] out of order.
  outOfOrder.Section(RemoteSection::Activities);
  EXPECT_NE(outOfOrder.Commit().find("[Activities] is out of order"), std::string::npos);

  // Text that would break the line is written with blanks.
  RemoteDataWriter writer(path);
  writer.Heading({DefaultRemoteTerms(), "Acme\r\nLtd"});
  for (RemoteSection s : kRemoteSections) writer.Section(s);
  writer.Record(slip(std::string("20260228"), 1.0, std::string("N")));
  ASSERT_EQ(writer.Commit(), "");
  std::ifstream in(path, std::ios::binary);
  const std::string written(std::istreambuf_iterator<char>(in), {});
  // CR LF in the company name becomes two blanks.
  EXPECT_NE(written.find("CompanyName=Acme  Ltd\r\n"), std::string::npos);
  // "a\tb\r\nc  " becomes "a b  c": the TAB becomes one blank, CR LF becomes two, and the trailing
  // blanks are dropped.
  EXPECT_NE(written.find("\tN\ta b  c\r\n"), std::string::npos) << written;
}

TEST(RemoteDataFile, AFileThatCannotBeReadNamesWhy) {
  testing_support::ScratchDir dir;
  Recorder read;
  const RemoteFileResult result = ReadRemoteDataFile(dir.path() / "none.tim", read);
  // The file name in the message is converted from UTF-8 to Windows-1252, as RemoteFileResult says
  // of its message.
  EXPECT_EQ(result.message, "Unable to load Remote Data from " + os::utf8To1252((dir.path() / "none.tim").string()));
  EXPECT_EQ(result.detail, "the file does not exist.");
  std::filesystem::create_directory(dir.path() / "x.tim");
  EXPECT_EQ(ReadRemoteDataFile(dir.path() / "x.tim", read).detail, "it is the name of a folder, not of a file.");
  // Larger than a remote data file may be (a sparse file): refused before a byte is read.
  const auto large = dir.path() / "large.tim";
  std::ofstream(large, std::ios::binary) << sampleFile();
  // Extends the file to one byte over the limit without writing the extra bytes.
  std::filesystem::resize_file(large, kLargestRemoteDataFile + 1);
  EXPECT_EQ(ReadRemoteDataFile(large, read).detail,
            "the file holds " + IntText(static_cast<std::int64_t>(kLargestRemoteDataFile) + 1) + " bytes, more than the " +
                IntText(static_cast<std::int64_t>(kLargestRemoteDataFile)) + " a remote data file may hold.");
  // None of the three refused files delivered a heading.
  EXPECT_EQ(read.headings, 0);
}

// A target the writer must not replace is named as it is, and stays as it was.
TEST(RemoteDataFile, AFolderOrAReadOnlyFileIsNotReplaced) {
  testing_support::ScratchDir dir;
  const std::filesystem::path folder = dir.path() / "x.tim", readOnly = dir.path() / "kept.tim";
  std::filesystem::create_directory(folder);
  std::ofstream(readOnly, std::ios::binary) << "old";
  // With write permission removed, the writer must report the file as read-only.
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  const struct {
    std::filesystem::path target;
    std::string why;
  } cases[] = {{folder, "it is the name of a folder, not of a file"}, {readOnly, "the file is read-only"}};
  for (const auto& c : cases) {
    RemoteDataWriter writer(c.target);
    writer.Heading({DefaultRemoteTerms(), "Acme"});
    for (RemoteSection s : kRemoteSections) writer.Section(s);
    // Commit returns exactly the reason, with nothing added.
    EXPECT_EQ(writer.Commit(), c.why);
  }
  // The folder stays empty and the read-only file keeps "old".
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::ifstream in(readOnly, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

}  // namespace
}  // namespace company
