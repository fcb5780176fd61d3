// Each field judged as the BBS reads it: the address by the driver type's form, the
// numbers by the digits 0-9 alone, wherever a number is read (the key-release check,
// Apply, the new-port dialog, the questions before Apply). Only what the operator
// changed is judged.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/codepage.h"
#include "ui/conflict_rules.h"
#include "ui/new_port_rules.h"
#include "ui/port_editor_rules.h"

namespace editor {
namespace {

// A port of this driver type with an address as the BBS stores it, shown in the editor.
PortRecord PortOf(const std::string& driver, const std::string& address) {
  PortRecord record;
  record.MarkRead();
  record.Driver = driver;
  record.Com = "1";
  record.NumChannels = "7";
  record.NumFwdChannels = "2";
  record.MultiChannel = "0";
  const bool tcp_tln = FamilyOf(driver) == DriverFamily::TcpTln;
  record.BaudRate = tcp_tln ? address : "9600";
  record.HexAddress = tcp_tln ? "0" : address;
  return record;
}

EditorContents ShownFor(const PortRecord& record) {
  EditorContents shown = ViewOf(record);
  shown.enabled = LayoutFor(record.Driver).EnabledBoxes();
  return shown;
}

// Apply on `record` after the operator set `field` to `text`: the refusal, or none with
// the record as stored.
std::optional<ApplyRefusal> ApplyWith(PortRecord& record, Field field, const std::string& text) {
  const EditorContents shown = ShownFor(record);
  EditorContents dialog = shown;
  dialog[field].text = text;
  platform::ModelCodePage code_page;
  return ApplyEdit(shown, dialog, record, code_page);
}

// ---------------------------------------------------------------- the address

struct AddressCase {
  const char* type;
  std::string text;
  std::optional<std::string> refusal;  // none: stored
};

TEST(AddressAtApply, IsAPortNumberForTcpAndTlnAndHexDigitsOtherwise) {
  const std::string tcp = "TCP port\nmust be a number from 1 to 65535";
  const std::string tln = "TLN port\nmust be a number from 1 to 65535";
  const std::string hex = "Hex address\nmust be hexadecimal digits";
  const AddressCase cases[] = {
      {"TCP", "6400", std::nullopt},
      {"TCP", "1", std::nullopt},
      {"TCP", "65535", std::nullopt},
      {"TCP", "$FFFF", std::nullopt},  // a whole number as the numeric fields read it
      {"TCP", "0x1F", std::nullopt},
      {"TCP", "", std::nullopt},  // an empty field is not checked
      {"TCP", "ABC", tcp},
      {"TCP", "64006300", tcp},
      {"TCP", "65536", tcp},
      {"TCP", "0", tcp},
      {"TCP", "-23", tcp},
      {"TCP", "23 ", tcp},
      {"TCP", "\xd9\xa3", tcp},  // Arabic-Indic three
      {"TLN", "23", std::nullopt},
      {"TLN", "x", tln},
      {"XYZ", "3f8", std::nullopt},
      {"XYZ", "2E8", std::nullopt},
      {"XYZ", "09afAF", std::nullopt},
      {"XYZ", "", std::nullopt},
      {"XYZ", "GHQ-", hex},
      {"XYZ", "$3F8", hex},
      {"XYZ", "0x3F8", hex},
      {"XYZ", "3F8 ", hex},
      {"XYZ", "\xef\xbc\x93", hex},  // full-width three
      // A disabled address is not read: the driver type fixes it.
      {"DED", "GHQ-", std::nullopt},
      {"BPQ", "GHQ-", std::nullopt},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " \"" + c.text + "\"");
    PortRecord record = PortOf(c.type, "7");
    const PortRecord before = record;
    const std::optional<ApplyRefusal> refusal = ApplyWith(record, Field::Address, c.text);
    ASSERT_EQ(refusal.has_value(), c.refusal.has_value());
    if (refusal) {
      EXPECT_EQ(refusal->reason, ApplyRefusal::Reason::BadAddress);
      EXPECT_EQ(refusal->text, *c.refusal);
      EXPECT_EQ(refusal->focus, Field::Address);
      EXPECT_EQ(refusal->flags, platform::kMbIconWarning);
      EXPECT_EQ(record, before);
    } else if (LayoutFor(c.type).IsEnabled(Field::Address)) {
      EXPECT_EQ(FamilyOf(c.type) == DriverFamily::TcpTln ? record.BaudRate : record.HexAddress,
                c.text);
    }
  }
}

// The address is judged after the channels, and after its own length.
TEST(AddressAtApply, ComesAfterTheChannelsAndTheLength) {
  PortRecord record = PortOf("TCP", "6300");
  EditorContents shown = ShownFor(record), dialog = shown;
  dialog[Field::Address].text = "ABC";
  dialog[Field::FwdChannels].text = "9";
  platform::ModelCodePage code_page;
  EXPECT_EQ(ApplyEdit(shown, dialog, record, code_page)->reason,
            ApplyRefusal::Reason::TooManyFwdChannels);
  dialog[Field::FwdChannels].text = "2";
  EXPECT_EQ(ApplyEdit(shown, dialog, record, code_page)->reason,
            ApplyRefusal::Reason::BadAddress);
  dialog[Field::Address].text = "ABCDEFGHIJ";
  EXPECT_EQ(ApplyEdit(shown, dialog, record, code_page)->reason,
            ApplyRefusal::Reason::TextTooLong);
}

// ---------------------------------------------------------------- digit forms

// One text in each form that a number reaches a field in, and whether it is a number
// there: to the numeric fields (a whole number, hexadecimal after a prefix), and to the
// new-port dialog (digits with blanks around them).
struct DigitForm {
  const char* name;
  std::string text;
  std::optional<int32_t> field_number;
  std::optional<int> new_port;
  bool asked_as_12 = false;  // the questions take it as TCP port 12
};

const DigitForm kDigitForms[] = {
    {"ASCII", "12", 12, 12, true},
    {"Arabic-Indic", "\xd9\xa1\xd9\xa2", std::nullopt, std::nullopt},
    {"Extended Arabic-Indic", "\xdb\xb1\xdb\xb2", std::nullopt, std::nullopt},
    {"Devanagari", "\xe0\xa5\xa7\xe0\xa5\xa8", std::nullopt, std::nullopt},
    {"full-width", "\xef\xbc\x91\xef\xbc\x92", std::nullopt, std::nullopt},
    {"superscript", "\xc2\xb9\xc2\xb2", std::nullopt, std::nullopt},
    {"ASCII and Arabic-Indic", "1\xd9\xa2", std::nullopt, std::nullopt},
    {"leading blanks", "  12", 12, 12, true},
    {"blanks around", " 12 ", std::nullopt, 12, true},
    {"a full-width blank before", "\xe3\x80\x80" "12", std::nullopt, std::nullopt},
    {"dollar prefix", "$1F", 31, std::nullopt},
    {"0x prefix", "0x1F", 31, std::nullopt},
    {"0x and full-width digits", "0x\xef\xbc\x91", std::nullopt, std::nullopt},
};

TEST(DigitForms, OnlyAsciiDigitsMakeANumberInEachReading) {
  for (const DigitForm& c : kDigitForms) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FieldNumber(c.text), c.field_number);
    EXPECT_EQ(new_port::CheckPortNumber(c.text, {}).number, c.new_port);
  }
}

