// The components' events, raised by the real controls from the messages they are sent:
// every one runs guarded (an error that escapes its handler is shown by the standard
// error display, once, and the program goes on), its handler is told which component
// raised it, and what a handler answers through its event (whether and how a form
// closes) is what the form does. And the radio group's buttons: each its own component,
// chosen by a click, gone with the group.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <commctrl.h>
#include <objbase.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "platform/vcl/forms.h"
#include "tests/wine/support/ui_driver.h"

namespace {

// One component of each kind that raises events, on a form.
class EveryEvent : public vcl::TForm {
 public:
  EveryEvent() : TForm(nullptr, {"Events", 420, 330}) {
    HWND form = Handle();
    button.Create(form, {8, 8, 75, 25}, "Button");
    check.Create(form, {90, 8, 100, 17}, "Check");
    label.Create(form, {200, 8, 100, 13}, "Label");
    edit.Create(form, {8, 40, 200, 21}, {});
    editable.Create(form, {8, 70, 200, 21}, vcl::TComboBox::csDropDown, {"one", "two"});
    list_box.Create(form, {210, 70, 180, 21}, vcl::TComboBox::csDropDownList, {"one", "two"});
    group.Create(form, {8, 100, 180, 60}, "Group");
    radio.Create(form, {200, 100, 180, 80}, "Radio", {"A", "B", "C"});
    list.Create(form, {8, 190, 400, 120}, {{"Port", 50}, {"Label", 200}});
    list.AddRow({"1", "one"});
    list.AddRow({"2", "two"});
  }
  vcl::TButton button;
  vcl::TCheckBox check;
  vcl::TLabel label;
  vcl::TEdit edit;
  vcl::TComboBox editable, list_box;
  vcl::TGroupBox group;
  vcl::TRadioGroup radio;
  vcl::TListView list;
};

class ComponentEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    vcl::Application->SetDialogs(&dialogs_);
    form_ = vcl::CreateForm<EveryEvent>();
  }
  void TearDown() override {
    form_.reset();
    vcl::Application->SetDialogs(nullptr);
    CoUninitialize();
  }
  bool Shown() const { return IsWindowVisible(form_->Handle()) != FALSE; }

  platform::ScriptedDialogs dialogs_;
  std::unique_ptr<EveryEvent> form_;
};

