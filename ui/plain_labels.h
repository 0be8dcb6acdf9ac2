#pragma once
// Every label of a program shows its text as plain text: terms, names, IDs and file paths from
// tables and settings go into labels, and Qt's automatic format would take HTML in them as
// markup. No label of ours is rich text.
class QCoreApplication;
class QObject;

namespace ui {

// From now on, each label is made plain when it first shows (before its first paint). The
// filter that does it, owned by the application (deleting it ends the rule).
QObject* ShowLabelsAsPlainText(QCoreApplication& application);

}  // namespace ui
