#include "engine/index/index_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>

#include "engine/index/expr_compiler.h"
#include "engine/index/expr_eval.h"
#include "engine/index/index_area.h"
#include "engine/index/index_error.h"
#include "engine/index/index_sort.h"
#include "engine/index/mdx_index.h"
#include "engine/storage/dbf.h"
#include "engine/storage/file_names.h"
#include "engine/storage/navigation.h"
#include "engine/storage/record_commands.h"
#include "engine/storage/runtime.h"
#include "engine/storage/text.h"
#include "platform/os/paths.h"

namespace qn {

using namespace mdx;

namespace {

constexpr std::size_t kReadBlockBytes = 32756;
const std::string kAddTag = " [AddIndexTag()]";

std::function<void()> ProgressRoutine;
int ProgressSteps = 0;

// Calls the progress routine the steps times for each of `tags` tag builds, spread over the
// `perTag` units of work of each.
class Progress {
 public:
  Progress(std::int64_t perTag, std::int64_t tags)
      : calls_(ProgressRoutine ? ProgressSteps * tags : 0),
        every_(ProgressSteps > 0 ? std::max<std::int64_t>(2, 2 * (perTag / ProgressSteps)) : 0) {}
  ~Progress() {
    while (called_ < calls_) call();
  }
  void tick() {
    if (every_ > 0 && ++done_ % every_ == 0 && called_ < calls_) call();
  }

