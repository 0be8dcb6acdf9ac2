#pragma once
// The runs of the labels window, drawn on any report engine: labels through the label shell,
// row by row and left to right, and envelopes, one a page, with the company's return address.
// The sheet type's geometry goes through the shell into the window's label edits.
#include <string>
#include <vector>

#include "company/reports/labels.h"
#include "report/engine.h"
#include "report/label_shell.h"

namespace reports {

// The label types offered: every sheet of the shell, then "Custom Label Size".
std::vector<std::string> LabelTypes();

// Gives the shell the type's geometry (a custom size keeps the shell's), then writes the shell's
// offsets, pitches and counts into the form's label edits.
void ApplyLabelType(company::LabelForm& form, report::TLabelShell& shell, const std::string& type);

// Copies the label edits into the shell, in the order left, top, pitches, across, down; the
// first text that is not a number ends the copy and the rest keep their values.
void CopyLabelEdits(const company::LabelForm& form, report::TLabelShell& shell);

// The run's paper and orientation from the form.
void ApplyPaperSize(report::ReportDefinition& report, const company::LabelForm& form);

// A label for each row (the marked queue rows), with the label font, 0.05in below the
// label's top. The edits reach the shell when the run starts.
void SetUpLabelRun(report::ReportDefinition& report, report::TLabelShell& shell, const company::LabelForm& form,
                   std::vector<company::QueueRow> rows);

// An envelope a page for each row: the return address (unless the form says not to print
// it) and the delivery address, each from its offsets with its font.
void SetUpEnvelopeRun(report::ReportDefinition& report, const company::LabelForm& form,
                      const company::EnvelopeOffsets& offsets, std::vector<company::QueueRow> rows,
                      std::vector<std::string> returnAddress);

}  // namespace reports
