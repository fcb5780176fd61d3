// What is stored does not depend on the language shown: the same edits, read from the
// editor's contents by its rules and saved on the memory registry with each language
// shown, leave the keys, the announcements and the backup of the save with English shown,
// byte for byte; and that backup, read and restored with another language shown, puts
// the ports back as they were.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/backups_memory.h"
#include "platform/codepage.h"
#include "platform/registry_memory.h"
#include "platform/text.h"
#include "store/port_keys.h"
#include "store/port_loader.h"
#include "store/port_restorer.h"
#include "store/port_saver.h"
#include "store/regfile_reader.h"
#include "texts/texts.h"
#include "ui/port_editor_rules.h"

namespace texts {
void PrintTo(const Language& language, std::ostream* out) { *out << language.code; }
}  // namespace texts

namespace {

using editor::Field;

constexpr uint32_t kNotify = 0xC0DE;

class Recorder : public platform::WindowMessages {
 public:
  uint32_t Register(const char*) override { return kNotify; }
  void Broadcast(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    posted.push_back(std::to_string(message) + " " + std::to_string(wparam) + " " +
                     std::to_string(lparam));
  }
  std::vector<std::string> posted;
};

std::string Key(int port) { return std::string(kPortsKeyPath) + "\\Port" + std::to_string(port); }

// Every value of the port keys: port and name to type and bytes.
using Contents = std::map<std::pair<int, std::string>, std::pair<uint32_t, std::string>>;

// What a save left: the keys, the announcements and the backup folder's files.
struct Saved {
  Contents keys;
  std::vector<std::string> posted;
  std::map<std::string, std::string> backups;
};

class EveryLanguage : public ::testing::TestWithParam<texts::Language> {
 protected:
  void SetUp() override {
    const std::map<std::string, std::string> port1 = {
        {"Driver", "BPQ"}, {"Com", "1"}, {"Label", "VHF"}, {"Mode", "RU"}, {"Disabled", "false"}};
    registry_.CreateKey(Key(1));
    for (const auto& [name, text] : port1) registry_.SetText(Key(1), name, text);
    registry_.CreateKey(Key(2));
    registry_.SetText(Key(2), "Driver", "AGW");
  }
  void TearDown() override { texts::ShowLanguage(texts::Languages()[0]); }

  Contents Read() {
    Contents contents;
    for (int port : {1, 2}) {
      platform::RegKey key = 0;
      if (registry_.OpenKey(platform::kHkeyLocalMachine, Key(port), platform::kKeyQueryValue,
                            &key) != platform::kErrorSuccess)
        continue;
      std::vector<RegFileValue> values;
      int32_t result = 0;
      EXPECT_TRUE(ReadAllValues(registry_, key, &values, &result));
      registry_.CloseKey(key);
      for (const RegFileValue& value : values)
        contents[{port, value.name}] = {value.type, value.bytes};
    }
    return contents;
  }

  // An edit of the port's record as the editor's Apply makes it from its contents.
  void Apply(PortTable& table, int port, void (*edit)(editor::EditorContents&)) {
    const editor::EditorContents shown = editor::ViewOf(table[port]);
    editor::EditorContents dialog = shown;
    edit(dialog);
    EXPECT_FALSE(editor::ApplyEdit(shown, dialog, table[port], code_page_).has_value());
  }

  // The ports read, edited on every kind of field and saved, with `language` shown.
  Saved SaveTheEdits(const texts::Language& language) {
    texts::ShowLanguage(language);
    PortTable table;
    NoPortList list;
    LoadPorts(registry_, table, list);
    Apply(table, 1, [](editor::EditorContents& c) {
      c[Field::Paclen].text = "128";
      c[Field::Label].text = "";  // the save writes its fixed text
      c[Field::PortUse].chosen = 2;
      c[Field::Yapp].ticked = true;
      c[Field::Disabled].ticked = true;
      c[Field::Com].text = "4";
    });
    Apply(table, 2, [](editor::EditorContents& c) {
      c[Field::DriverType].text = "TCP";
      c[Field::Address].text = "8080";
    });
    backups_.files.clear();
    messages_.posted.clear();
    EXPECT_TRUE(SavePorts(table, registry_, messages_, kNotify, &backups_).Whole());
    return {Read(), messages_.posted, backups_.files};
  }

  // Restores the save's backup, read with `language` shown.
  void RestoreTheBackup(const Saved& saved, const texts::Language& language) {
    texts::ShowLanguage(language);
    ASSERT_EQ(saved.backups.size(), 1u);
    const auto& [name, bytes] = *saved.backups.begin();
    const RegFileReading reading = ReadRegFile(bytes, EditorPortsKeyPath(true));
    ASSERT_FALSE(reading.refusal.has_value());
    EXPECT_TRUE(RestorePorts(reading.keys, registry_, messages_, kNotify, backups_, name).Whole());
  }

  platform::MemoryRegistry registry_;
  Recorder messages_;
  platform::MemoryBackupFolder backups_;
  platform::ModelCodePage code_page_{false};
};

TEST_P(EveryLanguage, StoresAnnouncesAndBacksUpAsEnglishAndRestoresUnderAnother) {
  const texts::Language& english = texts::Languages()[0];
  const Contents before = Read();
  const Saved in_english = SaveTheEdits(english);
  ASSERT_EQ(in_english.keys.at({1, "Label"}).second, platform::StoredString("Default"))
      << "the edits were saved";
  RestoreTheBackup(in_english, GetParam());
  EXPECT_EQ(Read(), before) << "English's backup restored with " << GetParam().code;

  const Saved shown = SaveTheEdits(GetParam());
  EXPECT_EQ(shown.keys, in_english.keys);
  EXPECT_EQ(shown.posted, in_english.posted);
  EXPECT_EQ(shown.backups, in_english.backups) << "the same names and bytes";
  RestoreTheBackup(shown, english);
  EXPECT_EQ(Read(), before) << "restored with English";
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryLanguage, ::testing::ValuesIn(texts::Languages()),
                         [](const ::testing::TestParamInfo<texts::Language>& info) {
                           return std::string(info.param.code);
                         });

}  // namespace
