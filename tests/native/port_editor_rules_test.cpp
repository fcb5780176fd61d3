// The port editor's rules, as tables: the lenient decimal value, driver families with
// their layout and defaults, showing a port, Apply, the fields checked at each key
// release and the number read from them.
#include "ui/port_editor_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "platform/dialogs.h"
#include "shared/pending_names.h"
#include "ui/new_port_rules.h"

namespace editor {
namespace {

// ---------------------------------------------------------------------------------
// The lenient decimal value

TEST(LenientDecimal, ReadsDigitsAfterSpaceAndSignAndNeverFails) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Reading skips leading white space, takes at most one sign, then digits up to the first other
  // character. So "+ 5" and "--5" give 0, since no digit follows the sign, and "1F" stops after 1.
  // Numbers beyond 32 bits stick at the nearest limit instead of wrapping: "2147483648" reads as
  // 2147483647.
  const Case cases[] = {
      {"", 0},           {"abc", 0},        {"-", 0},          {"+", 0},
      {"42", 42},        {"  42", 42},      {"\t\n-7x", -7},   {"+5", 5},
      {"9600 ", 9600},   {"0009600", 9600}, {"12abc34", 12},   {"+ 5", 0},
      {"--5", 0},        {"5-", 5},         {"x12", 0},        {"1F", 1},
      {"2147483647", INT32_MAX},            {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MAX},            {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX},
      {"-99999999999999999999999", INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LenientDecimal(c.text), c.value);
  }
}

// ---------------------------------------------------------------------------------
// The table of fields

// What the editor makes of each row needs these: a room for what Apply stores, a
// label's place, the items of a list, a letter per button, two texts of a tick.
TEST(FieldRows, EachHoldsWhatItsKindNeeds) {
  for (const FieldRow& row : kFields) {
    SCOPED_TRACE(texts::TextOf(row.name));
    EXPECT_FALSE(texts::TextOf(row.name).empty());
    EXPECT_FALSE(texts::TextOf(row.caption).empty());
    EXPECT_GT(row.place.width, 0);
    EXPECT_GT(row.place.height, 0);
    // Room is what the stored text may take, and RoomFor must find the same figure from the record
    // field alone. The typing limit may be smaller than the room but not larger, or the operator
    // could type a text that Apply then refuses.
    if (HoldsText(row)) {
      EXPECT_GT(row.room, 0u) << "every text would be refused";
      EXPECT_EQ(RoomFor(row.record), row.room);
      EXPECT_LE(static_cast<std::size_t>(row.max_length), row.room) << "typed in, refused";
      EXPECT_GT(row.caption_place.width, 0) << "its label has no place";
    } else {
      EXPECT_EQ(row.room, 0u) << "a group or a tick stores only its own texts";
      EXPECT_EQ(RoomFor(row.record), 0u);
    }
    // Lists and button groups are the two kinds with items to pick from. A row of another kind
    // that had items, or one of these without, fails here.
    const bool picked = row.kind == FieldKind::kList || row.kind == FieldKind::kChoice;
    EXPECT_EQ(ItemTexts(row).empty(), !picked);
    // A group's chosen index is used for its items and its letters alike, so the two must have the
    // same length. A list stores the text itself and therefore has no letters.
    EXPECT_EQ(row.letters.size(), row.kind == FieldKind::kChoice ? ItemTexts(row).size() : 0u);
    // With equal texts for ticked and unticked, the stored value could not tell the two states
    // apart.
    EXPECT_TRUE(row.kind != FieldKind::kTick || row.ticked_text != row.unticked_text);
    EXPECT_TRUE(!row.number_message || row.kind == FieldKind::kEdit)
        << "the number check reads an edit box";
    EXPECT_TRUE(!row.caption_click_counts || HasLabel(row));
  }
}

// Every field of the record that a registry value stores is shown by one row.
// Each field explains itself in words of its own, and where its explanation names a
// typing limit ("up to 3 digits", "up to 50 characters", "one digit"), that is the
// row's limit.
TEST(FieldRows, EachHasAnExplanationTrueToItsLimit) {
  std::set<std::string> explanations;
  // Group 1 catches the digits of "up to 50 characters"; group 2 catches "one digit" or "one
  // decimal digit". At most one of them matches, which is how the number is worked out below.
  const std::regex limit(R"(up to (\d+) (?:digits|characters)|(one (?:decimal )?digit))");
  for (const FieldRow& row : kFields) {
    SCOPED_TRACE(texts::TextOf(row.name));
    ASSERT_TRUE(row.help.has_value());
    const std::string explanation = texts::TextOf(*row.help);
    EXPECT_FALSE(explanation.empty());
    EXPECT_TRUE(explanations.insert(explanation).second) << "the same as another field's";
    std::smatch named;
    if (std::regex_search(explanation, named, limit)) {
      // The wording "one digit" carries no figure to convert, so a match of group 2 stands for 1;
      // otherwise group 1 is turned into a number and compared with the row's typing limit.
      EXPECT_EQ(named[2].matched ? 1 : std::stoi(named[1]), row.max_length) << explanation;
    } else if (row.max_length > 0 && row.number_message) {
      ADD_FAILURE() << "a numeric field with a typing limit that its explanation leaves out";
    }
  }
}

TEST(FieldRows, ShowEachFieldOfTheStoredValuesOnce) {
  for (const PortValue& value : kPortValues) {
    for (int i = 0; i < value.field_count; ++i) {
      SCOPED_TRACE(std::string(value.name) + " part " + std::to_string(i));
      // Rows and values are matched by pointer to the record's member, not by name. A count of 0
      // would be a stored field that the editor cannot show, and 2 would let two controls write
      // the same field.
      EXPECT_EQ(std::count_if(kFields.begin(), kFields.end(),
                              [&](const FieldRow& row) { return row.record == value.fields[i]; }),
                1);
    }
  }
}

// Through each row alone: the record's text is shown, and a change of the field is read
// back, told from what was shown, and stored in the row's own record field, named by its
// registry value.
TEST(FieldRows, EachShowsAndStoresItsOwnRecordField) {
  const platform::ModelCodePage code_page;
  for (const FieldRow& row : kFields) {
    SCOPED_TRACE(texts::TextOf(row.name));
    PortRecord record{};
    record.MarkRead();
    record.Driver = "XYZ";     // a type that fixes no value
    record.NumChannels = "9";  // room for the Fwd channels
    const std::string before = row.kind == FieldKind::kChoice   ? std::string(row.letters[0])
                               : row.kind == FieldKind::kTick   ? std::string(row.unticked_text)
                               : row.field == Field::DriverType ? "XYZ"
                                                                : "1";
    record.*row.record = before;
    const EditorContents shown = ViewOf(record);
    EditorContents dialog = shown;
    std::string after = "2";
    switch (row.kind) {
      case FieldKind::kChoice:
        EXPECT_EQ(shown[row.field].chosen, 0);
        dialog[row.field].chosen = 1;
        after = row.letters[1];
        break;
      case FieldKind::kTick:
        EXPECT_FALSE(shown[row.field].ticked);
        dialog[row.field].ticked = true;
        after = row.ticked_text;
        break;
      default:
        EXPECT_EQ(shown[row.field].text, before);
        if (row.field == Field::DriverType) after = "ABC";
        dialog[row.field].text = after;
        break;
    }
    EXPECT_FALSE(SameIn(row, shown, dialog));
    ASSERT_EQ(ApplyEdit(shown, dialog, record, code_page), std::nullopt);
    EXPECT_EQ(record.*row.record, after);
    EXPECT_EQ(record.Edited,
              (std::set<std::string, std::less<>>{std::string(ValueOfField(row.record).name)}));
  }
}

// The cells that the rows declare agree with their design places: the fields that start
// a column share its left edge, a label stands left of its field in the column before
// it, and no two controls of one parent share a cell.
TEST(FieldRows, TheirCellsAgreeWithTheirPlaces) {
  std::set<std::tuple<bool, int, int, int>> taken;  // in the options group, band, column, row
  for (const vcl::Cell& cell : {kOptionsGroupCell, kApplyCell, kCancelCell})
    taken.insert({false, cell.band, cell.column, cell.row});
  ASSERT_EQ(taken.size(), 3u);
  for (const FieldRow& row : kFields) {
    SCOPED_TRACE(texts::TextOf(row.name));
    EXPECT_TRUE(taken.insert({row.in_options, row.cell.band, row.cell.column, row.cell.row}).second)
        << "a cell taken twice";
    for (const FieldRow& other : kFields) {
      if (&other == &row || other.in_options != row.in_options ||
          other.cell.band != row.cell.band || other.cell.column != row.cell.column)
        continue;
      EXPECT_EQ(row.place.left, other.place.left)
          << "apart from " << texts::TextOf(other.name) << " in their column";
    }
    if (!HasLabel(row)) continue;
    const vcl::Cell caption = CaptionCell(row);
    EXPECT_GE(caption.column, 0) << "no column before the field for its label";
    EXPECT_EQ(caption.align, vcl::Align::kEnd);
    EXPECT_TRUE(taken.insert({false, caption.band, caption.column, caption.row}).second)
        << "its label's cell taken twice";
    EXPECT_LT(row.caption_place.left + row.caption_place.width, row.place.left)
        << "its label's place reaches its field";
  }
}

// ---------------------------------------------------------------------------------
// Driver families: layout and defaults

TEST(DriverLayout, ByExactDriverTypeText) {
  // Types are compared as exact text. "tcp", "ded" and "TCP " with its blank match none of the
  // known names, so they fall into the Other family with all four fields enabled. DED and KAM are
  // in that family as well, but with the address disabled.
  struct Case {
    const char* type;
    DriverFamily family;
    bool multi, com, speed, address;
    std::optional<std::string_view> caption;
  };
  const Case cases[] = {
      {"BPQ", DriverFamily::BpqAgw, true, true, false, false, std::nullopt},
      {"AGW", DriverFamily::BpqAgw, true, false, false, false, std::nullopt},
      {"TCP", DriverFamily::TcpTln, false, true, false, true, "TCP Port:"},
      {"TLN", DriverFamily::TcpTln, false, true, false, true, "TLN Port:"},
      {"DED", DriverFamily::Other, true, true, true, false, "Hex address:"},
      {"KAM", DriverFamily::Other, true, true, true, false, "Hex address:"},
      {"XYZ", DriverFamily::Other, true, true, true, true, "Hex address:"},
      {"", DriverFamily::Other, true, true, true, true, "Hex address:"},
      {"bpq", DriverFamily::Other, true, true, true, true, "Hex address:"},
      {"tcp", DriverFamily::Other, true, true, true, true, "Hex address:"},
      {"ded", DriverFamily::Other, true, true, true, true, "Hex address:"},
      {"TCP ", DriverFamily::Other, true, true, true, true, "Hex address:"},
      {"BP", DriverFamily::Other, true, true, true, true, "Hex address:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.type + "'");
    EXPECT_EQ(FamilyOf(c.type), c.family);
    const DriverLayout layout = LayoutFor(c.type);
    EXPECT_EQ(layout.Enabled(Field::Multi), c.multi);
    EXPECT_EQ(layout.Enabled(Field::Com), c.com);
    EXPECT_EQ(layout.Enabled(Field::Speed), c.speed);
    EXPECT_EQ(layout.Enabled(Field::Address), c.address);
    // No caption is expected for BPQ and AGW, whose address field is disabled. DED and KAM have it
    // disabled too and still get "Hex address:". AddressCaptionOf answers "Hex address:" for BPQ,
    // as the ViewOf test below shows.
    EXPECT_EQ(layout.address_caption, c.caption);
  }
}

TEST(DriverDefaults, ByFamilyWithTheDriverTypeAsLabel) {
  struct Case {
    const char* type;
    const char* address;  // nullptr: the address is kept
    const char* com;
    const char* speed;    // nullptr: the speed and the multi-channel number are kept
  };
  const Case cases[] = {
      {"BPQ", nullptr, "8", nullptr},
      {"AGW", nullptr, "8", nullptr},
      {"TCP", "6300", "8", nullptr},
      {"TLN", "23", "8", nullptr},
      {"DED", "3f8", "1", "9600"},  // the disabled address field still gets "3f8"
      {"KAM", "3f8", "1", "9600"},
      {"", "3f8", "1", "9600"},
      {"tcp", "3f8", "1", "9600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.type + "'");
    // The defaults come in two parts: values holds contents for the fields, and loaded lists those
    // that are to be put into the dialog. A field missing from loaded keeps what the operator
    // sees, so its entry in values is not looked at here.
    const DriverDefaults d = DefaultsFor(c.type);
    auto loads = [&d](Field field) {
      return std::find(d.loaded.begin(), d.loaded.end(), field) != d.loaded.end();
    };
    EXPECT_EQ(loads(Field::Address), c.address != nullptr);
    if (c.address) {
      EXPECT_EQ(d.values[Field::Address].text, c.address);
    }
    EXPECT_EQ(d.values[Field::Com].text, c.com);
    // Speed and Multi go together: both are loaded for the Other family and both are kept for BPQ,
    // AGW, TCP and TLN.
    EXPECT_EQ(loads(Field::Speed), c.speed != nullptr);
    EXPECT_EQ(loads(Field::Multi), c.speed != nullptr);
    if (c.speed) {
      EXPECT_EQ(d.values[Field::Speed].text, c.speed);
      EXPECT_EQ(d.values[Field::Multi].text, "0");
    }
    EXPECT_EQ(d.values[Field::Label].text, c.type);
    // The same for every family; the tick "Disable" never changes.
    EXPECT_FALSE(loads(Field::Disabled));
    // The driver type is what the defaults are chosen by, so they must not set it themselves.
    EXPECT_FALSE(loads(Field::DriverType));
    for (Field field : {Field::Com, Field::Channels, Field::Paclen, Field::MaxFrame,
                        Field::FwdChannels, Field::Label, Field::PortUse, Field::MaxBlock,
                        Field::FwdMinute, Field::FwdPeriod, Field::UiLists, Field::Yapp,
                        Field::Gateway, Field::ReadOnly})
      EXPECT_TRUE(loads(field)) << static_cast<int>(field);
    EXPECT_EQ(d.values[Field::Channels].text, "7");
    EXPECT_EQ(d.values[Field::Paclen].text, "250");
    EXPECT_EQ(d.values[Field::MaxFrame].text, "4");
    EXPECT_EQ(d.values[Field::MaxBlock].text, "50");
    EXPECT_EQ(d.values[Field::FwdMinute].text, "00");
    EXPECT_EQ(d.values[Field::FwdPeriod].text, "30");
    EXPECT_EQ(d.values[Field::FwdChannels].text, "2");
    // The chosen index is turned into its item's text before comparing, so the check states which
    // button is meant rather than its position.
    EXPECT_EQ(texts::TextOf(kPortUseItems[d.values[Field::PortUse].chosen]), "Guest");
    EXPECT_FALSE(d.values[Field::UiLists].ticked || d.values[Field::Yapp].ticked || d.values[Field::Gateway].ticked);
    EXPECT_TRUE(d.values[Field::ReadOnly].ticked);
  }
}

// ---------------------------------------------------------------------------------
// Showing a port

// The numbers from A to B when the explanation says that the list offers them ("the
// list offers 1 to 10"); none when it names no range.
std::optional<std::vector<std::string>> OfferedRange(const FieldRow& row) {
  static const std::regex range(R"(offers (\d+) to (\d+))");
  const std::string explanation = texts::TextOf(*row.help);
  std::smatch named;
  if (!std::regex_search(explanation, named, range)) return std::nullopt;
  std::vector<std::string> numbers;
  for (int n = std::stoi(named[1]); n <= std::stoi(named[2]); ++n)
    numbers.push_back(std::to_string(n));
  return numbers;
}

// What each list offers, the BBS can take: a decimal number, each once and rising, that
// Apply stores as it stands when it is picked; the range that its explanation promises;
// a speed "in bauds" that a PC's serial port runs at (its clock's 115200 bauds divided
// by a whole number). Showing a stored number selects its item however it is written,
// and a stored text that is no item's number is shown as an item of its own, last.
TEST(ListItems, AreNumbersThatTheBbsTakesAndAStoredNumberSelectsItsItem) {
  const platform::ModelCodePage code_page;
  for (const FieldRow& row : kFields) {
    if (row.kind != FieldKind::kList) continue;
    SCOPED_TRACE(texts::TextOf(row.name));
    const std::vector<std::string> items = ItemTexts(row);
    ASSERT_FALSE(items.empty());
    if (const auto range = OfferedRange(row)) EXPECT_EQ(items, *range) << "as it says";
    const bool bauds = texts::TextOf(*row.help).find("in bauds") != std::string::npos;
    int32_t below = 0;
    for (int index = 0; index < static_cast<int>(items.size()); ++index) {
      const std::string& item = items[index];
      SCOPED_TRACE(item);
      const std::optional<int32_t> number = FieldNumber(item);
      ASSERT_TRUE(number.has_value() && std::to_string(*number) == item) << "a decimal number";
      EXPECT_GT(*number, below) << "rising, each once";
      below = *number;
      if (bauds) EXPECT_EQ(115200 % *number, 0) << "no serial port's speed";
      EXPECT_EQ(ChoiceIn(row.items, item), (ListChoice{index, std::nullopt}));
      EXPECT_EQ(ChoiceIn(row.items, "00" + item), (ListChoice{index, std::nullopt}));

      PortRecord record{};
      record.MarkRead();
      record.Driver = "XYZ";  // a type that enables every list and fixes none
      record.NumChannels = "9";  // room for the Fwd channels
      const EditorContents shown = ViewOf(record);
      EditorContents dialog = shown;
      dialog[row.field].text = item;  // picked
      ASSERT_EQ(ApplyEdit(shown, dialog, record, code_page), std::nullopt);
      EXPECT_EQ(record.*row.record, item);
    }
    const std::string beyond = std::to_string(below + 1);
    EXPECT_EQ(ChoiceIn(row.items, beyond), (ListChoice{static_cast<int>(items.size()), beyond}));
  }
}

TEST(ListItems, TheModeOffersItsThreeUsesByTheirLetters) {
  using Items = std::vector<std::string_view>;
  EXPECT_EQ(ItemTexts(RowOf(Field::PortUse)), (std::vector<std::string>{"Users", "Guest", "BBS"}));
  EXPECT_EQ(Items(kPortUseLetters.begin(), kPortUseLetters.end()), (Items{"U", "G", "B"}));
}

// The twelve known speeds have indexes 0 to 11. The text is read as a lenient decimal, so "9600bd"
// and "009600" both select index 5. A number that is not listed goes in as an extra item at 12
// with its text untouched: "99999999999" stays whole although its value does not fit 32 bits.
TEST(SpeedChoice, SelectsAKnownSpeedByValueElseAppendsTheTextAsItem12) {
  struct Case {
    const char* baud_rate;
    ListChoice choice;
  };
  const Case cases[] = {
      {"300", {0, std::nullopt}},         {"9600", {5, std::nullopt}},
      {"  9600", {5, std::nullopt}},      {"009600", {5, std::nullopt}},
      {"9600bd", {5, std::nullopt}},      {"+9600", {5, std::nullopt}},
      {"115200", {11, std::nullopt}},     {"6300", {12, "6300"}},
      {"", {12, ""}},                     {"0", {12, "0"}},
      {"-9600", {12, "-9600"}},           {"99999999999", {12, "99999999999"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud_rate);
    EXPECT_EQ(SpeedChoice(c.baud_rate), c.choice);
  }
}

// Ten ports take indexes 0 to 9, so the extra item is 10. " 3x" reads as 3 and selects index 2;
// "COM3" starts with a letter, reads as 0 and is appended as it stands, which keeps an unusual
// stored text visible.
TEST(ComChoice, SelectsPorts1To10ElseAppendsTheTextAsItem10) {
  struct Case {
    const char* com;
    ListChoice choice;
  };
  const Case cases[] = {
      {"1", {0, std::nullopt}},   {"3", {2, std::nullopt}},  {" 3x", {2, std::nullopt}},
      {"10", {9, std::nullopt}},  {"", {10, ""}},            {"0", {10, "0"}},
      {"11", {10, "11"}},         {"-1", {10, "-1"}},        {"COM3", {10, "COM3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.com);
    EXPECT_EQ(ComChoice(c.com), c.choice);
  }
}

TEST(PortUseIndex, OnlyTheThreeCapitalLetters) {
  EXPECT_EQ(PortUseIndex("U"), 0);
  EXPECT_EQ(PortUseIndex("G"), 1);
  EXPECT_EQ(PortUseIndex("B"), 2);
  // The whole text must be one of the letters: "UG" begins with a valid one and still gives -1,
  // the index for no button chosen.
  for (const char* other : {"", "u", "X", "UG"}) EXPECT_EQ(PortUseIndex(other), -1) << other;
}

// Fills just the fields that the address test needs. BaudRate has two uses: it is the speed for
// most types, and the port number for TCP and TLN.
PortRecord RecordWith(const char* driver, const char* baud_rate, const char* hex_address) {
  PortRecord record{};
  record.Driver = driver;
  record.BaudRate = baud_rate;
  record.HexAddress = hex_address;
  return record;
}

TEST(ViewOf, AddressFieldShowsThePortNumberOnlyForExactlyTcpAndTln) {
  struct Case {
    const char* driver;
    std::string_view caption;
    const char* address;
  };
  const Case cases[] = {
      {"TCP", "TCP Port:", "6300"},
      {"TLN", "TLN Port:", "6300"},
      {"tcp", "Hex address:", "3f8"},
      {"BPQ", "Hex address:", "3f8"},
      {"", "Hex address:", "3f8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    // The same record is shown under different types, with 6300 as BaudRate and 3f8 as HexAddress,
    // so the expected address tells which of the two fields was used. Small "tcp" is not the known
    // type and therefore shows 3f8.
    const EditorContents view = ViewOf(RecordWith(c.driver, "6300", "3f8"));
    EXPECT_EQ(view[Field::DriverType].text, c.driver);
    EXPECT_EQ(AddressCaptionOf(c.driver), c.caption);
    EXPECT_EQ(view[Field::Address].text, c.address);
    EXPECT_EQ(view[Field::Speed].text, "6300");  // the TCP port also shows as a speed, appended
  }
}

TEST(ViewOf, TicksOnlyForTheExactTexts) {
  PortRecord record{};
  const EditorContents none = ViewOf(record);
  EXPECT_FALSE(none[Field::Disabled].ticked || none[Field::UiLists].ticked || none[Field::Yapp].ticked || none[Field::Gateway].ticked || none[Field::ReadOnly].ticked);
  // An empty PortUse leaves the group without a chosen button, instead of falling back to the
  // first.
  EXPECT_EQ(none[Field::PortUse].chosen, -1);
  EXPECT_EQ(none[Field::Com].text, "");

  // Near misses in capitals or with a trailing blank count as unticked. ApplyEditTest relies on
  // this as well: a stored "TRUE" is shown unticked and must survive an Apply that leaves the tick
  // alone.
  for (const char* not_true : {"false", "TRUE", "True", "true "}) {
    record.Disabled = not_true;
    EXPECT_FALSE(ViewOf(record)[Field::Disabled].ticked) << not_true;
  }
  record.Disabled = "true";
  record.UiListsFlag = "L";
  record.YappFlag = "y";  // small letters tick nothing
  record.GatewayFlag = "W";
  record.ReadOnlyFlag = "R";
  record.PortUse = "B";
  const EditorContents view = ViewOf(record);
  EXPECT_TRUE(view[Field::Disabled].ticked);
  EXPECT_TRUE(view[Field::UiLists].ticked);
  EXPECT_FALSE(view[Field::Yapp].ticked);
  EXPECT_TRUE(view[Field::Gateway].ticked);
  EXPECT_TRUE(view[Field::ReadOnly].ticked);
  EXPECT_EQ(view[Field::PortUse].chosen, 2);
}

TEST(ViewOf, EditTextsComeFromTheirFieldsWhole) {
  PortRecord record{};
  record.NumChannels = "1234";
  record.NumFwdChannels = "2";
  record.Paclen = "250";
  record.MaxFrame = "4";
  record.MultiChannel = "9";
  record.MaxBlock = "12345";  // longer than maxBlockEdit's MaxLength: shown whole
  record.FwdPeriod = "30";
  record.FwdMinute = "00";
  record.Label = std::string(50, 'L');
  // Com and speed are the exceptions to showing the stored text as it is: a recognised number
  // shows its list item, so " 3x" becomes "3" and "009600" becomes "9600". The record itself is
  // not changed by this.
  record.Com = " 3x";     // the item of its number
  record.BaudRate = "009600";
  const EditorContents view = ViewOf(record);
  EXPECT_EQ(view[Field::Com].text, "3");
  EXPECT_EQ(view[Field::Speed].text, "9600");
  EXPECT_EQ(view[Field::Channels].text, "1234");
  EXPECT_EQ(view[Field::FwdChannels].text, "2");
  EXPECT_EQ(view[Field::Paclen].text, "250");
  EXPECT_EQ(view[Field::MaxFrame].text, "4");
  EXPECT_EQ(view[Field::Multi].text, "9");
  EXPECT_EQ(view[Field::MaxBlock].text, "12345");
  EXPECT_EQ(view[Field::FwdPeriod].text, "30");
  EXPECT_EQ(view[Field::FwdMinute].text, "00");
  EXPECT_EQ(view[Field::Label].text, std::string(50, 'L'));
}

// ---------------------------------------------------------------------------------
// Applying an edit

class ApplyEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = {};
    dialog_ = {};
    // A record as the loader leaves it, with texts Apply must replace or keep.
    record_.Com = "2";
    record_.Driver = "OLD";
    record_.BaudRate = "1200";
    record_.HexAddress = "2F8";
    record_.Label = "old label";
    record_.PortUse = "U";
    record_.UiListsFlag = "L";
    record_.MarkRead();
    shown_ = ShownFor(record_);

    dialog_[Field::Com].text = "3";
    dialog_[Field::MaxBlock].text = "50";
    dialog_[Field::MaxFrame].text = "4";
    dialog_[Field::FwdMinute].text = "00";
    dialog_[Field::Channels].text = "7";
    dialog_[Field::FwdPeriod].text = "30";
    dialog_[Field::FwdChannels].text = "2";
    dialog_[Field::Multi].text = "5";
    dialog_[Field::Speed].text = "9600";
    dialog_[Field::Address].text = "3F8";
    dialog_[Field::PortUse].chosen = 1;
    dialog_[Field::Paclen].text = "250";
    dialog_[Field::Label].text = "Radio";
    dialog_[Field::ReadOnly].ticked = true;
  }

  // The dialog as the layout leaves it for `type`.
  void LayOut(const std::string& type) {
    dialog_[Field::DriverType].text = type;
    const DriverLayout layout = LayoutFor(type);
    dialog_.enabled = layout.EnabledBoxes();
  }

  void ExpectRecordUnchanged(const PortRecord& before) { EXPECT_EQ(before, record_); }

  // The dialog as the editor shows `record`: what its controls then hold.
  static EditorContents ShownFor(const PortRecord& record) {
    EditorContents shown = ViewOf(record);
    const DriverLayout layout = LayoutFor(shown[Field::DriverType].text);
    shown.enabled = layout.EnabledBoxes();
    return shown;
  }

  PortRecord record_{};
  // What the controls held when the editor opened, and below it what they hold at Apply. A control
  // that is equal in both counts as untouched.
  EditorContents shown_;
  EditorContents dialog_;
  platform::ModelCodePage code_page_;
};

TEST_F(ApplyEditTest, DriverTypeDecidesTheFixedFields) {
  struct Case {
    const char* type;
    const char* address;  // addressEdit's text
    const char *driver, *com, *baud_rate, *hex_address, *multi_channel;
  };
  // TCP and TLN store the address text as BaudRate and "0" for Com, HexAddress and MultiChannel.
  // BPQ keeps Com but fixes MultiChannel at "1"; AGW does the reverse, fixing Com at "0" and
  // keeping Multi's 5. Both store "0" as speed and address. A type outside the known names, even a
  // single blank, stores the controls as typed.
  const Case cases[] = {
      {"TCP", "6300", "TCP", "0", "6300", "0", "0"},
      {"TLN", "23", "TLN", "0", "23", "0", "0"},
      {"BPQ", "3F8", "BPQ", "3", "0", "0", "1"},  // Multi 5 is stored as 1
      {"AGW", "3F8", "AGW", "0", "0", "0", "5"},
      {"DED", "3F8", "DED", "3", "9600", "0", "5"},  // disabled address stores "0"
      {"KAM", "3F8", "KAM", "3", "9600", "0", "5"},
      {"XYZ", "3F8", "XYZ", "3", "9600", "3F8", "5"},
      {"tcp", "6300", "tcp", "3", "9600", "6300", "5"},  // small letters: any other text
      {" ", "3F8", " ", "3", "9600", "3F8", "5"},       // blanks are not empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    LayOut(c.type);
    dialog_[Field::Address].text = c.address;
    // ApplyEdit writes into the record it is given, so a fresh copy keeps one case from becoming
    // the starting point of the next.
    PortRecord record = record_;
    ASSERT_EQ(ApplyEdit(shown_, dialog_, record, code_page_), std::nullopt);
    EXPECT_EQ(record.Driver, c.driver);
    EXPECT_EQ(record.Com, c.com);
    EXPECT_EQ(record.BaudRate, c.baud_rate);
    EXPECT_EQ(record.HexAddress, c.hex_address);
    EXPECT_EQ(record.MultiChannel, c.multi_channel);
  }
}

// Only what the operator changed is written into the record and named for the save;
// every other field keeps its text as stored, however the editor showed it.
TEST_F(ApplyEditTest, OnlyChangedFieldsAndFixedValuesAreWrittenAndNamed) {
  PortRecord stored{};
  stored.MarkRead();
  stored.Driver = "XYZ";  // a driver type that fixes no value
  stored.Disabled = "TRUE";  // shown unticked
  stored.FwdMinute = stored.FwdPeriod = "%s%n";
  stored.MultiChannel = "";
  stored.Paclen = "80";
  stored.Label = std::string(60, 'x');  // longer than its field, kept while unchanged
  stored.MaxBlock = "50";
  struct Case {
    const char* what;
    void (*edit)(EditorContents&);
    std::set<std::string, std::less<>> edited;
  };
  const Case cases[] = {
      {"nothing", [](EditorContents&) {}, {}},
      {"Paclen", [](EditorContents& d) { d[Field::Paclen].text = "128"; }, {"Paclen"}},
      {"a letter of Mode", [](EditorContents& d) { d[Field::Yapp].ticked = true; }, {"Mode"}},
      {"the minute", [](EditorContents& d) { d[Field::FwdMinute].text = "05"; }, {"FwdPeriode"}},
      {"the tick", [](EditorContents& d) { d[Field::Disabled].ticked = true; }, {"Disabled"}},
      {"BPQ's fixed values",
       [](EditorContents& d) {
         d[Field::DriverType].text = "BPQ";
         d.SetEnabled(Field::Speed, false);
         d.SetEnabled(Field::Address, false);
       },
       {"BaudRate", "Canal", "Driver", "HexAddress"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PortRecord record = stored;
    const EditorContents shown = ShownFor(stored);
    EditorContents dialog = shown;
    c.edit(dialog);
    ASSERT_EQ(ApplyEdit(shown, dialog, record, code_page_), std::nullopt);
    EXPECT_EQ(record.Edited, c.edited);
    EXPECT_EQ(record.pending(), Pending::kApplied);
    for (const PortValue& value : kPortValues) {
      if (!c.edited.contains(value.name)) {
        EXPECT_EQ(FieldsOf(record, value.name), FieldsOf(stored, value.name)) << value.name;
      }
    }
  }
}

// A field is changed when the control it is taken from holds something else than it
// showed: a TCP port's Multi showed its Canal "3" (which TCP fixes at "0"); after DED
// is picked, Multi's "0" is a change, and Canal is written "0".
TEST_F(ApplyEditTest, ChangesAreThoseOfTheControlsNotOfTheValuesTheyGive) {
  PortRecord tcp{};
  tcp.MarkRead();
  tcp.Driver = "TCP";
  tcp.MultiChannel = "3";
  tcp.BaudRate = "6300";
  const EditorContents shown = ShownFor(tcp);
  EditorContents dialog = shown;
  dialog[Field::DriverType].text = "DED";
  dialog.SetEnabled(Field::Speed, true);
  dialog.SetEnabled(Field::Address, false);
  dialog[Field::Multi].text = "0";
  ASSERT_EQ(ApplyEdit(shown, dialog, tcp, code_page_), std::nullopt);
  EXPECT_EQ(tcp.MultiChannel, "0");
  EXPECT_TRUE(tcp.Edited.contains("Canal"));
}

// A field changed back in a later opening stays named: the save then finds nothing to
// change in it. Names add up over openings.
TEST_F(ApplyEditTest, EditedValuesAddUpOverOpenings) {
  LayOut("XYZ");
  // Replaces the whole dialog, its type included, by what was shown. The type is then "OLD" as
  // stored, and Paclen is the one control that differs.
  dialog_ = shown_;
  dialog_[Field::Paclen].text = "128";
  ASSERT_EQ(ApplyEdit(shown_, dialog_, record_, code_page_), std::nullopt);
  // The second opening is shown from the record that the first Apply changed, so Paclen's "128" is
  // no longer a difference. Its name stays in the result because Edited lives in the record and is
  // added to, not replaced.
  const EditorContents reopened = ShownFor(record_);
  EditorContents again = reopened;
  again[Field::Label].text = "new";
  ASSERT_EQ(ApplyEdit(reopened, again, record_, code_page_), std::nullopt);
  EXPECT_EQ(record_.Edited, (std::set<std::string, std::less<>>{"Label", "Paclen"}));
  EXPECT_EQ(record_.Paclen, "128");
  EXPECT_EQ(record_.Label, "new");
}

// Limits count the text as the BBS reads it: bytes of the system's ANSI code page.
TEST_F(ApplyEditTest, LimitsCountBytesOfTheAnsiCodePage) {
  const std::string kanji25 = [] {
    std::string text;
    for (int i = 0; i < 25; ++i) text += "\xe6\x97\xa5";  // 25 characters, 50 bytes in 932
    return text;
  }();
  struct Case {
    std::string label;
    bool double_byte;
    bool refused;
  };
  // The label has room for 50 bytes. In the double-byte page 25 characters of two bytes fill it
  // exactly, and one more letter makes 51. In the other page 50 such characters take 50 bytes and
  // fit, although their UTF-8 text is 150 bytes long.
  const Case cases[] = {
      {kanji25, true, false},
      {kanji25 + "x", true, true},
      {kanji25 + kanji25, false, false},  // 50 characters of one byte each ("?" where lacking)
      {std::string(51, 'x'), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LayOut("XYZ");
    dialog_[Field::Label].text = c.label;
    PortRecord record = record_;
    const std::optional<ApplyRefusal> refusal =
        ApplyEdit(shown_, dialog_, record, platform::ModelCodePage(c.double_byte));
    EXPECT_EQ(refusal.has_value(), c.refused);
    if (!c.refused) {
      // The record keeps the text as typed. Conversion to the code page serves for measuring, and
      // the "?" of characters that are lacking there does not reach the record.
      EXPECT_EQ(record.Label, c.label);
    }
  }
}

TEST_F(ApplyEditTest, TcpPortIsStoredEvenWhileTheAddressBoxIsDisabled) {
  LayOut("TCP");
  dialog_[Field::Address].text = "6300";
  dialog_.SetEnabled(Field::Address, false);
  ASSERT_EQ(ApplyEdit(shown_, dialog_, record_, code_page_), std::nullopt);
  EXPECT_EQ(record_.BaudRate, "6300");
  EXPECT_EQ(record_.HexAddress, "0");
}

TEST_F(ApplyEditTest, CopiesEveryControlAndSetsTheFlags) {
  LayOut("XYZ");
  dialog_[Field::Yapp].ticked = true;
  dialog_[Field::Gateway].ticked = true;
  dialog_[Field::ReadOnly].ticked = false;
  dialog_[Field::Disabled].ticked = true;
  record_ = new_port::CopyOfSettings(record_, PortRecord{});  // on a number not listed
  ASSERT_EQ(ApplyEdit(shown_, dialog_, record_, code_page_), std::nullopt);
  EXPECT_EQ(record_.pending(), Pending::kAdded);
  EXPECT_EQ(record_.MaxBlock, "50");
  EXPECT_EQ(record_.MaxFrame, "4");
  EXPECT_EQ(record_.FwdMinute, "00");
  EXPECT_EQ(record_.NumChannels, "7");
  EXPECT_EQ(record_.FwdPeriod, "30");
  EXPECT_EQ(record_.NumFwdChannels, "2");
  EXPECT_EQ(record_.PortUse, "G");
  EXPECT_EQ(record_.Paclen, "250");
  EXPECT_EQ(record_.Label, "Radio");
  EXPECT_EQ(record_.UiListsFlag, "");
  EXPECT_EQ(record_.YappFlag, "Y");
  EXPECT_EQ(record_.GatewayFlag, "W");
  EXPECT_EQ(record_.ReadOnlyFlag, "");
  EXPECT_EQ(record_.Disabled, "true");
}

TEST_F(ApplyEditTest, EmptySelectionsStoreEmptyTexts) {
  LayOut("XYZ");
  dialog_[Field::Speed].text = "";  // speed list enabled, nothing selected
  dialog_[Field::Com].text = "";
  // No button is chosen although "U" was shown, which counts as a change and clears the letter.
  // Speed and Com likewise go from a shown text to an empty one, and that is stored without a
  // refusal.
  dialog_[Field::PortUse].chosen = -1;
  dialog_[Field::UiLists].ticked = dialog_[Field::Yapp].ticked = dialog_[Field::Gateway].ticked = dialog_[Field::ReadOnly].ticked = false;
  ASSERT_EQ(ApplyEdit(shown_, dialog_, record_, code_page_), std::nullopt);
  EXPECT_EQ(record_.BaudRate, "");
  EXPECT_EQ(record_.Com, "");
  EXPECT_EQ(record_.PortUse, "");
  EXPECT_EQ(record_.Disabled, "") << "left unticked as shown: kept as stored";
  EXPECT_EQ(record_.ReadOnlyFlag, "");
}

TEST_F(ApplyEditTest, EachPortUseButtonStoresItsLetter) {
  LayOut("BPQ");
  // Index 0 is what was shown, so "U" is simply kept; the other three are changes, with -1 storing
  // an empty text.
  const std::pair<int, const char*> cases[] = {{0, "U"}, {1, "G"}, {2, "B"}, {-1, ""}};
  for (const auto& [index, letter] : cases) {
    SCOPED_TRACE(index);
    dialog_[Field::PortUse].chosen = index;
    PortRecord record = record_;
    ASSERT_EQ(ApplyEdit(shown_, dialog_, record, code_page_), std::nullopt);
    EXPECT_EQ(record.PortUse, letter);
  }
}

TEST_F(ApplyEditTest, ChecksRefuseInOrderAndChangeNothing) {
  struct Case {
    const char* type;
    const char* channels;
    const char* fwd_channels;
    std::optional<ApplyRefusal::Reason> refusal;
  };
  using R = ApplyRefusal::Reason;
  // The driver type is checked first, then the channel counts, then whether a text is a number. "
  // 10" and "9x" show the last step: they compare as 10 and 9, which passes the count, and "9x" is
  // refused afterwards. "$10" and "0x10" are both 16 and therefore equal, while "10" against
  // "0x10" is 10 against 16.
  const Case cases[] = {
      {"", "2", "3", R::NoDriverType},  // the channels are not looked at
      {"", "2", "2", R::NoDriverType},
      {"BPQ", "2", "3", R::TooManyFwdChannels},
      {"BPQ", "", "1", R::TooManyFwdChannels},  // empty counts as 0
      {"BPQ", "2", "2", std::nullopt},
      {"BPQ", "0", "", std::nullopt},
      {"BPQ", "0", "-1", std::nullopt},
      {"BPQ", " 10", "9x", R::NotANumber},  // counted as 9, yet no number to the BBS
      // Counted as the key-release check reads them: hexadecimal too.
      {"BPQ", "0x10", "3", std::nullopt},
      {"BPQ", "0x2", "3", R::TooManyFwdChannels},
      {"BPQ", "$10", "0x10", std::nullopt},
      {"BPQ", "10", "0x10", R::TooManyFwdChannels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.channels + " " + c.fwd_channels);
    LayOut(c.type);
    dialog_[Field::Channels].text = c.channels;
    dialog_[Field::FwdChannels].text = c.fwd_channels;
    PortRecord record = record_;
    const std::optional<ApplyRefusal> refusal = ApplyEdit(shown_, dialog_, record, code_page_);
    ASSERT_EQ(refusal.has_value(), c.refusal.has_value());
    // An accepted edit changes the record, so the comparison below applies to refused ones.
    if (!refusal) continue;
    EXPECT_EQ(refusal->reason, *c.refusal);
    // Refusing must come before the first write: a record that was partly filled when a later
    // check failed would differ here.
    EXPECT_EQ(record, record_);
  }
}

TEST_F(ApplyEditTest, RefusalMessagesAndFlags) {
  LayOut("");
  // The result is dereferenced at once, which is valid because an empty type is refused. This
  // refusal names no field to focus and has no warning icon, unlike the one for the channels.
  const ApplyRefusal no_type = *ApplyEdit(shown_, dialog_, record_, code_page_);
  EXPECT_EQ(no_type.text, "Plase, select a port type");
  EXPECT_EQ(no_type.flags, platform::kMbOk);
  EXPECT_EQ(no_type.focus, std::nullopt);

  LayOut("BPQ");
  // SetUp has 7 channels, so 8 is one too many, and the focus goes to the Fwd field rather than to
  // the channel count.
  dialog_[Field::FwdChannels].text = "8";
  const ApplyRefusal fwd = *ApplyEdit(shown_, dialog_, record_, code_page_);
  EXPECT_EQ(fwd.text, "Number of Fwd Channels must be equal or minor of Num.Channels");
  EXPECT_EQ(fwd.flags, platform::kMbIconWarning);
  EXPECT_EQ(fwd.focus, Field::FwdChannels);
}

// One text that is one character longer than its room, with the complete message expected. The
// name becomes part of the test's name, so it must be unique and made of letters and digits.
struct TooLong {
  const char* name;
  const char* type;
  Field field;
  std::string text;
  const char* message;
};

class ApplyTooLongText : public ApplyEditTest, public ::testing::WithParamInterface<TooLong> {};

TEST_P(ApplyTooLongText, IsRefusedNamingItsFieldAndChangesNothing) {
  const TooLong& c = GetParam();
  // The type goes first because it decides which controls are checked. For the DriverType case the
  // text then set is the same "ABCDE", so both lines agree.
  LayOut(c.type);
  dialog_[c.field].text = c.text;
  const PortRecord before = record_;
  const std::optional<ApplyRefusal> refusal = ApplyEdit(shown_, dialog_, record_, code_page_);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->reason, ApplyRefusal::Reason::TextTooLong);
  EXPECT_EQ(refusal->focus, c.field);
  EXPECT_EQ(refusal->text, c.message);
  // Both flags are expected together, while the refusals for a missing type and for the channels
  // are compared with one flag each.
  EXPECT_EQ(refusal->flags, platform::kMbOk | platform::kMbIconWarning);
  ExpectRecordUnchanged(before);
}

// The field's label in the message follows the type: the same address box is "Hex address" with
// room for 14, or "TCP port" with room for 9, the room of the speed, since BaudRate stores it. AGW
// keeps Multi and BPQ keeps Com, so both are still checked there. "00001" for the Fwd channels has
// the value 1, which passes the count check and leaves the length as the reason.
INSTANTIATE_TEST_SUITE_P(
    Fields, ApplyTooLongText,
    ::testing::Values(
        TooLong{"DriverType", "ABCDE", Field::DriverType, "ABCDE",
                "Port type\nis too long for the BBS: "
                "it has room for 4 characters, and this text has 5."},
        TooLong{"HexAddress", "XYZ", Field::Address, std::string(15, 'F'),
                "Hex address\nis too long for the BBS: "
                "it has room for 14 characters, and this text has 15."},
        TooLong{"TcpPort", "TCP", Field::Address, "1234567890",
                "TCP port\nis too long for the BBS: "
                "it has room for 9 characters, and this text has 10."},
        TooLong{"TlnPort", "TLN", Field::Address, "1234567890",
                "TLN port\nis too long for the BBS: "
                "it has room for 9 characters, and this text has 10."},
        TooLong{"Multi", "XYZ", Field::Multi, "12345",
                "Multi Channel\nis too long for the BBS: "
                "it has room for 4 characters, and this text has 5."},
        TooLong{"MultiOfAgw", "AGW", Field::Multi, "12345",
                "Multi Channel\nis too long for the BBS: "
                "it has room for 4 characters, and this text has 5."},
        TooLong{"Label", "XYZ", Field::Label, std::string(51, 'x'),
                "Label\nis too long for the BBS: "
                "it has room for 50 characters, and this text has 51."},
        TooLong{"Com", "XYZ", Field::Com, "12345",
                "COM port\nis too long for the BBS: "
                "it has room for 4 characters, and this text has 5."},
        TooLong{"ComOfBpq", "BPQ", Field::Com, "12345",
                "COM port\nis too long for the BBS: "
                "it has room for 4 characters, and this text has 5."},
        TooLong{"Speed", "XYZ", Field::Speed, "1234567890",
                "Speed\nis too long for the BBS: "
                "it has room for 9 characters, and this text has 10."},
        TooLong{"MaxFrame", "XYZ", Field::MaxFrame, "12",
                "Maxframe\nis too long for the BBS: "
                "it has room for 1 character, and this text has 2."},
        TooLong{"MaxBlock", "XYZ", Field::MaxBlock, "123456",
                "Max. length of Fwd. block\nis too long for the BBS: "
                "it has room for 5 characters, and this text has 6."},
        TooLong{"Paclen", "XYZ", Field::Paclen, "1234",
                "Packet length\nis too long for the BBS: "
                "it has room for 3 characters, and this text has 4."},
        TooLong{"FwdMinute", "XYZ", Field::FwdMinute, "1234",
                "Minute of Fwd. start\nis too long for the BBS: "
                "it has room for 3 characters, and this text has 4."},
        TooLong{"FwdPeriod", "XYZ", Field::FwdPeriod, "1234",
                "Time between Fwd. sessions\nis too long for the BBS: "
                "it has room for 3 characters, and this text has 4."},
        TooLong{"Channels", "XYZ", Field::Channels, "12345",
                "Number of channels\nis too long for the BBS: "
                "it has room for 4 characters, and this text has 5."},
        TooLong{"FwdChannels", "XYZ", Field::FwdChannels, "00001",
                "Number of Fwd. channels\nis too long for the BBS: "
                "it has room for 4 characters, and this text has 5."}),
    [](const ::testing::TestParamInfo<TooLong>& info) { return info.param.name; });

// The refusal says what the BBS counts: characters while each takes one byte, else the
// bytes of the system's code page that the text takes.
TEST(TooLongText, SaysTheRoomOfTheBbsAndWhatTheTextTakes) {
  std::string kanji26;
  for (int i = 0; i < 26; ++i) kanji26 += "\xe6\x97\xa5";
  // In the double-byte page 26 characters take 52 bytes, so the message has to speak of bytes, or
  // "room for 50" would look wrong to someone who counts 26.
  EXPECT_EQ(TooLongText("Label", 50, kanji26, platform::ModelCodePage(true)),
            "Label\nis too long for the BBS: it has room for 50 bytes, and this text takes 52 "
            "bytes in the system's code page (26 characters, some of two bytes each).");
  // The page is the same, but these letters take one byte each, so characters and bytes agree and
  // the shorter wording is used. The text decides the wording, not the page.
  EXPECT_EQ(TooLongText("Label", 50, std::string(51, 'x'), platform::ModelCodePage(true)),
            "Label\nis too long for the BBS: it has room for 50 characters, and this text "
            "has 51.");
  // A room of 1 takes the singular "character".
  EXPECT_EQ(TooLongText("Maxframe", 1, "12", platform::ModelCodePage()),
            "Maxframe\nis too long for the BBS: it has room for 1 character, and this text "
            "has 2.");
}

// A text that the driver type's fixed value replaces is not checked, however long.
struct ReplacedText {
  // Pairs a driver type with a control whose text that type does not store. The name serves as the
  // test's name.
  const char* name;
  const char* type;
  Field field;
};

class ApplyReplacedText : public ApplyEditTest,
                          public ::testing::WithParamInterface<ReplacedText> {};

TEST_P(ApplyReplacedText, IsNotChecked) {
  LayOut(GetParam().type);
  dialog_[Field::Address] = shown_[Field::Address];  // as shown: not judged for any type
  dialog_[GetParam().field].text = std::string(60, '9');
  EXPECT_EQ(ApplyEdit(shown_, dialog_, record_, code_page_), std::nullopt);
  EXPECT_EQ(record_.pending(), Pending::kApplied);
}

// The mirror of the cases above: Multi is refused for AGW but ignored for BPQ and TCP, and Com is
// refused for BPQ but ignored for TCP and AGW. A type that gains or loses a fixed value needs a
// change in both tables.
INSTANTIATE_TEST_SUITE_P(
    Fields, ApplyReplacedText,
    ::testing::Values(ReplacedText{"MultiOfBpq", "BPQ", Field::Multi},  // Canal is "1"
                      ReplacedText{"MultiOfTcp", "TCP", Field::Multi},  // Canal is "0"
                      ReplacedText{"ComOfTcp", "TCP", Field::Com},      // Com is "0"
                      ReplacedText{"ComOfAgw", "AGW", Field::Com},
                      ReplacedText{"SpeedOfBpq", "BPQ", Field::Speed},  // BaudRate is "0"
                      ReplacedText{"DisabledAddressOfDed", "DED", Field::Address},  // "0"
                      ReplacedText{"AddressOfBpq", "BPQ", Field::Address}),
    [](const ::testing::TestParamInfo<ReplacedText>& info) { return info.param.name; });

TEST_F(ApplyEditTest, TextsThatExactlyFitAreStored) {
  // "ABCD" is itself a limit case, filling the room of 4, and as an unknown type it fixes no
  // value, so address and Multi are stored from their controls. The lengths 14, 4 and 50 are one
  // below those refused in the TooLong table.
  LayOut("ABCD");
  dialog_[Field::Address].text = std::string(14, 'F');
  dialog_[Field::Multi].text = "1234";
  dialog_[Field::Label].text = std::string(50, 'x');
  ASSERT_EQ(ApplyEdit(shown_, dialog_, record_, code_page_), std::nullopt);
  EXPECT_EQ(record_.Driver, "ABCD");
  EXPECT_EQ(record_.HexAddress, std::string(14, 'F'));
  EXPECT_EQ(record_.MultiChannel, "1234");
  EXPECT_EQ(record_.Label, std::string(50, 'x'));
}

// ---------------------------------------------------------------------------------
// The fields checked at each key release, and their number

// The fields checked at each key release are the typed fields whose explanation says
// that they hold a number ("a whole number", "one decimal digit"): each refuses a text
// that is no number with a message naming it by its own name (Maxframe's on one line).
TEST(CheckedFields, AreTheTypedFieldsOfANumberEachNamedInItsMessage) {
  const std::regex number(R"(\b(?:whole|decimal) number|\bdecimal digit)");
  std::set<std::string> names;
  int checked = 0;
  for (const FieldRow& row : kFields) {
    const std::string name = texts::TextOf(row.name);
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "another field's name";
    const bool holds_a_number =
        row.kind == FieldKind::kEdit && std::regex_search(texts::TextOf(*row.help), number);
    const std::optional<std::string> message = NumberMessage(row);
    ASSERT_EQ(message.has_value(), holds_a_number);
    if (!message) continue;
    ++checked;
    EXPECT_EQ(*message, row.field == Field::MaxFrame
                            ? texts::Text<TextId::MustBeANumberOnOneLine>(name)
                            : texts::Text<TextId::MustBeANumber>(name));
  }
  EXPECT_GT(checked, 0);
}

// FieldNumber: the key-release check's reading. NumberForComparison: what Apply compares,
// the lenient decimal value where the text holds no whole number.
struct NumberReading {
  // Both readings of one text side by side. Where field_number has a value, for_comparison is the
  // same number; where it has none, the lenient decimal value takes its place.
  const char* text;
  std::optional<int32_t> field_number;
  int32_t for_comparison;
};

TEST(FieldNumber, IsAWholeNumberAndApplyFallsBackToTheLenientValue) {
  // The strict reading allows leading spaces, then a decimal number with a sign, or hexadecimal
  // after "0x", "x" or "$", and nothing after it. Where it fails, digits are read from the start:
  // "0x1G" gives 0 because reading stops at the x, and "7x" gives 7. "0xFFFFFFFF" fills 32 bits
  // and is -1, while "0x100000000" needs one bit more and is no number.
  const NumberReading cases[] = {
      {"16", 16, 16},
      {"0x10", 16, 16},
      {"0X10", 16, 16},
      {"$10", 16, 16},
      {"x1F", 31, 31},
      {"X1f", 31, 31},
      {" 7", 7, 7},
      {"  $a", 10, 10},
      {"-5", -5, -5},
      {"+5", 5, 5},
      {"2147483647", INT32_MAX, INT32_MAX},
      {"-2147483648", INT32_MIN, INT32_MIN},
      {"0xFFFFFFFF", -1, -1},  // hexadecimal fills the 32 bits
      {"", std::nullopt, 0},
      {" ", std::nullopt, 0},
      {"7x", std::nullopt, 7},
      {"7 ", std::nullopt, 7},
      {"\t7", std::nullopt, 7},  // only spaces lead a whole number
      {"12abc", std::nullopt, 12},
      {"0x", std::nullopt, 0},
      {"$", std::nullopt, 0},
      {"x", std::nullopt, 0},
      {"0x1G", std::nullopt, 0},
      {"$-1", std::nullopt, 0},
      {"0x100000000", std::nullopt, 0},
      {"2147483648", std::nullopt, INT32_MAX},
      {"-2147483649", std::nullopt, INT32_MIN},
  };
  for (const NumberReading& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(FieldNumber(c.text), c.field_number);
    // The difference matters for text such as "x1F": the lenient decimal alone would give 0, yet
    // 31 is expected, so the comparison has to try the strict reading first.
    EXPECT_EQ(NumberForComparison(c.text), c.for_comparison);
  }
}

}  // namespace
}  // namespace editor
