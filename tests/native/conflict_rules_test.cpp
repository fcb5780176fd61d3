/*
 * Checks which questions an edit of port 10 raises before it is stored. Each case gives
 * ConflictsOfApply the record after and before the edit, the listed ports and the driver types
 * found, then compares the text that ConflictQuestion makes of the result, and the field of the
 * first conflict, with what the case expects. Small builder functions make the records, the table
 * at the end combines them into cases, and one test body runs them.
 */
#include "ui/conflict_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using editor::ApplyConflict;
using editor::ConflictQuestion;
using editor::ConflictsOfApply;
using editor::Field;
using editor::NumberedPort;

// ---------------------------------------------------------------- ports

PortRecord Port(std::string driver, std::string com, std::string baud_rate, std::string canal) {
  PortRecord record;
  record.MarkRead();
  record.Driver = std::move(driver);
  record.Com = std::move(com);
  record.BaudRate = std::move(baud_rate);
  record.MultiChannel = std::move(canal);
  record.HexAddress = "0";
  record.Disabled = "false";
  return record;
}

// As Apply stores each family: TCP and TLN keep the port number in BaudRate, with COM
// and Canal "0"; BPQ its port number in Com, with Canal "1".
PortRecord Tcp(std::string number) { return Port("TCP", "0", std::move(number), "0"); }
PortRecord Tln(std::string number) { return Port("TLN", "0", std::move(number), "0"); }
PortRecord Bpq(std::string com) { return Port("BPQ", std::move(com), "0", "1"); }
// Com and BaudRate are the same in both AGW records of AgwBesideAnotherAgw, and there Canal is 2
// in both as well, so even full agreement between two ports of this driver must raise no question.
PortRecord Agw(std::string canal) { return Port("AGW", "0", "0", std::move(canal)); }
// The driver is a parameter because the clash crosses driver types: DED and KAM conflict when both
// are on COM 2, channel 0.
PortRecord Serial(std::string driver, std::string com, std::string canal) {
  return Port(std::move(driver), std::move(com), "9600", std::move(canal));
}

PortRecord Disabled(PortRecord record) {
  record.Disabled = "true";
  return record;
}

// The label shows up in the question: port 3 labelled VHF reads as Port 3 ("VHF"), a port without
// a label just as Port 5.
PortRecord Labelled(PortRecord record, std::string label) {
  record.Label = std::move(label);
  return record;
}

// BPQ stands before AGW here, while the question expects AGW first, so the sorting of the names is
// tested too.
const std::vector<std::string> kFound = {"BPQ", "AGW", "TCP", "TLN", "DED", "KAM"};

// ---------------------------------------------------------------- the table

// Port 10 applied: as it was, as Apply would store it, beside the listed ports, with
// the driver types found. No question, or the question and the field that No focuses.
struct ConflictCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  PortRecord before, after;
  std::vector<NumberedPort> listed;
  // A case that stops before this member gets kFound; one that expects a question must write it
  // out to reach the members behind it. An explicit {} means no driver type was found.
  std::vector<std::string> found = kFound;
  std::string question = {};         // empty: nothing is asked
  Field focus = Field::DriverType;  // with a question
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConflictCase; without it a failure would print the raw bytes of the case.
void PrintTo(const ConflictCase& c, std::ostream* out) { *out << c.name; }

class ApplyConflicts : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(ApplyConflicts, AskOnlyAboutWhatThisEditMakesTheSameAsAnotherEnabledPort) {
  const ConflictCase& c = GetParam();
  // The state after the edit goes in first, the reverse of the order in ConflictCase; both have
  // the same type, so the compiler would not notice a swap.
  const std::vector<ApplyConflict> conflicts =
      ConflictsOfApply(10, c.after, c.before, c.listed, c.found);
  if (c.question.empty()) {
    EXPECT_TRUE(conflicts.empty()) << ConflictQuestion(conflicts);
    return;
  }
  // Has to stop the test here, because front() on an empty vector is undefined.
  ASSERT_FALSE(conflicts.empty());
  EXPECT_EQ(ConflictQuestion(conflicts), c.question);
  // Only the first conflict decides the focus: in DriverAndTwoPortsInOneQuestion it is the driver
  // type, although two COM conflicts follow.
  EXPECT_EQ(conflicts.front().focus, c.focus);
}

