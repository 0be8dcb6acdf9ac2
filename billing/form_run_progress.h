#pragma once
// The progress of a run of forms (one per invoice, statement or letter): "Form N of M" over a
// bar, with Cancel, which stops the run at the runner's next question (after each form, and
// every few milliseconds while a long one is drawn).
#include <functional>

class QWidget;

namespace billing {

// The question a form runner asks after each form and while a long one is drawn
// (FormRunner::SetGoOn): false to stop.
using FormGoOn = std::function<bool(int forms)>;

// Shows the progress of a run of `total` forms (0: not known ahead) over `parent`, modal,
// while a copy of the question it returns lives.
FormGoOn ShowFormRunProgress(QWidget* parent, int total);

}  // namespace billing