// The middle of a list row, in the list's client area.
POINT RowMiddle(HWND list, int row) {
  RECT r{LVIR_LABEL};
  SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

struct EventCase {
  const char* name;
  // Gives the event `handler`; returns the component that raises it.
  std::function<vcl::TObject*(EveryEvent&, const vcl::TNotifyEvent& handler)> handle;
  // What raises it: a message to the control, or a call that the program makes.
  std::function<void(EveryEvent&)> raise;
};

const EventCase kEvents[] = {
    {"ButtonClicked",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.button.OnClick = h; return &f.button; },
     [](EveryEvent& f) { test::ClickMiddle(f.button.Handle()); }},
    {"CheckBoxClicked",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.check.OnClick = h; return &f.check; },
     [](EveryEvent& f) { test::Click(f.check.Handle(), 5, 8); }},
    {"CheckBoxTickedInCode",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.check.OnClick = h; return &f.check; },
     [](EveryEvent& f) { f.check.SetChecked(!f.check.Checked()); }},
    {"LabelClicked",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.label.OnClick = h; return &f.label; },
     [](EveryEvent& f) { test::ClickMiddle(f.label.Handle()); }},
    {"FieldChanged",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.edit.OnChange = h; return &f.edit; },
     [](EveryEvent& f) { test::TypeText(f.edit.Handle(), "x"); }},
    {"FieldClicked",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.edit.OnClick = h; return &f.edit; },
     [](EveryEvent& f) { test::ClickMiddle(f.edit.Handle()); }},
    {"KeyReleasedInField",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) {
       f.edit.OnKeyUp = [h](vcl::TObject* sender, uint16_t&, vcl::TShiftState) { h(sender); };
       return &f.edit;
     },
     [](EveryEvent& f) { test::PressKey(f.edit.Handle(), VK_F2); }},
    {"EditableBoxTypedIn",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.editable.OnChange = h; return &f.editable; },
     [](EveryEvent& f) { test::Retype(f.editable.Handle(), "t"); }},
    {"EditableBoxPicked",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.editable.OnChange = h; return &f.editable; },
     [](EveryEvent& f) { test::PickItem(f.editable.Handle(), 1); }},
    {"ListBoxPickChanges",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.list_box.OnChange = h; return &f.list_box; },
     [](EveryEvent& f) { test::PickItem(f.list_box.Handle(), 1); }},
    {"ListBoxPickClicks",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.list_box.OnClick = h; return &f.list_box; },
     [](EveryEvent& f) { test::PickItem(f.list_box.Handle(), 1); }},
    {"GroupSurfaceClicked",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.group.OnClick = h; return &f.group; },
     [](EveryEvent& f) { test::ClickMiddle(f.group.Handle()); }},
    {"RadioButtonClicked",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.radio.OnClick = h; return &f.radio; },
     [](EveryEvent& f) { test::Click(f.radio.Button(f.radio.ItemIndex() == 1 ? 2 : 1), 5, 5); }},
    {"RadioItemSetInCode",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.radio.OnClick = h; return &f.radio; },
     [](EveryEvent& f) { f.radio.SetItemIndex(f.radio.ItemIndex() == 2 ? 0 : 2); }},
    {"ListClicked",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.list.OnClick = h; return &f.list; },
     [](EveryEvent& f) {
       const POINT p = RowMiddle(f.list.Handle(), 1);
       test::Click(f.list.Handle(), p.x, p.y);
     }},
    {"ListRowDoubleClicked",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.list.OnDblClick = h; return &f.list; },
     [](EveryEvent& f) {
       const POINT p = RowMiddle(f.list.Handle(), 1);
       test::DoubleClick(f.list.Handle(), p.x, p.y);
     }},
    {"ListRowSelected",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.list.OnSelectItem = h; return &f.list; },
     [](EveryEvent& f) { f.list.Select(f.list.Selected() == 1 ? 0 : 1); }},
    {"EnterInList",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.list.OnReturn = h; return &f.list; },
     [](EveryEvent& f) {
       f.list.Select(0);  // Enter opens the row that has the list's focus mark
       test::PressKey(f.list.Handle(), VK_RETURN);
     }},
    {"DeleteInList",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.list.OnDeleteKey = h; return &f.list; },
     [](EveryEvent& f) { test::PressKey(f.list.Handle(), VK_DELETE); }},
    {"FormShown",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.OnShow = h; return &f; },
     [](EveryEvent& f) { f.Show(); }},
    {"FormActivated",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.OnActivate = h; return &f; },
     [](EveryEvent& f) {
       ShowWindow(f.Handle(), SW_HIDE);  // inactive again, once it was shown
       f.Show();
       test::Pump();
     }},
    {"NoticePosted",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) { f.OnNotice = h; return &f; },
     [](EveryEvent& f) {
       f.PostNotice();
       test::Pump();
     }},
    {"FormAskedToClose",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) {
       f.OnCloseQuery = [h](vcl::TObject* sender, bool&) { h(sender); };
       return &f;
     },
     [](EveryEvent& f) {
       f.Show();
       f.Close();
     }},
    {"FormClosing",
     [](EveryEvent& f, const vcl::TNotifyEvent& h) {
       f.OnClose = [h](vcl::TObject* sender, vcl::TCloseAction&) { h(sender); };
       return &f;
     },
     [](EveryEvent& f) {
       f.Show();
       f.Close();
     }},
};

void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

class EveryEventTest : public ComponentEventsTest,
                       public ::testing::WithParamInterface<EventCase> {};

// An error that escapes a handler is not left to unwind through the window procedures:
// the operator reads it in the standard error display, once, and the component raises
// its event again next time. (A row selected in place of another raises two: one for
// each row.)
TEST_P(EveryEventTest, AnErrorInTheHandlerIsShownAndTheProgramGoesOn) {
  const EventCase& c = GetParam();
  std::vector<vcl::TObject*> senders;
  vcl::TObject* component = c.handle(*form_, [&](vcl::TObject* sender) {
    senders.push_back(sender);
    throw std::runtime_error(std::string("The handler of ") + c.name + " failed");
  });
  c.raise(*form_);
  ASSERT_EQ(senders, std::vector<vcl::TObject*>{component});
  ASSERT_EQ(dialogs_.Boxes().size(), 1u);
  const platform::RecordedBox& box = dialogs_.Boxes()[0];
  EXPECT_EQ(box.text, std::string("The handler of ") + c.name + " failed.");
  EXPECT_EQ(box.caption, vcl::Application->Title());
  EXPECT_EQ(box.flags & (MB_ICONMASK | MB_TYPEMASK), static_cast<unsigned>(MB_ICONERROR | MB_OK));

  senders.clear();
  dialogs_.Clear();
  c.handle(*form_, [&](vcl::TObject* sender) { senders.push_back(sender); });
  c.raise(*form_);
  EXPECT_FALSE(senders.empty());
  for (vcl::TObject* sender : senders) EXPECT_EQ(sender, component);
  EXPECT_TRUE(dialogs_.Boxes().empty());
}