// Apply judges each changed numeric field as the key-release check does, with its
// message: a paste reaches the field without a key released in it.
TEST(DigitForms, ApplyRefusesAChangedNumericFieldThatHoldsNoNumber) {
  for (const FieldRow& row : kFields) {
    if (!row.number_message) continue;
    for (const DigitForm& c : kDigitForms) {
      SCOPED_TRACE(texts::TextOf(row.name) + ", " + c.name);
      PortRecord record = PortOf("XYZ", "3F8");  // every field enabled
      record.NumChannels = "99";  // room for every count of forward channels
      record.NumFwdChannels = "0";
      const PortRecord before = record;
      const std::optional<ApplyRefusal> refusal = ApplyWith(record, row.field, c.text);
      if (c.field_number) {  // stored, or refused only as too long for the field
        EXPECT_EQ(refusal.value_or(ApplyRefusal{ApplyRefusal::Reason::TextTooLong}).reason,
                  ApplyRefusal::Reason::TextTooLong);
        continue;
      }
      ASSERT_TRUE(refusal.has_value());
      EXPECT_EQ(refusal->reason, ApplyRefusal::Reason::NotANumber);
      EXPECT_EQ(refusal->text, *NumberMessage(row));
      EXPECT_EQ(refusal->focus, row.field);
      EXPECT_EQ(refusal->flags, platform::kMbOk | platform::kMbIconInformation);
      EXPECT_EQ(record, before);
    }
  }
}

// A TCP port number in another script's digits is not the port number in ASCII digits:
// no question (and Apply refuses it before any question is asked).
TEST(DigitForms, TheQuestionsCompareOnlyAsciiDigits) {
  const std::vector<NumberedPort> listed = {{1, PortOf("TCP", "12")}, {2, PortOf("XYZ", "0")}};
  for (const DigitForm& c : kDigitForms) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> found = {"TCP", "XYZ"};
    EXPECT_EQ(ConflictsOfApply(10, PortOf("TCP", c.text), PortOf("TCP", "0"), listed, found)
                  .size(),
              c.asked_as_12 ? 1u : 0u);
  }
}

// ---------------------------------------------------------------- untouched values

// What the operator did not touch is stored as it was, however the BBS reads it: it
// may have run on it for years.
TEST(UntouchedValues, AreNeverRefused) {
  const struct {
    const char* type;
    Field field;
    std::string stored;
  } cases[] = {
      {"TCP", Field::Address, "ABC"},
      {"TCP", Field::Address, "64006300"},
      {"XYZ", Field::Address, "GHQ-"},
      {"XYZ", Field::Multi, "\xd9\xa3"},
      {"XYZ", Field::Paclen, "\xef\xbc\x91\xef\xbc\x92"},
      {"XYZ", Field::MaxFrame, "q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " \"" + c.stored + "\"");
    PortRecord record = PortOf(c.type, c.field == Field::Address ? c.stored : "3F8");
    if (c.field != Field::Address) record.*RowOf(c.field).record = c.stored;
    const EditorContents shown = ShownFor(record);
    EditorContents dialog = shown;
    dialog[Field::Label].text = "edited elsewhere";
    platform::ModelCodePage code_page;
    ASSERT_EQ(ApplyEdit(shown, dialog, record, code_page), std::nullopt);
    EXPECT_EQ(record.Label, "edited elsewhere");
    EXPECT_EQ(ShownFor(record)[c.field].text, c.stored);
  }
}

}  // namespace
}  // namespace editor
