#pragma once
// PACK of the current table: the records not marked deleted move up in place, the file is
// cut after the last of them and the header gets the new count. The table must be held
// exclusively (225 otherwise): nobody else may see it shrink. Its tags must be closed
// first and rebuilt afterwards.
//
// Memos: every kept record keeps its memo blocks as they are (the memo file is not
// compacted); the memos of the removed records go back to a dBase IV memo file's free
// chain.
namespace qn {

void PackTable();

}  // namespace qn
