#include "ui/field_binding.h"

#include "engine/dataset/utilities.h"
#include "ui/command_runner.h"
#include "ui/table_text.h"

namespace ui {

void ShowError(const std::exception& error) { qn::HandleException(error); }

FieldBinding::FieldBinding(std::function<void(data::Field*)> showValue, std::function<void(data::Field&)> storeValue)
    : show_(std::move(showValue)), store_(std::move(storeValue)) {
  link_.OnDataChange = [this] { show(); };
  link_.OnUpdateData = [this] {
    try {
      store_(*link_.GetField());
    } catch (const data::Abort&) {
      throw;
    } catch (const UnstorableText&) {
      // The user's text stays in the control to be mended; the post stops and its caller
      // shows why.
      throw;
    } catch (const std::exception& e) {
      ShowError(e);
      link_.Reset();
    }
  };
  link_.OnEditingChange = link_.OnActiveChange = [this] {
    if (onStateChange) onStateChange();
  };
}

void FieldBinding::bind(data::DataSet* dataSet, const std::string& fieldName) {
  link_.SetDataSet(dataSet);
  link_.SetFieldName(fieldName);
}

void FieldBinding::show() {
  // While the edit starts the control keeps what the user just did.
  if (!entering_) show_(link_.GetField());
}

bool FieldBinding::change() {
  if (!link_.GetField()) return false;
  if (!link_.Editing()) {
    bool editing = false;
    entering_ = true;
    RunCommand([&] { editing = link_.Edit(); });
    entering_ = false;
    if (!editing) {
      link_.Reset();
      return false;
    }
  }
  link_.Modified();
  return true;
}

void FieldBinding::commit() {
  if (!link_.IsModified()) return;
  RunCommand([this] { link_.UpdateRecord(); });
}

}  // namespace ui
