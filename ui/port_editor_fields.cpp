/*
 * Turns a field's row into a live window control and hides the four component types behind one
 * interface. The factory picks a class by the row's kind, and its constructor creates the
 * component below the parent and routes its events to Edited. After that, values go in through Put
 * and come back through Take, each class using just the member of FieldValue that suits its kind.
 */
#include "ui/port_editor_fields.h"

#include <string>

#include "texts/texts.h"

using editor::FieldKind;
using editor::FieldRow;
using editor::FieldValue;

namespace {

// An edit box; a click in it counts as an edit where the row says so.
class EditField final : public FieldControl {
 public:
  EditField(const FieldRow& row, HWND parent) {
    edit_.Create(parent, BoundsOf(row.place),
                 {.max_length = row.max_length, .oem_convert = row.oem_convert,
                  .upper_case = row.upper_case});
    if (row.hint) edit_.SetHint(texts::TextOf(*row.hint));
    // The handler captures this, so the object must stay at one address while its component lives;
    // the factory's heap allocation ensures that.
    edit_.OnChange = [this](vcl::TObject*) { Edited(); };
    // Copies the handler just assigned, so this must come after the OnChange line; before it, the
    // click would get an empty handler.
    if (row.click_counts) edit_.OnClick = edit_.OnChange;
  }
  vcl::TWinControl& Window() override { return edit_; }
  void Put(const FieldValue& value) override { edit_.SetText(value.text); }
  FieldValue Take() const override { return {.text = edit_.Text()}; }

 private:
  vcl::TEdit edit_;
};

// A drop-down list, or an editable one. A list shows a text by selecting the item of
// that text, added as its last item when it has none; an editable list's text is set
// as it stands (which raises no event).
class ListField final : public FieldControl {
 public:
  ListField(const FieldRow& row, HWND parent) : typed_(row.kind == FieldKind::kTypedList) {
    box_.Create(parent, BoundsOf(row.place),
                typed_ ? vcl::TComboBox::csDropDown : vcl::TComboBox::csDropDownList,
                editor::ItemTexts(row), row.marks_present_ports);
    box_.OnChange = [this](vcl::TObject*) { Edited(); };
  }
  vcl::TWinControl& Window() override { return box_; }
  void Put(const FieldValue& value) override {
    if (typed_) {
      box_.SetText(value.text);
      return box_.SelectItemOfText();
    }
    int index = box_.FindItem(value.text);
    if (index < 0) {
      box_.AddItem(value.text);
      // The new item's index is one below the new count: a list of 5 items grows to 6 and selects
      // index 5.
      index = box_.Count() - 1;
    }
    box_.SetItemIndex(index);
  }
  FieldValue Take() const override { return {.text = box_.Text()}; }

 private:
  vcl::TComboBox box_;
  bool typed_;
};

class ChoiceField final : public FieldControl {
 public:
  ChoiceField(const FieldRow& row, HWND parent) {
    group_.Create(parent, BoundsOf(row.place), texts::TextOf(row.caption), editor::ItemTexts(row));
    group_.OnClick = [this](vcl::TObject*) { Edited(); };
  }
  vcl::TWinControl& Window() override { return group_; }
  // ShownValue gives -1 for a stored text that matches none of the row's letters, and RecordTextOf
  // maps -1 to an empty text.
  void Put(const FieldValue& value) override { group_.SetItemIndex(value.chosen); }
  FieldValue Take() const override { return {.chosen = group_.ItemIndex()}; }

 private:
  vcl::TRadioGroup group_;
};

class TickField final : public FieldControl {
 public:
  TickField(const FieldRow& row, HWND parent) {
    box_.Create(parent, BoundsOf(row.place), texts::TextOf(row.caption));
    box_.OnClick = [this](vcl::TObject*) { Edited(); };
  }
  vcl::TWinControl& Window() override { return box_; }
  void Put(const FieldValue& value) override { box_.SetChecked(value.ticked); }
  FieldValue Take() const override { return {.ticked = box_.Checked()}; }

 private:
  vcl::TCheckBox box_;
};

}  // namespace

std::unique_ptr<FieldControl> MakeFieldControl(const FieldRow& row, HWND parent) {
  switch (row.kind) {
    case FieldKind::kEdit: return std::make_unique<EditField>(row, parent);
    case FieldKind::kList:
    case FieldKind::kTypedList: return std::make_unique<ListField>(row, parent);
    case FieldKind::kChoice: return std::make_unique<ChoiceField>(row, parent);
    case FieldKind::kTick: return std::make_unique<TickField>(row, parent);
  }
  // Reached only by a kind without a case above; the caller then gets null.
  return nullptr;
}