 private:
  void call() {
    ++called_;
    ProgressRoutine();
  }
  std::int64_t calls_;
  std::int64_t every_;
  std::int64_t done_ = 0;
  std::int64_t called_ = 0;
};

// Field reads of the build see the raw record that the build loads, not the typed one.
class RawFieldReads {
 public:
  RawFieldReads() { ExprFieldSource = FieldSource::Raw; }
  ~RawFieldReads() { ExprFieldSource = FieldSource::Typed; }
  RawFieldReads(const RawFieldReads&) = delete;
  RawFieldReads& operator=(const RawFieldReads&) = delete;
};

// Reads every record of the table in large blocks and hands each (as the current raw
// record, numbered) to `visit`.
template <typename F>
void eachRecord(TWorkArea& area, F visit) {
  const std::size_t perBlock = std::max<std::size_t>(1, kReadBlockBytes / area.recordLength);
  std::vector<std::uint8_t> block(perBlock * area.recordLength);
  for (std::int32_t first = 1; first <= area.recordCount; first += static_cast<std::int32_t>(perBlock)) {
    const std::size_t count = std::min<std::size_t>(perBlock, static_cast<std::size_t>(area.recordCount - first + 1));
    const std::size_t bytes = count * area.recordLength;
    std::size_t got = 0;
    const std::uint64_t offset = area.recordOffset(first);
    const int rc = area.file.readAt(offset, std::span<std::uint8_t>(block.data(), bytes), got);
    if (rc != 0 || got != bytes)
      IndexError(static_cast<std::uint16_t>(rc != 0 ? rc : 30), "Error reading " + area.fileName + " [MakeIndex]");
    TranslateRecord(false, area.oem, area.readFilter, bytes, area.recordLength, block.data());
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(area.raw, block.data() + i * area.recordLength, area.recordLength);
      area.recNo = first + static_cast<std::int32_t>(i);
      visit(area.recNo);
    }
  }
}

// One tag of a build: its key, the header it will have and the sort of its keys.
struct TagBuild {
  std::string name;
  std::string where;
  TagKey key;
  TagHeader tag;
  std::unique_ptr<KeySorter> sorter;
  std::uint32_t headerBlock = 0;  // a tag rebuilt in place keeps its header's block; 0: a new tag
};

// Checks a tag's definition and compiles its key; `needed` adds the disk space of the tag to
// that of the tags before it, all of which must fit (227).
TagBuild prepareTag(TWorkArea& area, MdxFile& file, const TTagDef& def, const std::vector<TagBuild>& before,
                    std::uint64_t& needed, const TagInfo* open) {
  TagBuild b;
  b.name = Upper(AllTrim(def.name)).substr(0, kMaxNameLength);
  const std::string& name = b.name;
  const std::string forExpr = RTrim(def.forExpr);
  if (!forExpr.empty()) {
    if (const int code = CheckCondition(forExpr); code != 0)
      IndexError(static_cast<std::uint16_t>(code), "Invalid FOR expression for " + name + kAddTag);
  }
  if (RTrim(def.keyExpr).size() > kMaxExprLength)
    IndexError(300, "Key expression of " + name + " longer than 220 characters" + kAddTag);
  const bool known = FindTagEntry(file.header, name) != 0 ||
                     std::any_of(before.begin(), before.end(), [&](const TagBuild& t) { return t.name == name; });
  const auto added = std::count_if(before.begin(), before.end(),
                                   [&](const TagBuild& t) { return FindTagEntry(file.header, t.name) == 0; });
  if (!known && file.header.tagsInUse + added >= kMaxTags)
    IndexError(220, "An index file holds at most 47 tags: cannot add " + name + kAddTag);
  b.key = TagKey::Compile(RTrim(def.keyExpr), forExpr, def.descending, 0, "Tag " + name + kAddTag);
  // A tag rebuilt in place keeps its header block and its stored key and item sizes: they
  // are not measured on the current record, which may be one half put together.
  if (open) b.key.setLength(open->header.layout.keyLength);
  if (b.key.length() < 1 || b.key.length() > kMaxKeyLength)
    IndexError(266, "Incorrect key length: Must be 1 to 100." + kAddTag);
  TagHeader& tag = b.tag;
  tag.layout = open ? open->header.layout : LayoutFor(b.key.type(), b.key.length());
  if (open) b.headerBlock = open->headerBlock;
  tag.descending = def.descending;
  tag.unique = def.unique;
  tag.keyExpr = RTrim(def.keyExpr);
  tag.hasFor = !forExpr.empty();
  tag.forExpr = forExpr;

  const std::uint64_t freeKB = os::diskFreeKB(file.path().parent_path());
  needed += IndexSpaceNeeded(tag.layout.keyLength, tag.layout.keysPerNode, area.recordCount);
  if (freeKB < needed / 1024)
    IndexError(227, "Available disk space: " + std::to_string(freeKB) + " KBytes;" + "needed: " +
                        std::to_string(needed / 1024) + " KBytes [MakeIndex]");
  b.where = file.path().string() + " [tag: " + name + "]";
  // The length was measured on the current record: one the machine cuts short measures wrong.
  if (!open) b.key.refuseNulFields([&] { return b.where; });
  return b;
}

// Writes a tag's tree from its sorted keys at the end of `file` and enters the tag, or
// for a tag rebuilt in place points its header at the new tree.
void writeTag(MdxFile& file, TagBuild& b, Progress& progress) {
  TagHeader& tag = b.tag;
  {
    TreeWriter writer(file, tag.layout, b.where);
    std::string previous;
    bool first = true;
    b.sorter->drain([&](std::string_view k, std::uint32_t record) {
      progress.tick();
      // A unique tag keeps the lowest record of each key.
      if (tag.unique && !first && b.key.compare(k, previous) == 0) return;
      writer.add(k, record);
      if (tag.unique) previous.assign(k);
      first = false;
    });
    tag.root = writer.finish();
  }
  if (b.headerBlock != 0) return file.writeTagHeader(b.headerBlock, tag, b.where);
  Page page{};
  const auto bytes = EncodeTagHeader(tag);
  std::copy(bytes.begin(), bytes.end(), page.begin());
  const std::uint32_t headerBlock = file.appendPage(page, b.where);
  AddTagEntry(file.header, b.name, headerBlock, tag.layout.keyType);
  file.headerChanged = true;
}

// Builds the tags at the end of `file` and enters them in the tag table, reading the table
// once for all of them; with `inPlace` (the open tags, one per definition) each is rebuilt
// where it stands. A tag that cannot be made ends the
// list: the tags before it are still built, and its error is raised after them.
void buildTags(TWorkArea& area, MdxFile& file, const std::vector<TTagDef>& defs,
               const std::vector<const TagInfo*>& inPlace = {}) {
  RefreshRecCount();
  std::vector<TagBuild> builds;
  std::exception_ptr refused;
  std::uint64_t needed = 0;
  try {
    for (const TTagDef& def : defs) {
      if (def.name.empty()) break;
      builds.push_back(prepareTag(area, file, def, builds, needed, inPlace.empty() ? nullptr : inPlace[builds.size()]));
    }
  } catch (const EQuenError&) {
    refused = std::current_exception();
  }
  const std::uint16_t code = ErrorCode;
  const std::string detail = ErrorDetail;
  if (!builds.empty()) {
    for (TagBuild& b : builds)
      b.sorter = std::make_unique<KeySorter>(b.tag.layout, b.tag.descending, kSortMemory / builds.size());
    const auto tags = static_cast<std::int64_t>(builds.size());
    Progress progress(2 * std::int64_t{area.recordCount}, tags);
    {
      RawFieldReads raw;
      std::vector<std::function<std::string()>> where;
      for (const TagBuild& b : builds) where.emplace_back([&b] { return b.where; });
      std::string key;
      eachRecord(area, [&](std::int32_t n) {
        for (std::size_t t = 0; t < builds.size(); ++t) {
          progress.tick();
          TagBuild& b = builds[t];
          if (!b.key.matches()) continue;
          b.tag.forMatched = true;
          b.key.makeInto(key, where[t]);
          b.sorter->add(key, static_cast<std::uint32_t>(n));
        }
      });
    }
    for (TagBuild& b : builds) {
      writeTag(file, b, progress);
      b.sorter.reset();
    }
  }
  if (refused) {
    ErrorCode = code, LastError = code, ErrorDetail = detail;
    std::rethrow_exception(refused);
  }
}

// Ends a build's update: a failed tag leaves the tags built before it whole, so only a
// failed write (or a build that died) leaves the mark. After a failure the first error
// stays the one reported.
void endBuild(MdxFile& file, bool failed) {
  if (!failed) {
    file.writeHeader();
    return file.endUpdate(true);
  }
  const std::uint16_t code = ErrorCode;
  const std::string detail = ErrorDetail;
  try {
    file.endUpdate(true);
  } catch (const EQuenError&) {
  }
  ErrorCode = code, LastError = code, ErrorDetail = detail;
  file.close();
}

// Goes back to the record that was current before a build.
void restoreRecord(TWorkArea& area, std::int32_t record) {
  if (record >= 1 && record <= area.recordCount) {
    Dbf4RawGo(record);
  } else {
    ClearRecord();
    area.recNo = area.recordCount + 1;
  }
  AfterMove();
}

// Runs a build with the table held exclusively, then shares it again.
template <typename F>
bool exclusively(const std::string& routine, F body) {
  TWorkArea& area = *Area();
  const bool reopen = area.shared();
  if (reopen && ReopenDbf(true) != 0) {
    SetError(225, area.fileName + " " + routine);
    return false;
  }
  const std::int32_t record = area.recNo;
  bool ok = true;
  try {
    body();
  } catch (const EQuenError&) {
    ok = false;
  }
  const std::uint16_t code = ErrorCode;
  const std::string detail = ErrorDetail;
  restoreRecord(area, record);
  if (reopen) {
    const int rc = ReopenDbf(false);
    if (rc != 0 && code == 0) {
      SetError(static_cast<std::uint16_t>(rc), "Cannot_Reopen_Database_Sharable " + routine);
      return false;
    }
  }
  if (code != 0) ErrorCode = code, LastError = code, ErrorDetail = detail;
  return ok;
}

}  // namespace

