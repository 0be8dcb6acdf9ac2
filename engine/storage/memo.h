#pragma once
// Start-up of the memo layer: fills the memo hooks through which the storage layer opens
// and closes a table's memo file and searches a memo.
namespace qn {

void StartMemo();

}  // namespace qn
