// The driver types' table as its readers use it: for every row, what picking the type
// loads, Apply stores, the layout leaves usable and the questions before Apply ask agree
// with each other; and no other product source names a driver type.
#include "store/driver_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "ui/conflict_rules.h"
#include "ui/port_editor_rules.h"

namespace editor {
namespace {

using namespace drivers;

// The text of each row's type: its name, or for the last row one that no row names.
std::string TextOfType(const DriverType& type) {
  return type.name.empty() ? "XYZ" : std::string(type.name);
}

// A fresh port applied right after its driver type was picked: the editor opened on an
// empty entry, the type typed, its defaults loaded and laid out as the form does.
struct Picked {
  EditorContents shown, dialog;
  DriverLayout layout;
};

Picked Pick(const std::string& type_text) {
  Picked picked{ViewOf(PortRecord{}), {}, LayoutFor(type_text)};
  picked.dialog = picked.shown;
  picked.dialog[Field::DriverType].text = type_text;
  const DriverDefaults defaults = DefaultsFor(type_text);
  for (Field field : defaults.loaded) picked.dialog[field] = defaults.values[field];
  picked.dialog.enabled = picked.layout.EnabledBoxes();
  return picked;
}

PortRecord Applied(const Picked& picked) {
  PortRecord record{};
  const auto refusal = ApplyEdit(picked.shown, picked.dialog, record, platform::ModelCodePage());
  EXPECT_EQ(refusal, std::nullopt) << "picking the type and applying it is refused: "
                                   << (refusal ? refusal->text : "");
  return record;
}

const FixedValue* FixedOf(const DriverType& type, PortField field) {
  for (const FixedValue& value : type.fixed) {
    if (value.field && value.field == field) return &value;
  }
  return nullptr;
}

// What picking a type loads, Apply accepts and stores; where the type fixes a value
// (some only while their box is disabled, as the layout leaves it), the fixed value is
// stored instead.
TEST(DriverTypes, WhatPickingLoadsIsStoredByApplyOrFixed) {
  for (const DriverType& type : kDriverTypes) {
    const std::string text = TextOfType(type);
    SCOPED_TRACE(text);
    const Picked picked = Pick(text);
    const PortRecord record = Applied(picked);
    EXPECT_EQ(record.Driver, text);
    for (const PortValue& value : kPortValues) {
      for (int i = 0; i < value.field_count; ++i) {
        const PortField field = value.fields[i];
        SCOPED_TRACE(std::string(value.name) + " part " + std::to_string(i));
        const std::optional<Field> box = BoxOf(field, type);
        const bool box_enabled = box && picked.layout.IsEnabled(*box);
        const FixedValue* fixed = FixedOf(type, field);
        const std::optional<std::string> loaded = DefaultOf(text, field);
        if (fixed && !(fixed->while_disabled && box_enabled)) {
          EXPECT_EQ(record.*field, fixed->text);
        } else if (loaded) {
          EXPECT_EQ(record.*field, *loaded);
          EXPECT_TRUE(box_enabled) << "loaded into a box that the type disables, and stored";
        }
      }
    }
  }
}

// Whatever a box that the type disables holds never reaches the record: Apply either
// takes nothing from it or stores the type's fixed value in its place.
TEST(DriverTypes, ADisabledBoxNeverReachesTheRecord) {
  const std::string marker = "77";  // a number, hexadecimal digits and a port number
  for (const DriverType& type : kDriverTypes) {
    const std::string text = TextOfType(type);
    SCOPED_TRACE(text);
    Picked picked = Pick(text);
    int disabled = 0;
    for (const FieldRow& row : kFields) {
      if (picked.layout.IsEnabled(row.field) || !HoldsText(row)) continue;
      picked.dialog[row.field].text = marker;
      ++disabled;
    }
    const PortRecord record = Applied(picked);
    for (const PortValue& value : kPortValues) {
      for (int i = 0; i < value.field_count; ++i)
        EXPECT_NE(record.*value.fields[i], marker) << value.name;
    }
    // Every type but the one that uses everything disables some box.
    EXPECT_EQ(disabled == 0, type.enables == kTypeDependentFields);
  }
}

// Each box that a type enables shows and sets a field that the type uses, and the boxes
// that it disables set nothing or a field that it leaves unused or fixes.
TEST(DriverTypes, TheLayoutFollowsTheFieldsTheTypeUses) {
  for (const DriverType& type : kDriverTypes) {
    const std::string text = TextOfType(type);
    SCOPED_TRACE(text);
    const DriverLayout layout = LayoutFor(text);
    for (PortField field : type.enables) {
      if (!field) continue;
      EXPECT_TRUE(Holds(kTypeDependentFields, field));
      const std::optional<Field> box = BoxOf(field, type);
      ASSERT_TRUE(box.has_value()) << "no box sets a field the type uses";
      EXPECT_TRUE(layout.IsEnabled(*box));
    }
    for (PortField field : kTypeDependentFields) {
      const std::optional<Field> box = BoxOf(field, type);
      if (!Uses(type, field)) {
        EXPECT_NE(FixedOf(type, field), nullptr) << "an unused field keeps its text";
        if (box) {
          EXPECT_FALSE(layout.IsEnabled(*box));
        }
      }
    }
    // The address is kept in a field that the address box alone sets.
    EXPECT_EQ(BoxOf(type.address.kept_in, type), kAddressBox);
    if (type.address.kept_in != kAddressField) {
      EXPECT_NE(FixedOf(type, kAddressField), nullptr)
          << "the hex address of a type that keeps its address elsewhere";
    }
  }
}

// Two enabled ports of types that make the same claim with the same numbers clash, and
// Apply's question puts the focus on a box of the type that the operator can change;
// types of different claims, or of none, never clash.
TEST(DriverTypes, ClaimsClashOnlyWithTheSameClaimAndAreMendedInAnEnabledBox) {
  for (const DriverType& first : kDriverTypes) {
    for (const DriverType& second : kDriverTypes) {
      const std::string first_text = TextOfType(first), second_text = TextOfType(second);
      SCOPED_TRACE(first_text + " beside " + second_text);
      PortRecord listed = Applied(Pick(first_text));
      PortRecord applied = Applied(Pick(second_text));
      // The same numbers in every field that either claim reads.
      for (const DriverType* type : {&first, &second}) {
        if (!type->claim) continue;
        for (PortField field : {type->claim->number, type->claim->channel}) {
          if (field) listed.*field = applied.*field = "5";
        }
      }
      const std::vector<NumberedPort> ports = {{1, listed}};
      const std::vector<std::string> found = {first_text, second_text};
      const std::vector<ApplyConflict> conflicts =
          ConflictsOfApply(2, applied, PortRecord{}, ports, found);
      const bool same_claim =
          first.claim && second.claim && first.claim->says == second.claim->says;
      ASSERT_EQ(conflicts.size(), same_claim ? 1u : 0u);
      if (!same_claim) continue;
      const Field focus = conflicts.front().focus;
      EXPECT_TRUE(LayoutFor(second_text).IsEnabled(focus)) << "the focus on a disabled box";
      EXPECT_EQ(BoxOf(second.claim->number, second), focus);
      // Another number there mends it.
      applied.*second.claim->number = "6";
      EXPECT_TRUE(ConflictsOfApply(2, applied, PortRecord{}, ports, found).empty());
    }
  }
}

// The table is the one place that names a driver type: no other product source holds
// one of its names as a literal.
TEST(DriverTypes, NoOtherProductSourceNamesADriverType) {
  const std::filesystem::path root = ORVANE_SOURCE_DIR;
  const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
  std::size_t files = 0;
  for (const char* folder : {"platform", "store", "ui"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      const std::string name = entry.path().lexically_relative(root).generic_string();
      if ((extension != ".cpp" && extension != ".h") || name.starts_with("store/driver_types."))
        continue;
      ++files;
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream source;
      source << file.rdbuf();
      const std::string text = source.str();
      for (std::sregex_iterator found(text.begin(), text.end(), literal), end; found != end;
           ++found) {
        for (const DriverType& type : kDriverTypes) {
          if (!type.name.empty() && (*found)[1].str() == type.name)
            ADD_FAILURE() << name << " names the driver type \"" << type.name << "\"";
        }
      }
    }
  }
  EXPECT_GT(files, 50u) << "the sources were not found under " << root;
}

}  // namespace
}  // namespace editor