// A question needs a clash that the edit brings about: going from 6400 to 6300, or enabling a
// disabled port on 6300, asks about port 3 on 6300, while a new label alone does not. The focus
// follows the field that changed: COM 1 to 2 gives Com, but with COM 2 kept and the channel going
// from 1 to 0 it is Multi. Numbers are compared by value, so 06300 meets 6300, and two empty ones
// do not clash.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyConflicts,
    ::testing::Values(
        // TCP and TLN port numbers.
        ConflictCase{"TcpOnTheTcpPortOfAnotherTcp", Tcp("6400"), Tcp("6300"),
                     {{3, Labelled(Tcp("6300"), "VHF")}}, kFound,
                     "Port 3 (\"VHF\") uses TCP port 6300 too.\n\nApply anyway?",
                     Field::Address},
        ConflictCase{"TlnOnTheTlnPortOfAnotherTln", Tln("24"), Tln("23"),
                     {{2, Labelled(Tln("23"), "Telnet")}}, kFound,
                     "Port 2 (\"Telnet\") uses TLN port 23 too.\n\nApply anyway?",
                     Field::Address},
        ConflictCase{"TcpOnTheNumberOfATln", Tcp("6400"), Tcp("6300"), {{3, Tln("6300")}}},
        ConflictCase{"NumbersCompareByValue", Tcp("6400"), Tcp("06300"),
                     {{3, Labelled(Tcp("6300"), "VHF")}}, kFound,
                     "Port 3 (\"VHF\") uses TCP port 6300 too.\n\nApply anyway?",
                     Field::Address},
        ConflictCase{"NoPortNumberUsesNothing", Tcp("6400"), Tcp(""), {{3, Tcp("")}}},
        // Disabled ports.
        ConflictCase{"TheOtherPortIsDisabled", Tcp("6400"), Tcp("6300"),
                     {{3, Disabled(Tcp("6300"))}}},
        ConflictCase{"ThisPortDisabledInThisEdit", Tcp("6400"), Disabled(Tcp("6300")),
                     {{3, Tcp("6300")}}},
        ConflictCase{"ThisPortEnabledInThisEdit", Disabled(Tcp("6300")), Tcp("6300"),
                     {{3, Labelled(Tcp("6300"), "VHF")}}, kFound,
                     "Port 3 (\"VHF\") uses TCP port 6300 too.\n\nApply anyway?",
                     Field::Address},
        // A conflict that this edit does not touch.
        ConflictCase{"UnchangedConflictThatWasThereBefore", Labelled(Tcp("6300"), "Old"),
                     Labelled(Tcp("6300"), "New"), {{3, Tcp("6300")}}},
        ConflictCase{"UnchangedSerialConflictUnderAnotherSerialDriver",
                     Serial("DED", "2", "0"), Serial("KAM", "2", "0"),
                     {{4, Serial("KAM", "2", "0")}}},
        ConflictCase{"TheEditedPortInTheListIsNotAnother", Tcp("6400"), Tcp("6300"),
                     {{10, Tcp("6300")}}},
        // Serial drivers: the COM port and the multi-channel number.
        ConflictCase{"SerialOnTheComAndChannelOfAnotherSerial", Serial("DED", "1", "0"),
                     Serial("DED", "2", "0"), {{4, Labelled(Serial("KAM", "2", "0"), "HF")}},
                     kFound,
                     "Port 4 (\"HF\") uses COM 2, multi-channel 0 too.\n\nApply anyway?",
                     Field::Com},
        ConflictCase{"SerialOnlyItsChannelMovedOntoAnother", Serial("DED", "2", "1"),
                     Serial("DED", "2", "0"), {{4, Serial("KAM", "2", "0")}}, kFound,
                     "Port 4 uses COM 2, multi-channel 0 too.\n\nApply anyway?", Field::Multi},
        ConflictCase{"SerialOnTheSameComAnotherChannel", Serial("DED", "1", "0"),
                     Serial("DED", "2", "0"), {{4, Serial("KAM", "2", "1")}}},
        ConflictCase{"SerialOnTheComThatIsABpqPortNumber", Serial("DED", "1", "0"),
                     Serial("DED", "2", "0"), {{1, Bpq("2")}}},
        // BPQ port numbers; AGW uses none.
        ConflictCase{"BpqOnTheBpqPortOfAnotherBpq", Bpq("1"), Bpq("2"),
                     {{1, Labelled(Bpq("2"), "VHF")}}, kFound,
                     "Port 1 (\"VHF\") uses BPQ port 2 too.\n\nApply anyway?", Field::Com},
        ConflictCase{"AgwBesideAnotherAgw", Agw("1"), Agw("2"), {{2, Agw("2")}}},
        // The driver type, as typed.
        ConflictCase{"DriverTypedInSmallLettersIsNotFound", Tcp("6300"),
                     Serial("bpq", "1", "0"), {}, kFound,
                     "The driver type \"bpq\" is not in the driver folder, which holds AGW, "
                     "BPQ, DED, KAM, TCP, TLN.\n\nApply anyway?",
                     Field::DriverType},
        ConflictCase{"DriverUnchangedButNotInstalled", Labelled(Serial("XY", "1", "0"), "Old"),
                     Labelled(Serial("XY", "1", "0"), "New"), {}},
        ConflictCase{"DriverNotFoundOnADisabledPort", Disabled(Tcp("6300")),
                     Disabled(Serial("bpq", "1", "0")), {}},
        ConflictCase{"EmptyDriverFolder", PortRecord{}, Serial("DED", "1", "0"), {}, {},
                     "The driver type \"DED\" is not in the driver folder, where no driver "
                     "type was found.\n\nApply anyway?",
                     Field::DriverType},
        // Several: one question, the driver type first, then the ports in their order;
        // the types found are named once each, in alphabetical order.
        ConflictCase{"DriverAndTwoPortsInOneQuestion", PortRecord{}, Serial("XY", "2", "0"),
                     {{3, Labelled(Serial("DED", "2", "0"), "A")},
                      {4, Disabled(Serial("KAM", "2", "0"))},
                      {5, Serial("KAM", "2", "0")}},
                     {"KAM", "DED", "KAM"},
                     "The driver type \"XY\" is not in the driver folder, which holds DED, "
                     "KAM.\nPort 3 (\"A\") uses COM 2, multi-channel 0 too.\nPort 5 uses COM "
                     "2, multi-channel 0 too.\n\nApply anyway?",
                     Field::DriverType}),
    [](const ::testing::TestParamInfo<ConflictCase>& info) { return info.param.name; });

}  // namespace
