#pragma once
// The MDX production index of a work area: opening it, choosing the order (the controlling
// tag), finding keys and closing. Navigation (GO TOP, SKIP, ...) and key maintenance run
// through the storage layer's IndexHooks, which IndexInit fills.
//
// Errors go to the engine's error state: 221 no index open, 220 unknown order, 222 a
// damaged file, 266 a key of the wrong length, 1202 semaphore time-outs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qn {

// Fills IndexHooks and sets IndexLinked (after StartEngine and StartExpressions).
void IndexInit();

// Closes the current area's tags and opens the MDX `name` (empty: the table's own), logging
// in to the database semaphore for a shared table. The first tag becomes the order and the
// area moves to its first visible record.
void SetIndexTo(const std::string& name);
// Writes changed tag headers, closes the file and logs out (CloseTags hook).
void CloseAllTags();
// Writes what the current area's index holds back (pending keys, held nodes, the header).
// Its pages need no sync of their own: the file's mark covers them until its close.
void FlushIndex();
// Puts the keys the current area's appends left pending into their tags, as FlushIndex does
// first, leaving the written nodes to the next flush.
void SettleIndexKeys();

// 0 selects natural (record) order.
void Set_Order_To(int n);
// A tag named exactly `name` wins; otherwise the first tag in table order whose name begins
// with it. Empty selects natural order.
void SetOrderToTag(const std::string& name);
int CurrentOrder();
std::string MdxName();
std::string TagName(int n);
std::string CurrentTagName();
// The key expression of the controlling tag; empty in natural order.
std::string CurrentTagKey();
bool CurrentTagDescending();

// Seeks `text` in the controlling tag: a prefix of a character key unless EXACT is on.
// Found: the area is on the first visible record with that key; otherwise at end of file.
bool Find(const std::string& text);
// Puts the area on the first key at or after `text` (a character key compared over the
// text's length), or with `last` on the last key at or before it; filters are not asked.
// False, and the area at end of file, when there is no such key.
bool SeekNearest(const std::string& text, bool last);
// The EXACT switch; returns the previous value.
bool SetExact(bool on);

// Two lines per tag: "NAME,T,F,KEY" (descending, unique, key expression) and the FOR text.
std::vector<std::string> ReadTagList(const std::string& mdxFile);

// True when the MDX file carries the mark of an update nobody finished (its writer died, or
// a write failed half-way): its tags may disagree with the table until it is rebuilt.
// SetIndexTo refuses such a file with 222, unless other processes hold the table: then it
// rebuilds the tags in place under the semaphore's write bracket, the others waiting.
bool IndexUnfinished(const std::string& mdxFile);

// Shown while the index of a shared table is repaired (the others wait meanwhile): called
// with the caption as the repair starts; what it answers is released when it ends.
using RepairWindow = std::function<std::shared_ptr<void>(const std::string& caption)>;
void SetRepairWindow(RepairWindow show);

// The MDX file of the current table for a given name (see SetIndexTo).
std::string ResolveMdxName(const std::string& name);

}  // namespace qn
