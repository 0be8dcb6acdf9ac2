#pragma once
// Keeping every open tag of the current area in step with its records: the bodies of the
// AfterAppend, BeforeReplace, BeforeWrite and AfterReplace hooks. They run inside the
// storage layer's write bracket, which starts by re-reading the tag headers other processes
// changed, and raise through IndexError. Only a write that changes some tag takes key space
// and marks the index (BeforeWrite); one that changes none leaves the index file untouched.
//
// A tag's membership follows its FOR condition on every replace, whether or not the key
// changed. A unique tag keeps the first record of a key; a later record with that key is
// simply absent from it, which is never an error. A failed append takes the new key out of
// every tag that received it. Equal keys stand in record order, so a maintained tag is
// byte for byte what a rebuild makes. A record's old entry that its old key does not find
// is looked up by record number; a record is never listed twice.
//
// On a file held exclusively an append defers its keys (see index_area.h): the key and the
// FOR condition are evaluated at once, the trees change when the tag is next used. A tag
// with as many pending keys as items is built anew bottom-up from the merge of both (its
// old nodes stay unused in the file); otherwise the keys go in one by one in key order.
// Either way the tag holds what a rebuild makes.
#include <cstdint>

namespace qn::mdx {

struct IndexState;

// Takes the disk space the keys of one record may need in every tag, before the record is
// written; raises 101 when the disk cannot hold it. Deferred keys take theirs when settled.
void ReserveKeySpace(IndexState& state);
void AppendNewKey();
void RememberKeys();
// Right before the record is written as `record` (count + 1 for an append), from the record
// buffers that hold it as stored: whether any tag will change. For a replace it makes the
// new keys, which CompareKeys uses after the write; an append changes every tag whose FOR
// condition the record meets.
bool KeysWillChange(IndexState& state, std::int32_t record);
void CompareKeys();

}  // namespace qn::mdx
