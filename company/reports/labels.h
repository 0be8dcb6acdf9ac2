#pragma once
// Mailing labels and envelopes: the paper sizes the labels window offers, its settings as
// the edits hold them, the lines a label and an envelope print, and the queue rows a run
// prints. The sheet geometry lives in the report layer's label shell.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/dataset/qn_table.h"
#include "platform/data/data_set.h"
#include "platform/ini/ini_file.h"

namespace company {

inline constexpr char kCustomLabelSize[] = "Custom Label Size";
inline constexpr char kCustomPageSize[] = "Custom Page Size";

// A paper of the list and what choosing it writes into the edits (all texts).
struct PaperChoice {
  std::string item;
  int code;                    // Windows paper code; 0 for a custom size
  std::string width, height;   // empty: the edits keep theirs
  std::string delFromLeft, delFromTop, returnFromLeft, returnFromTop;
  bool envelope;               // selects Wide
};
const std::vector<PaperChoice>& PaperChoices();
const PaperChoice* FindPaperChoice(const std::string& item);

struct FontChoice {
  std::string name;
  int size;
  bool operator==(const FontChoice&) const = default;
};

// The labels window's settings, as its edits and buttons hold them.
struct LabelForm {
  std::string paperSize, width, height;
  bool tall = true, wide = false;
  std::string labelType, marginLeft, marginTop, spacingH, spacingV, columns, rows;
  FontChoice labelFont, deliveryFont, returnFont;
  bool dontPrintReturn = true;
  std::string delFromLeft, delFromTop, returnFromLeft, returnFromTop;
  bool operator==(const LabelForm&) const = default;
};

// [PaperSettings], [LabelSettings] and [EnvelopeSettings] of the user's settings file.
LabelForm ReadLabelForm(const ini::IniFile& settings);
void WriteLabelForm(ini::IniFile& settings, const LabelForm& form);

// Choosing a paper: the envelope offsets become "0", then the paper's own values are
// written; an envelope selects Wide.
void ChoosePaper(LabelForm& form, const std::string& item);
// Tall or Wide: a change of orientation swaps the width and height texts.
void SetWide(LabelForm& form, bool wide);

// A number typed in an edit ("." or the user's decimal separator); nullopt when it is none.
std::optional<double> ReadNumber(const std::string& text);
// A whole number (labels across and down); nullopt when the text is not one.
std::optional<int> ReadCount(const std::string& text);

// The paper a run prints on: a paper code, or a custom size; given upright, in inches.
struct RunPaper {
  int code;  // 0: custom
  double width, height;
  bool landscape;
};
// Width and height that are not numbers give Letter's 8.5 x 11.
RunPaper PaperOfForm(const LabelForm& form);

// The envelope offsets in inches; nullopt when one is not a number.
struct EnvelopeOffsets {
  double returnLeft, returnTop, deliveryLeft, deliveryTop;
};
std::optional<EnvelopeOffsets> EnvelopeOffsetsOfForm(const LabelForm& form);

// A queued row as a run prints it.
struct QueueRow {
  std::string number, contact, name, address;
};

// The lines of an address memo (LF or CR LF between them).
std::vector<std::string> AddressLines(const std::string& address);
// A label: "  Attn: " + contact, "  " + name, "  " + each address line, each only when not empty.
std::vector<std::string> LabelLines(const QueueRow& row);
// An envelope's delivery address: "Attn: " + contact and the name when set, then every line
// of the address.
std::vector<std::string> DeliveryLines(const QueueRow& row);
// The company's return address from its Setup record: COMPNAME, COMPADD1, COMPADD2 when
// set, and COMPCITY + ", " + COMPST + "  " + COMPZIP when city and state are both set.
std::vector<std::string> ReturnAddressLines(data::DataSet& setup);

// The marked rows (INCLUDE set) of the open queue, in NUMBER order.
std::vector<QueueRow> MarkedRows(qn::TQnTable& labels);
// Sets INCLUDE on every row, posting each; `between` runs after each row (the window lets
// messages through there). The queue returns to the row it stood on.
void MarkAllRows(qn::TQnTable& labels, bool include, const std::function<void()>& between = {});
// Deletes every row of the queue.
void RemoveAllRows(qn::TQnTable& labels, const std::function<void()>& between = {});

}  // namespace company
