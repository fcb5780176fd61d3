// Applying a registry-editor file or a `set` list to the ports on the memory registry,
// judged by the editor's rules: the lines that say what changed, refusals with their
// messages and exit codes, force and dry runs, the idempotent second run, another
// program's write at every registry call, and writes that fail.
#include "store/port_apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backups_memory.h"
#include "platform/codepage.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "store/port_keys.h"
#include "store/regfile.h"
#include "ui/apply_rules.h"

namespace {

using Lines = std::vector<std::string>;
using Posted = std::vector<intptr_t>;
using platform::MemoryRegistry;

constexpr uint32_t kNotify = 0xC0DE;
const std::string kPortsInFile = EditorPortsKeyPath(true);

class Recorder : public platform::WindowMessages {
 public:
  uint32_t Register(const char*) override { return kNotify; }
  void Broadcast(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    EXPECT_EQ(message, kNotify);
    EXPECT_EQ(wparam, 0u);
    lparams.push_back(lparam);
  }
  Posted lparams;
};

std::string Key(int port) { return std::string(kPortsKeyPath) + "\\Port" + std::to_string(port); }

// Latin-1 as a stand-in for the ANSI code page.
std::u16string Latin1(std::string_view bytes) {
  std::u16string text;
  for (char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  return text;
}

// A hand-written file in UTF-8 with LF line ends.
std::string HandWritten(const std::string& body) {
  return "Windows Registry Editor Version 5.00\n\n" + body;
}

class ApplyTest : public ::testing::Test {
 protected:
  ApplyTest() { Seed(); }
  // Port 3 (AGW), ports 10 and 12 (TCP on 8000 and 8010), with nothing written or told.
  void Seed() {
    registry_ = std::make_unique<MemoryRegistry>();
    backups_.files.clear();
    messages_.lparams.clear();
    Port(3, "AGW", "Node A", {{"HexAddress", "0"}});
    Port(10, "TCP", "Node B", {{"BaudRate", "8000"}});
    Port(12, "TCP", "Node C", {{"BaudRate", "8010"}});
  }
  void Port(int port, const std::string& driver, const std::string& label,
            const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> values = {
        {"Com", "0"},     {"Driver", driver},  {"HexAddress", "0"},     {"BaudRate", "0"},
        {"NumChannels", "3"}, {"Canal", "0"},  {"Paclen", "250"},       {"MaxFrame", "3"},
        {"NumFwdChannels", "0"}, {"MaxBlock", "10"}, {"Disabled", "false"},
        {"FwdPeriode", "00/30"}, {"Mode", "G"}, {"Label", label}};
    for (const auto& [name, text] : extra) values[name] = text;
    for (const auto& [name, text] : values) registry_->SetText(Key(port), name, text);
  }
  ApplyInput File(const std::string& bytes) {
    return ReadApplyFile(bytes, kPortsInFile, Latin1);
  }
  ApplyOutcome Apply(const ApplyInput& input, ApplyOptions options = {}) {
    EXPECT_EQ(input.error, "");
    return ApplyPorts(input.keys, *registry_, messages_, kNotify, backups_,
                      editor::ApplyJudgeFor({"AGW", "BPQ", "TCP", "TLN"}, code_page_), options);
  }
  std::string Text(int port, const std::string& name) {
    return registry_->ReadText(Key(port), name).value_or("(none)");
  }

  std::unique_ptr<MemoryRegistry> registry_;
  Recorder messages_;
  platform::MemoryBackupFolder backups_;
  platform::ModelCodePage code_page_;
};

// --- Files and lists in, planned changes and lines out -------------------------------

struct FileCase {
  const char* what;
  std::string bytes;
  Lines lines;
  Posted announced;
};

class ApplyFileTest : public ApplyTest, public ::testing::WithParamInterface<FileCase> {};

// Each file applied: the lines of what changed, the registry holding it, one backup, each
// changed port announced once; then the same file again changes nothing and tells nothing.
TEST_P(ApplyFileTest, AppliesThenChangesNothingTheSecondTime) {
  const FileCase& c = GetParam();
  const ApplyOutcome first = Apply(File(c.bytes));
  EXPECT_EQ(first.exit, ApplyExit::kDone) << first.messages;
  EXPECT_EQ(first.lines, c.lines);
  EXPECT_EQ(messages_.lparams, c.announced);
  EXPECT_EQ(backups_.files.size(), 1u);
  EXPECT_EQ(Text(3, "MaxBlock"), "10") << "a value no file names stays";

  const std::map<std::string, std::string> backups = backups_.files;
  messages_.lparams.clear();
  const ApplyOutcome second = Apply(File(c.bytes));
  EXPECT_EQ(second.exit, ApplyExit::kDone);
  EXPECT_EQ(second.lines, Lines{});
  EXPECT_EQ(second.messages, "");
  EXPECT_EQ(messages_.lparams, Posted{}) << "nothing announced";
  EXPECT_EQ(backups_.files, backups) << "no backup written";
}

std::string Utf16File(const std::vector<RegFileKey>& keys) { return RegFileText(keys); }

RegFileValue Sz(const std::string& name, const std::string& text) {
  return {name, platform::kRegSz, platform::StoredString(text)};
}

INSTANTIATE_TEST_SUITE_P(
    Files, ApplyFileTest,
    ::testing::Values(
        FileCase{"as exported: UTF-16 with its mark, a label beyond the ANSI code page",
                 Utf16File({{EditorPortKeyPath(10, true), false,
                             {Sz("Paclen", "236"), Sz("Label", "\xce\xa9mega \xe2\x98\x85")},
                             {}}}),
                 {"Port 10: Label \"Node B\" -> \"\xce\xa9mega \xe2\x98\x85\"",
                  "Port 10: Paclen \"250\" -> \"236\""},
                 {11}},
        FileCase{"by hand in UTF-8 with LF: a value deleted, a port removed, one made",
                 HandWritten("[" + EditorPortKeyPath(3, true) +
                             "]\n\"Paclen\"=\"128\"\n\"Beacon\"=-\n\"Label\"=-\n\n[-" +
                             EditorPortKeyPath(12, true) + "]\n\n[" +
                             EditorPortKeyPath(20, true) +
                             "]\n\"Driver\"=\"AGW\"\n\"Label\"=\"Nouveau n\xc5\x93ud\"\n"),
                 {"Port 3: Paclen \"250\" -> \"128\"", "Port 3: Label \"Node A\" -> (none)",
                  "Port 12: removed", "Port 20: made",
                  "Port 20: Driver (none) -> \"AGW\"",
                  "Port 20: Label (none) -> \"Nouveau n\xc5\x93ud\""},
                 {4, 13, 21}},
        FileCase{"in the ANSI code page, without the last line's end",
                 "Windows Registry Editor Version 5.00\r\n\r\n[" + EditorPortKeyPath(3, true) +
                     "]\r\n\"Label\"=\"N\xe9ud\"",
                 {"Port 3: Label \"Node A\" -> \"N\xc3\xa9ud\""},
                 {4}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(ApplyTest, ABackupOfTheWindowAppliesAndItsRestoreUndoesIt) {
  const ApplyOutcome applied = Apply(ReadSetArguments("10", {"Paclen=236", "Label=\"Node B2\""}, kPortsInFile));
  ASSERT_EQ(applied.exit, ApplyExit::kDone) << applied.messages;
  // In the order in which the key holds its values.
  EXPECT_EQ(applied.lines, (Lines{"Port 10: Label \"Node B\" -> \"Node B2\"",
                                  "Port 10: Paclen \"250\" -> \"236\""}));
  ASSERT_EQ(backups_.files.size(), 1u);
  // The backup that apply wrote is a file that apply takes: it puts the port back.
  const ApplyOutcome undone = Apply(File(backups_.files.begin()->second));
  EXPECT_EQ(undone.exit, ApplyExit::kDone) << undone.messages;
  EXPECT_EQ(undone.lines, (Lines{"Port 10: Label \"Node B2\" -> \"Node B\"",
                                 "Port 10: Paclen \"236\" -> \"250\""}));
  EXPECT_EQ(Text(10, "Paclen"), "250");
}

struct UnusableCase {
  const char* what;
  ApplyInput input;
  std::string error;
};

TEST_F(ApplyTest, UnusableFilesAndArgumentsAreRefusedWhole) {
  const std::vector<UnusableCase> cases = {
      {"a key outside the ports key",
       File(HandWritten("[" + EditorPortKeyPath(3, true) + "]\n\"Paclen\"=\"1\"\n\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"A\"=\"b\"\n")),
       "The file cannot be used: line 6: "},
      {"no header", File("[" + EditorPortKeyPath(3, true) + "]\n"), "The file cannot be used: line 1: "},
      {"port 0", ReadSetArguments("0", {"Paclen=1"}, kPortsInFile),
       "\"0\" is not a port number from 1 to 99."},
      {"port 100", ReadSetArguments("100", {"Paclen=1"}, kPortsInFile),
       "\"100\" is not a port number from 1 to 99."},
      {"no equals sign", ReadSetArguments("3", {"Paclen"}, kPortsInFile),
       "\"Paclen\" is not Name=Value."},
      {"no name", ReadSetArguments("3", {"=1"}, kPortsInFile), "\"=1\" is not Name=Value."},
      {"no value", ReadSetArguments("3", {}, kPortsInFile),
       "No value to set: give Name=Value after the port."},
  };
  for (const UnusableCase& c : cases) {
    EXPECT_TRUE(c.input.keys.empty()) << c.what;
    EXPECT_EQ(c.input.error.substr(0, c.error.size()), c.error) << c.what << ": " << c.input.error;
  }
}

// --- Refusals, questions, force and dry runs -----------------------------------------

struct RefusalCase {
  const char* what;
  std::vector<std::string> values;  // set on port 10 (TCP, port 8000)
  std::string message;
  bool forced_writes = false;  // a question: --force writes it
};

// Nothing is written, backed up or announced when any value is refused, and the message
// names the port, the value and what it must be; a question is refused unless forced.
TEST_F(ApplyTest, RefusesWhatApplyRefusesAndAsksAbout) {
  const std::vector<RefusalCase> cases = {
      {"no number", {"Paclen=2x0"}, "Port 10, Paclen: Packet length must be a number\n"},
      {"too long for the BBS", {"Label=" + std::string(51, 'x')},
       "Port 10, Label: Label is too long for the BBS: it has room for 50 characters, and this text has 51.\n"},
      {"an address the BBS cannot read", {"BaudRate=70000"},
       "Port 10, BaudRate: TCP port must be a number from 1 to 65535\n"},
      {"a value the driver type fixes", {"Com=3"},
       "Port 10: Com cannot be \"3\": the window stores \"0\" there.\n"},
      {"more forwarding channels than channels", {"NumFwdChannels=5"},
       "Port 10, NumFwdChannels: Number of Fwd Channels must be equal or minor of Num.Channels\n"},
      {"a TCP port another enabled port uses", {"BaudRate=8010"},
       "Port 10: Port 12 (\"Node C\") uses TCP port 8010 too.\n"
       "Nothing was written: add --force to write it all the same.\n",
       true},
      {"a driver type not installed", {"Driver=KAM"},
       "Port 10: ", true},
  };
  for (const RefusalCase& c : cases) {
    const ApplyInput input = ReadSetArguments("10", c.values, kPortsInFile);
    const ApplyOutcome refused = Apply(input);
    EXPECT_EQ(refused.exit, ApplyExit::kRefused) << c.what;
    EXPECT_EQ(refused.lines, Lines{}) << c.what;
    EXPECT_EQ(refused.messages.substr(0, c.message.size()), c.message)
        << c.what << ": " << refused.messages;
    EXPECT_EQ(Text(10, "Paclen"), "250") << c.what;
    EXPECT_EQ(Text(10, "BaudRate"), "8000") << c.what;
    EXPECT_TRUE(backups_.files.empty()) << c.what;
    EXPECT_EQ(messages_.lparams, Posted{}) << c.what;
    if (!c.forced_writes) continue;
    const ApplyOutcome forced = Apply(input, {.force = true});
    EXPECT_EQ(forced.exit, ApplyExit::kDone) << c.what << forced.messages;
    EXPECT_EQ(forced.lines.size(), c.values.size()) << c.what;
    EXPECT_EQ(messages_.lparams, Posted{11}) << c.what;
    Seed();
  }
}

// A disabled port shares nothing: the same TCP port is no question then.
TEST_F(ApplyTest, ADisabledPortAsksNothing) {
  const ApplyOutcome done =
      Apply(ReadSetArguments("10", {"Disabled=true", "BaudRate=8010"}, kPortsInFile));
  EXPECT_EQ(done.exit, ApplyExit::kDone) << done.messages;
}

// A dry run says what would change and writes, backs up and announces nothing.
TEST_F(ApplyTest, ADryRunWritesNothing) {
  const ApplyOutcome dry =
      Apply(ReadSetArguments("10", {"Paclen=236"}, kPortsInFile), {.dry_run = true});
  EXPECT_EQ(dry.exit, ApplyExit::kDone);
  EXPECT_EQ(dry.lines, Lines{"Port 10: Paclen \"250\" -> \"236\""});
  EXPECT_EQ(Text(10, "Paclen"), "250");
  EXPECT_TRUE(backups_.files.empty());
  EXPECT_EQ(messages_.lparams, Posted{});
}

// A value already odd in the registry is not judged while the file leaves it as it is:
// the BBS may have run on it for years.
TEST_F(ApplyTest, JudgesOnlyWhatChanges) {
  registry_->SetText(Key(10), "Paclen", "odd");
  const ApplyOutcome done = Apply(ReadSetArguments("10", {"Label=New"}, kPortsInFile));
  EXPECT_EQ(done.exit, ApplyExit::kDone) << done.messages;
  EXPECT_EQ(Text(10, "Label"), "New");
}

// --- Rights, failures and other programs ---------------------------------------------

TEST_F(ApplyTest, AMissingRightWritesNothing) {
  registry_->DenyAccess(Key(10), platform::kKeySetValue);
  const ApplyOutcome refused = Apply(ReadSetArguments("10", {"Paclen=236"}, kPortsInFile));
  EXPECT_EQ(refused.exit, ApplyExit::kRefused);
  EXPECT_EQ(refused.lines, Lines{});
  EXPECT_NE(refused.messages.find("Nothing was saved"), std::string::npos) << refused.messages;
  EXPECT_TRUE(backups_.files.empty());
  EXPECT_EQ(messages_.lparams, Posted{});
}

// No backup, no write: the backup comes before anything changes.
TEST_F(ApplyTest, ABackupThatCannotBeWrittenWritesNothing) {
  backups_.write_failure = "The disk is full.";
  const ApplyOutcome refused = Apply(ReadSetArguments("10", {"Paclen=236"}, kPortsInFile));
  EXPECT_EQ(refused.exit, ApplyExit::kRefused);
  EXPECT_EQ(refused.lines, Lines{});
  EXPECT_NE(refused.messages.find("The disk is full."), std::string::npos) << refused.messages;
  EXPECT_EQ(Text(10, "Paclen"), "250");
  EXPECT_EQ(messages_.lparams, Posted{});
}

// A write that the registry refuses: the other port is written and said, this one's
// outcome told, exit 3; the backup undoes exactly what was done.
TEST_F(ApplyTest, AFailedWriteEndsWrittenInPart) {
  registry_->FailSetValue(Key(10), "Paclen");
  const ApplyOutcome part = Apply(File(HandWritten(
      "[" + EditorPortKeyPath(3, true) + "]\n\"Paclen\"=\"128\"\n\n[" +
      EditorPortKeyPath(10, true) + "]\n\"Paclen\"=\"236\"\n\"Label\"=\"B2\"\n")));
  EXPECT_EQ(part.exit, ApplyExit::kInPart);
  EXPECT_EQ(part.lines, (Lines{"Port 3: Paclen \"250\" -> \"128\"",
                               "Port 10: Label \"Node B\" -> \"B2\""}));
  EXPECT_NE(part.messages.find("Port 10 was saved in part"), std::string::npos) << part.messages;
  EXPECT_EQ(messages_.lparams, (Posted{4, 11}));
}

// The registry starts refusing writes to a value at each call of an apply in turn: what
// the lines say was written is what the registry holds, and an apply that could not write
// everything does not end as done.
TEST_F(ApplyTest, AFailureAtEveryCallIsToldTruthfully) {
  const ApplyInput input = ReadSetArguments("10", {"Paclen=236", "Label=B2"}, kPortsInFile);
  int calls = 0;
  registry_->OnEachCall([&calls] { ++calls; });
  Apply(input);
  registry_->OnEachCall({});
  for (int at = 1; at <= calls; ++at) {
    Seed();
    int call = 0;
    registry_->OnEachCall([&] {
      if (++call == at) registry_->FailSetValue(Key(10), "Label");
    });
    const ApplyOutcome done = Apply(input);
    registry_->OnEachCall({});
    SCOPED_TRACE("writes of Label refused from call " + std::to_string(at));
    const bool label_said =
        std::find(done.lines.begin(), done.lines.end(), "Port 10: Label \"Node B\" -> \"B2\"") !=
        done.lines.end();
    EXPECT_EQ(Text(10, "Label"), label_said ? "B2" : "Node B");
    const bool paclen_said = std::find(done.lines.begin(), done.lines.end(),
                                       "Port 10: Paclen \"250\" -> \"236\"") != done.lines.end();
    EXPECT_EQ(Text(10, "Paclen"), paclen_said ? "236" : "250");
    if (label_said) {
      EXPECT_EQ(done.exit, ApplyExit::kDone) << done.messages;
    } else {
      EXPECT_EQ(done.exit, ApplyExit::kInPart) << done.messages;
      EXPECT_NE(done.messages.find("Port 10 was"), std::string::npos) << done.messages;
    }
    EXPECT_EQ(messages_.lparams, paclen_said || label_said ? Posted{11} : Posted{});
  }
}

// Another program writes at each registry call of an apply in turn: a value that the
// file sets to its value, a value it does not name, a port it removes. What it wrote is
// never written over unread: the file's value lands only after a read that saw it, the
// lines say what was there then, the value the file does not name stays its.
TEST_F(ApplyTest, AnotherProgramsWriteAtEveryCallIsNeverLost) {
  const auto input = File(HandWritten("[" + EditorPortKeyPath(10, true) +
                                      "]\n\"Paclen\"=\"236\"\n\n[-" +
                                      EditorPortKeyPath(12, true) + "]\n"));
  int calls = 0;
  registry_->OnEachCall([&calls] { ++calls; });
  Apply(input);
  registry_->OnEachCall({});
  ASSERT_GT(calls, 10);
  int in_the_set_call = 0;
  for (int at = 1; at <= calls + 1; ++at) {
    Seed();
    int call = 0;
    bool after_ours = false;  // it wrote once the apply had written Paclen
    registry_->OnEachCall([&] {
      if (++call != at) return;
      after_ours = Text(10, "Paclen") == "236";
      registry_->SetText(Key(10), "Paclen", "99");
      registry_->SetText(Key(10), "Label", "theirs");
    });
    const ApplyOutcome done = Apply(input);
    registry_->OnEachCall({});
    SCOPED_TRACE("another program's write at call " + std::to_string(at));
    const bool wrote = call >= at;
    EXPECT_EQ(done.exit, ApplyExit::kDone) << done.messages;
    EXPECT_EQ(Text(10, "Label"), wrote ? "theirs" : "Node B") << "a value the file does not name";
    EXPECT_FALSE(registry_->KeyExists(Key(12)));
    std::string said;  // the last line about Paclen
    for (const std::string& line : done.lines) {
      if (line.starts_with("Port 10: Paclen")) said = line;
    }
    if (after_ours) {
      EXPECT_EQ(said, "Port 10: Paclen \"250\" -> \"236\"");
      EXPECT_EQ(Text(10, "Paclen"), "99") << "its later change stays";
      continue;
    }
    EXPECT_EQ(Text(10, "Paclen"), "236");
    if (!wrote || said == "Port 10: Paclen \"99\" -> \"236\"") continue;  // read, then set
    EXPECT_EQ(said, "Port 10: Paclen \"250\" -> \"236\"");
    ++in_the_set_call;
  }
  // Written over only in the one call that sets the value right after the compare, where
  // the registry gives no way to tell.
  EXPECT_LE(in_the_set_call, 1);
}

// Another program that changes the value at every try: after a few tries, exit 3, and
// what was and was not written is said.
TEST_F(ApplyTest, GivesUpAfterAFewTries) {
  int call = 0;
  registry_->OnEachCall([&] {
    registry_->SetText(Key(10), "Paclen", std::to_string(++call));
  });
  const ApplyOutcome given_up = Apply(ReadSetArguments("10", {"Paclen=236"}, kPortsInFile));
  registry_->OnEachCall({});
  EXPECT_EQ(given_up.exit, ApplyExit::kInPart);
  EXPECT_NE(given_up.messages.find("gave up after 3 tries"), std::string::npos)
      << given_up.messages;
  EXPECT_NE(given_up.messages.find("Port 10 was not saved"), std::string::npos)
      << given_up.messages;
  EXPECT_NE(Text(10, "Paclen"), "236");
}

}  // namespace
