// Opens a damaged table (DBF, DBT and MDX bytes) through the table component as the
// programs open theirs, then walks it both ways, edits a record with its memo, appends one
// and deletes one. Input: the DBF and DBT lengths (two bytes each, little-endian), the DBF
// bytes, the DBT bytes, and the rest as the MDX.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "engine/dataset/qn_file_data_set.h"
#include "engine/dataset/utilities.h"
#include "engine/storage/work_area.h"
#include "fuzz/fuzz_files.h"

namespace {

const std::string kBase = fuzz::scratchName("fuzz_table_open");

void openTable(qn::TQnDbf& dbf, bool create = false) {
  dbf.SetDbfFileName(kBase + ".dbf");
  dbf.CreateIfNotFound = create;
  dbf.ShowProgress = false;
  dbf.TableLanguage = qn::TQnTableLanguage::tlAnsi;
  dbf.IndexList = {"NAME,F,F,NAME", "", "UNAME,T,F,UPPER(NAME)", "", "BIG,F,F,STR(AMOUNT,10,2)", "AMOUNT > 50"};
  dbf.Open();
}

void writeMemo(qn::TQnDbf& dbf, const std::string& text) {
  dbf.CreateBlobStream(dbf.FieldByName("NOTES"), data::BlobStreamMode::Write)->Write(text.data(), text.size());
}

std::string readMemo(qn::TQnDbf& dbf) {
  std::string text(4096, '\0');
  text.resize(dbf.CreateBlobStream(dbf.FieldByName("NOTES"), data::BlobStreamMode::Read)->Read(text.data(), text.size()));
  return text;
}

// The seed: a table of 100 records with memos and its index, as the component builds them.
void makeSeed() {
  if (!std::getenv("CORRINDEL_FUZZ_SEED")) return;
  {
    qn::TQnDbf dbf("TblSeed");
    dbf.DbfFields = {"NAME,C,20,0", "AMOUNT,N,10,2", "NOTES,M,10,0"};
    openTable(dbf, true);
    for (int i = 0; i < 100; ++i) {
      dbf.Append();
      dbf.FieldByName("NAME").SetAsString((i % 2 ? "a" : "B") + std::to_string(i * 37 % 200));
      dbf.FieldByName("AMOUNT").SetAsString(std::to_string(i % 90));
      writeMemo(dbf, std::string(static_cast<std::size_t>(i * 13 % 400), static_cast<char>('a' + i % 26)));
      dbf.Post();
    }
  }
  const fuzz::Bytes dbf = fuzz::contents(kBase + ".dbf"), dbt = fuzz::contents(kBase + ".DBT"),
                    mdx = fuzz::contents(kBase + ".MDX");
  fuzz::Bytes seed = {static_cast<char>(dbf.size() & 0xFF), static_cast<char>(dbf.size() >> 8),
                      static_cast<char>(dbt.size() & 0xFF), static_cast<char>(dbt.size() >> 8)};
  for (const fuzz::Bytes* part : {&dbf, &dbt, &mdx}) seed.insert(seed.end(), part->begin(), part->end());
  fuzz::offerSeed(seed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::startEngine();
  static const bool quiet = [] {
    qn::StatusCallbacks silent;
    silent.warning = [](const std::string&) {};
    qn::SetStatusCallbacks(silent);
    makeSeed();
    return true;
  }();
  (void)quiet;
  if (size < 4) return 0;
  const std::size_t dbfSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 4);
  const std::size_t dbtSize = std::min<std::size_t>(data[2] | data[3] << 8, size - 4 - dbfSize);
  const char* bytes = reinterpret_cast<const char*>(data) + 4;
  fuzz::writeFile(kBase + ".dbf", bytes, dbfSize);
  fuzz::writeFile(kBase + ".DBT", bytes + dbfSize, dbtSize);
  fuzz::writeFile(kBase + ".MDX", bytes + dbfSize + dbtSize, size - 4 - dbfSize - dbtSize);
  try {
    qn::TQnDbf dbf("TblFuzz");
    openTable(dbf);
    int steps = 0;
    for (dbf.First(); !dbf.Eof() && steps < 300; dbf.Next(), ++steps) (void)dbf.FieldByName("NAME").AsString();
    for (dbf.Last(); !dbf.Bof() && steps < 600; dbf.Prior(), ++steps) {
    }
    dbf.First();
    (void)readMemo(dbf);
    dbf.Edit();
    dbf.FieldByName("NAME").SetAsString("edited");
    writeMemo(dbf, "an edited memo");
    dbf.Post();
    dbf.Append();
    dbf.FieldByName("NAME").SetAsString("appended");
    writeMemo(dbf, std::string(600, 'x'));
    dbf.Post();
    dbf.Delete();
  } catch (const std::exception&) {
    // A damaged table is refused with an error; that is all this target asks.
  }
  qn::CloseAll();
  return 0;
}
