#pragma once
// Retrieving a remote data file that Fieldclock wrote back: its new and changed clients,
// activities and projects and its slips are staged in four memory tables, each with a
// "Merge" tick (SELECTED), reviewed by the user and merged into the open company.
//
// What a caller may rely on:
// - Only records marked "N" or "C" are staged, ticked; timekeepers never are. A slip merged
//   into the company before is staged unticked with the status "M" (kMergedBeforeStatus):
//   only a tick of its own, or a yes to MergedBeforeQuestion, merges it again. Staged fields
//   are as wide as the company's own, so nothing is cut on the way in.
// - A record the user may not create (a client, activity or project whose trimmed ID the
//   company lacks, or any slip) or change (one the company has) under the rights keys its
//   own window asks is staged unticked and cannot be ticked; Refusal says why.
// - The merge finds list records by their trimmed ID (case-insensitively, as the company's
//   tags order them) and updates them in place, or appends them; a found record keeps its
//   ID as the company spells it, so links to it stay whole. A project must name an existing
//   client; a slip an existing client, activity and timekeeper (and project, when it names
//   one) and a status of 0 to 2. Links are stored as the company spells the record's ID.
//   Slips are appended with numbers from the company's counter.
// - A record that fails is named in the outcome and the merge goes on with the next; a second
//   record of the file with an ID already merged is one that fails.
// - Every merged slip leaves its fingerprint (its fields and its place among equal slips of
//   the file) in a list kept in the company's folder, so a file retrieved again is known.
// - The merge is one transaction: the records, the slip counter and the list of fingerprints
//   are written all together or not at all. A record another user holds, or the counter,
//   refuses the whole merge before anything is written, and the outcome says which.
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "company/remote_data_file.h"
#include "company/session.h"
#include "engine/dataset/qn_table.h"
#include "engine/dataset/qn_vfile.h"

namespace company {

// The record sections a retrieval stages, in the order they are reviewed and merged.
inline constexpr RemoteSection kStagedSections[] = {RemoteSection::Clients, RemoteSection::Activities,
                                                    RemoteSection::Projects, RemoteSection::Slips};

// The staged REMOTESTAT of a slip merged into the company before.
inline constexpr char kMergedBeforeStatus[] = "M";

// The field definition lines of a staged section, SELECTED last.
std::vector<std::string> StagedFieldLines(RemoteSection section);

struct MergeOutcome {
  std::vector<std::string> merged;     // one line per record taken over
  std::vector<std::string> notMerged;  // one line per ticked record that failed, with why
  // Why nothing was merged (merged is then empty), or that the merge is completed when the
  // company's tables are next opened; empty when all went well.
  std::string problem;
  int leftOutMergedBefore = 0;  // slips merged before and left unticked this time
  bool complete() const { return notMerged.empty() && problem.empty(); }
};

class RemoteRetrieval {
 public:
  // Whether the logged-in user may use a rights key, asked without showing anything.
  using RightsCheck = std::function<bool(const std::string& key)>;

  RemoteRetrieval(const Session& session, RightsCheck mayUse);
  ~RemoteRetrieval();
  RemoteRetrieval(const RemoteRetrieval&) = delete;
  RemoteRetrieval& operator=(const RemoteRetrieval&) = delete;

  // The company tables the merge writes, through the catalogue (which shows a failure).
  bool OpenTables();

  qn::TQnVFile VClients{"VClients"}, VActivities{"VActivities"}, VProjects{"VProjects"}, VSlips{"VSlips"};
  qn::TQnVFile& Table(RemoteSection section);  // not Timekeepers
  RemoteHeading Heading;                       // of the file last loaded
  std::function<void(RemoteSection)> OnSection;

  // Empties the staging and stages the file. On failure what was read before the bad line
  // stays staged and LoadFailed is set until a file loads completely.
  RemoteFileResult Load(const std::filesystem::path& path);
  bool LoadFailed() const { return loadFailed_; }
  int StagedCount();

  // When the file names another company than the open one, the question to ask before
  // going on; empty when the names agree.
  std::string CompanyQuestion() const;

  // Staged slips that were merged into this company before (the same file retrieved again,
  // or one holding the same slips): their number, the question to ask before merging them
  // again (empty when none; its safe answer is No), and their ticks set when the user says Yes.
  int MergedBefore() const { return mergedBefore_; }
  std::string MergedBeforeQuestion() const;
  void TickMergedBefore();

  // Why the section's current record cannot be ticked; empty when it can.
  std::string Refusal(RemoteSection section);
  // What the review page says of records of the section the user may not create; empty
  // when the user may create them.
  std::string RefusalNote(RemoteSection section) const;
  // Sets the current record's tick (a refused one stays unticked): false when refused.
  bool SetTick(RemoteSection section, bool on);
  void Toggle(RemoteSection section);
  // Every record of the section ticked or not, refused ones and slips merged before left
  // unticked; back at the first.
  void TickAll(RemoteSection section, bool on);

  // Merges the ticked records. `progress` is told of each staged record visited (ticked or
  // not) with the number visited and the total; what it throws stops the merge with nothing
  // written.
  MergeOutcome Merge(const std::function<void(int done, int total)>& progress = {});

 private:
  qn::TQnTable& companyTable(RemoteSection section);
  bool creates(RemoteSection section);
  bool may(const char* key) const;
  std::string refusalText(RemoteSection section, bool creating) const;
  std::string describe(RemoteSection section);
  std::vector<std::string> slipPrints();
  // Calls `each` with the fingerprint of every staged slip, in staged order.
  void eachSlipPrint(const std::function<void(const std::string&)>& each);
  void markMergedBefore();
  std::set<std::string> mergedPrints() const;
  struct Merging;
  struct Linked;
  Linked linked(const Merging& merging, RemoteSection section, const std::string& id);
  void mergeList(Merging& merging, RemoteSection section);
  void mergeSlip(Merging& merging);
  void stagePrints(Merging& merging) const;

  const Session& session_;
  RightsCheck mayUse_;
  qn::TQnTable tblClient_{"TblClient"}, tblActivity_{"TblActivity"}, tblProject_{"TblProject"}, tblSlip_{"TblSlip"},
      tblStaff_{"TblStaff"}, tblTrack_{"TblTrack"};
  mutable std::map<std::string, bool> allowed_;  // the rights keys asked so far
  bool loadFailed_ = false;
  int mergedBefore_ = 0;
};

}  // namespace company