std::uint64_t IndexSpaceNeeded(std::uint16_t keyLength, std::uint16_t keysPerNode, std::int64_t records) {
  const auto count = static_cast<std::uint64_t>(std::max<std::int64_t>(0, records));
  std::uint64_t needed = (keyLength + 4u) * count + 1024;
  for (std::uint64_t perLevel = count; perLevel > 0; perLevel /= std::max<std::uint16_t>(keysPerNode, 2))
    needed += perLevel * 1024;
  return needed;
}

bool MakeIndex(const std::vector<TTagDef>& tags, const std::string& name) {
  if (NoDatabaseInUse("MakeIndex")) return false;
  ErrorCode = 0;
  const std::string path = ResolveMdxName(name);
  CloseAllTags();
  return exclusively("MakeIndex(" + name + ")", [&] {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    MdxFile file;
    const std::string file_name = std::filesystem::exists(path) ? path : ForceExt(path, "MDX");
    if (const int rc = file.create(file_name, JustName(CurrentDbfName())); rc != 0)
      IndexError(static_cast<std::uint16_t>(rc), "Cannot create " + file_name + " MakeIndex(" + name + ")");
    try {
      buildTags(*Area(), file, tags);
    } catch (...) {
      const bool empty = file.header.tagsInUse == 0;
      endBuild(file, true);
      // A file without a tag (a key refused while reading the records) is no index, and
      // would be taken for one by whoever opens the table next.
      if (empty) std::filesystem::remove(file_name, ignored);
      throw;
    }
    endBuild(file, false);
    if (const int rc = file.close(); rc != 0)
      IndexError(static_cast<std::uint16_t>(rc), "Error closing index file:  " + file_name + " [MakeIndex]");
  });
}

