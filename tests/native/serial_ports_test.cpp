/*
 * Checks how COM port numbers are read from the registry's serial device map and when a chosen
 * port is reported as absent. The first tests fill an in-memory registry and compare the resulting
 * set; the parameterised ones hand a port text and such a set straight to ComAbsenceNote, so they
 * need no registry.
 */
#include "store/serial_ports.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/registry_memory.h"

namespace {

using platform::MemoryRegistry;

// The map as Windows and Wine fill it, with values a driver might add in other forms.
TEST(PresentComPorts, ReadsTheComNumbersOfTheSerialDeviceMap) {
  MemoryRegistry registry;
  registry.SetText(kSerialDeviceMapPath, "\\Device\\Serial0", "COM1");
  registry.SetText(kSerialDeviceMapPath, "\\Device\\Serial1", "com3");
  registry.SetText(kSerialDeviceMapPath, "\\Device\\VCP0", "COM12");
  registry.SetText(kSerialDeviceMapPath, "\\Device\\Printer", "LPT1");
  registry.SetText(kSerialDeviceMapPath, "\\Device\\Odd", "COM");
  registry.SetText(kSerialDeviceMapPath, "\\Device\\Zero", "COM0");
  // The explicit length 4 keeps the zero bytes, which a string built from the bare literal would
  // lose. As a little-endian number the data is 7, yet 7 must stay out of the result.
  registry.SetRaw(kSerialDeviceMapPath, "\\Device\\Number", platform::kRegDword,
                  std::string("\x07\0\0\0", 4));
  // The prefix matches in either case, so com3 counts, while a bare COM and COM0 yield no port.
  EXPECT_EQ(PresentComPorts(registry), (std::set<int>{1, 3, 12}));
  EXPECT_EQ(registry.OpenHandleCount(), 0);
}

TEST(PresentComPorts, AMissingOrUnreadableMapListsNone) {
  MemoryRegistry registry;
  EXPECT_TRUE(PresentComPorts(registry).empty());
  // The port is stored before access is denied, so the second empty set comes from the refused
  // read, not from an empty map.
  registry.SetText(kSerialDeviceMapPath, "\\Device\\Serial0", "COM1");
  registry.DenyAccess(kSerialDeviceMapPath, platform::kKeyQueryValue);
  EXPECT_TRUE(PresentComPorts(registry).empty());
}

struct NoteCase {
  const char* com;
  std::set<int> present;
  const char* note;
};

class ComAbsence : public ::testing::TestWithParam<NoteCase> {};

TEST_P(ComAbsence, IsToldOnlyOfAComPortKnownToBeMissing) {
  EXPECT_EQ(ComAbsenceNote(GetParam().com, GetParam().present), GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComAbsence,
    ::testing::Values(NoteCase{"7", {1, 3}, "COM 7 is not present on this machine"},
                      NoteCase{"3", {1, 3}, ""},                       // present
                      NoteCase{"7", {}, ""},                           // no serial port known
                      NoteCase{"0", {1}, ""},                          // no COM port (TCP, AGW)
                      NoteCase{"", {1}, ""},                           // none chosen
                      NoteCase{"x", {1}, ""},                          // not a number
                      NoteCase{"10", {1}, "COM 10 is not present on this machine"},
                      NoteCase{"03", {3}, ""}));                       // by value

}  // namespace
