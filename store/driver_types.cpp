/*
 * Answers questions about a driver type from the table of rows in the header. DriverTypeNamed
 * turns a type's text into its row, and FamilyOf and DefaultOf go through it; Uses and
 * ReadsAsAddress take a row already found.
 */
#include "store/driver_types.h"

#include <algorithm>

#include "platform/strtoint.h"

namespace drivers {

const DriverType& DriverTypeNamed(std::string_view driver_type) {
  for (const DriverType& type : kDriverTypes) {
    if (!type.name.empty() && type.name == driver_type) return type;
  }
  return kDriverTypes.back();
}

DriverFamily FamilyOf(std::string_view driver_type) { return DriverTypeNamed(driver_type).family; }

bool Uses(const DriverType& type, PortField field) {
  return !Holds(kTypeDependentFields, field) || Holds(type.enables, field);
}

std::optional<std::string> DefaultOf(std::string_view driver_type, PortField field) {
  auto loaded = [&](const DefaultText& value) {
    return std::string(value.type_name ? driver_type : value.text);
  };
  for (const DefaultText& value : DriverTypeNamed(driver_type).defaults) {
    // The row's own defaults come first, so they win over the shared ones; unused places are null
    // and must not match a null `field`.
    if (value.field && value.field == field) return loaded(value);
  }
  for (const DefaultText& value : kEveryTypeDefaults) {
    if (value.field == field) return loaded(value);
  }
  return std::nullopt;
}

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool ReadsAsAddress(const DriverType& type, std::string_view text) {
  switch (type.address.form) {
    case AddressForm::kPortNumber: {
      const std::optional<int32_t> number = platform::WholeNumber(text);
      // "0" and "65536" are refused, "1" and "65535" accepted.
      return number && *number >= 1 && *number <= 65535;
    }
    case AddressForm::kHexDigits: break;
  }
  return std::all_of(text.begin(), text.end(), IsHexDigit);
}

}  // namespace drivers