bool MakeIndexAndOpen(const std::vector<TTagDef>& tags, const std::string& name) {
  if (!MakeIndex(tags, name)) return false;
  SetIndexTo(name);
  return ErrorCode == 0;
}

bool AddIndexTag(const TTagDef& tag, bool reopen) {
  if (NoDatabaseInUse("AddIndexTag")) return false;
  ErrorCode = 0;
  const std::string name = State() ? MdxName() : ResolveMdxName("");
  CloseAllTags();
  const bool ok = exclusively(CurrentDbfName() + kAddTag, [&] {
    MdxFile file;
    const bool exists = std::filesystem::exists(name);
    const int rc = exists ? file.open(name, false) : file.create(name, JustName(CurrentDbfName()));
    if (rc != 0) IndexError(static_cast<std::uint16_t>(rc), "Unable to open index: " + name + kAddTag);
    try {
      file.beginUpdate();
      buildTags(*Area(), file, {tag});
    } catch (...) {
      endBuild(file, true);
      throw;
    }
    endBuild(file, false);
    if (const int closed = file.close(); closed != 0)
      IndexError(static_cast<std::uint16_t>(closed), "Error closing index file:  " + name + kAddTag);
  });
  if (ok && reopen) SetIndexTo(name);
  return ok && ErrorCode == 0;
}

void Reindex() {
  if (NoDatabaseInUse("Reindex")) return;
  IndexState* state = State();
  if (!state) return SetError(221, "Index not open. (DBF=" + CurrentDbfName() + ") [Reindex]");
  std::vector<TTagDef> defs;
  for (const auto& tag : state->tags)
    defs.push_back({tag->name, tag->header.keyExpr, tag->header.forExpr, tag->header.descending, tag->header.unique});
  const std::string order = CurrentTagName();
  const std::string name = MdxName();
  if (MakeIndexAndOpen(defs, name)) SetOrderToTag(order);
}

namespace mdx {

void RebuildOpenTags(IndexState& state) {
  TWorkArea& area = *Area();
  std::vector<TTagDef> defs;
  std::vector<const TagInfo*> open;
  for (const auto& tag : state.tags) {
    defs.push_back({tag->name, tag->header.keyExpr, tag->header.forExpr, tag->header.descending, tag->header.unique});
    open.push_back(tag.get());
  }
  // The build reads every record through the record buffer: the caller's record, perhaps
  // about to be written, comes back as it was.
  const std::vector<std::uint8_t> record(area.raw, area.raw + area.recordLength);
  const std::int32_t recNo = area.recNo;
  struct Restore {
    TWorkArea& area;
    const std::vector<std::uint8_t>& record;
    std::int32_t recNo;
    ~Restore() {
      std::copy(record.begin(), record.end(), area.raw);
      area.recNo = recNo;
    }
  } restore{area, record, recNo};
  buildTags(area, state.file, defs, open);
  state.file.headerChanged = true;
  ReadTagHeaders(state);
}

}  // namespace mdx

void SetBuildProgress(std::function<void()> routine, int steps) {
  ProgressRoutine = std::move(routine);
  ProgressSteps = ProgressRoutine ? std::max(0, steps) : 0;
}

}  // namespace qn
