/*
 * Shows a modal QProgressDialog for a form run and returns a callback that updates it and reports
 * whether Cancel was pressed. The callback's captured shared_ptr owns the dialog, so the dialog
 * lives as long as any copy of the callback.
 */
#include "billing/form_run_progress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>
#include <memory>

namespace billing {
namespace {

// A total of 0 means unknown, so the label leaves out "of M".
QString FormText(int number, int total) {
  return total > 0 ? QObject::tr("Form %1 of %2").arg(number).arg(total) : QObject::tr("Form %1").arg(number);
}

}  // namespace

FormGoOn ShowFormRunProgress(QWidget* parent, int total) {
  // A range of 0 to 0, for an unknown total, makes QProgressDialog show a busy bar.
  auto progress = std::make_shared<QProgressDialog>(FormText(1, total), QObject::tr("Cancel"), 0, total, parent);
  progress->setWindowTitle(parent ? parent->windowTitle() : QString());
  progress->setWindowModality(Qt::ApplicationModal);
  // With auto close and auto reset off, reaching the maximum neither hides nor resets the dialog.
  progress->setAutoClose(false);
  progress->setAutoReset(false);
  progress->show();
  QCoreApplication::processEvents();
  return [progress, total](int forms) {
    // `forms` counts the forms done, so the label names the next one: after 2 of 3 it reads "Form
    // 3 of 3", and the clamp keeps it there after 3.
    progress->setLabelText(FormText(total > 0 ? std::min(forms + 1, total) : forms + 1, total));
    if (total > 0) progress->setValue(std::min(forms, total));
    // The bar is modal: only its Cancel takes the user's clicks while the run goes on.
    QCoreApplication::processEvents();
    return !progress->wasCanceled();
  };
}

}  // namespace billing