// An event without a handler is raised all the same: nothing happens, nothing fails.
TEST_P(EveryEventTest, WithoutAHandlerNothingHappens) {
  GetParam().raise(*form_);
  EXPECT_TRUE(dialogs_.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Events, EveryEventTest, ::testing::ValuesIn(kEvents),
                         [](const auto& info) { return std::string(info.param.name); });

// The handler's answer reaches the form: a close refused keeps it, and so does a close
// whose action is none; otherwise it hides.
TEST_F(ComponentEventsTest, AFormClosesAsItsHandlersAnswer) {
  const struct {
    const char* what;
    bool can_close;
    vcl::TCloseAction action;
    bool closing_raised, shown_after;
  } cases[] = {
      {"refused", false, vcl::caHide, false, true},
      {"action none", true, vcl::caNone, true, true},
      {"agreed", true, vcl::caHide, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool closing_raised = false;
    form_->OnCloseQuery = [&](vcl::TObject*, bool& can_close) { can_close = c.can_close; };
    form_->OnClose = [&](vcl::TObject*, vcl::TCloseAction& action) {
      closing_raised = true;
      action = c.action;
    };
    form_->Show();
    form_->Close();
    EXPECT_EQ(closing_raised, c.closing_raised);
    EXPECT_EQ(Shown(), c.shown_after);
  }
}

// A field tells its key handler which key came up, and with which of Shift, Ctrl and Alt.
TEST_F(ComponentEventsTest, AFieldTellsTheKeyReleased) {
  std::vector<uint16_t> keys;
  form_->edit.OnKeyUp = [&](vcl::TObject*, uint16_t& key, vcl::TShiftState shift) {
    EXPECT_EQ(shift, 0u);
    keys.push_back(key);
  };
  test::PressKey(form_->edit.Handle(), VK_F2);
  test::PressKey(form_->edit.Handle(), VK_HOME);
  EXPECT_EQ(keys, (std::vector<uint16_t>{VK_F2, VK_HOME}));
}

// A group of more items than fit in one block of its store: each button is a component
// of its own, a click on any one chooses its item only, and the buttons go with the group.
TEST_F(ComponentEventsTest, ARadioGroupsButtonsChooseTheirItemAndGoWithTheGroup) {
  const std::vector<std::string> items = {"1", "2", "3", "4", "5", "6", "7", "8", "9",
                                          "10", "11", "12"};
  auto group = std::make_unique<vcl::TRadioGroup>();
  group->Create(form_->Handle(), {8, 8, 200, 300}, "Many", items);
  group->SetExplanation("Which one");
  std::vector<HWND> buttons;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) buttons.push_back(group->Button(i));

  int clicks = 0;
  group->OnClick = [&](vcl::TObject* sender) {
    EXPECT_EQ(sender, group.get());
    ++clicks;
  };
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    SCOPED_TRACE(i);
    vcl::TWinControl* button = vcl::TWinControl::FromHandle(buttons[i]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Text(), items[i]);
    EXPECT_EQ(button->Explanation(), "Which one");
    test::Click(buttons[i], 5, 5);
    EXPECT_EQ(group->ItemIndex(), i);
    for (int j = 0; j < static_cast<int>(buttons.size()); ++j)
      EXPECT_EQ(SendMessageW(buttons[j], BM_GETCHECK, 0, 0), j == i ? BST_CHECKED : BST_UNCHECKED);
  }
  EXPECT_EQ(clicks, static_cast<int>(items.size()));

  group.reset();
  for (HWND button : buttons) {
    EXPECT_FALSE(IsWindow(button));
    EXPECT_EQ(vcl::TWinControl::FromHandle(button), nullptr);
  }
}

}  // namespace
