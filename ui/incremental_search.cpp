/*
 * A line edit that, on every user edit, seeks its text in the bound dataset and colours the text
 * red when nothing is found.
 */
#include "ui/incremental_search.h"

#include "engine/dataset/qn_file_data_set.h"
#include "platform/os/codepage.h"
#include "ui/command_runner.h"
#include "ui/field_binding.h"
#include "ui/table_text.h"

namespace ui {

IncrementalSearch::IncrementalSearch(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textEdited, this, [this] { search(); });
}

void IncrementalSearch::setDataSet(data::DataSet* dataSet, std::string fieldName) {
  dataSet_ = dataSet;
  fieldName_ = std::move(fieldName);
}

void IncrementalSearch::search() {
  // Empty text or no open dataset counts as found, so the text returns to the normal colour.
  found_ = true;
  if (dataSet_ && dataSet_->Active() && !text().isEmpty()) {
    std::string key = toTable(text());
    if (upperCase_) key = os::upper1252(key);
    RunCommand([&] {
      // In an index order the key is sought in the tag, else the field is searched.
      auto* table = dynamic_cast<qn::TQnFileDataSet*>(dataSet_);
      // A table in an index order is searched by Find on its tag; any other dataset, or a table in
      // record order, by a partial, case-insensitive Locate on fieldName_.
      found_ = table && !table->IsSequenced()
                   ? table->Find(key)
                   : dataSet_->Locate(fieldName_, {key}, data::loPartialKey | data::loCaseInsensitive);
    });
  }
  QPalette colours = palette();
  colours.setColor(QPalette::Text, found_ ? QPalette().color(QPalette::Text) : QColor(200, 0, 0));
  setPalette(colours);
}

}  // namespace ui
