// What the executable carries, read back from the file: the manifest, the icon at its
// three sizes and the version; and, in this test program that carries the same icon,
// the icons that the windows get from it.
#include <gtest/gtest.h>

#include "platform/win32.h"


#include <string>
#include <vector>

#include "platform/dialogs_scripted.h"
#include "tests/wine/support/listener.h"
#include "tests/wine/support/main_window.h"
#include "tests/wine/support/orvane_registry.h"
#include "tests/wine/support/ui_driver.h"
#include "ui/main_window.h"
#include "ui/port_editor.h"
#include "version.h"

namespace {

// Maps the program's file as data, so its resources can be read without running any of its code.
// The version test uses only path_, since the version calls open the file themselves.
class ExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = test::BesideThisProgram("orvanecfg.exe");
    module_ = LoadLibraryExA(path_.c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << path_;
  }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp failed, and then there is no module to free.
    if (module_) FreeLibrary(module_);
  }

  // The bytes of a resource, copied because the locked pointer is valid only while the module
  // stays loaded. The size is passed along since binary resources contain zero bytes. A resource
  // that is not found gives an empty string, which callers see as a failed size or content check.
  std::string Resource(const char* type, int id) {
    HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(id), type);
    if (!found) return {};
    auto* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
    return std::string(data, SizeofResource(module_, found));
  }

  // A text of the version resource's U.S. English table.
  std::string VersionText(const std::vector<char>& info, const std::string& name) {
    char* text = nullptr;
    UINT length = 0;
    // The table's name is the language 0409 followed by the code page 04B0, which is 1200,
    // Unicode. VerQueryValue returns a pointer into info, so nothing is freed here and info must
    // outlive the call.
    std::string query = "\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) {
      return "(missing)";
    }
    return std::string(text);
  }

  std::string path_;
  HMODULE module_ = nullptr;
};

TEST_F(ExecutableTest, CarriesItsManifest) {
  std::string manifest = Resource(MAKEINTRESOURCEA(24), 1);  // RT_MANIFEST, for the process
  ASSERT_FALSE(manifest.empty());
  // The parts are sought as plain text, so another spacing or attribute order in the manifest
  // fails the test even where its meaning is the same.
  for (const char* part : {
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "level=\"highestAvailable\"",
           ">PerMonitorV2, PerMonitor</dpiAwareness>",
           ">true/pm</dpiAware>",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
       }) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

TEST_F(ExecutableTest, CarriesItsIconAt16And32And48Pixels) {
#pragma pack(push, 2)
  // The layout in the file, packed to 2 bytes: an entry takes 14 bytes. With default alignment the
  // DWORD would pad it to 16, and each entry after the first would be read from the wrong place.
  struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits_per_pixel;
    DWORD bytes;
    WORD id;
  };
#pragma pack(pop)
  std::string group = Resource(MAKEINTRESOURCEA(14), 1);  // RT_GROUP_ICON
  ASSERT_GE(group.size(), 6u);
  // The header is three WORDs, the last of them the count, hence offset 4 and the check for 6
  // bytes before it. Three icons make 6 + 3 * 14 = 48 bytes, which the next check demands exactly,
  // so the loop cannot read past the end.
  const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
  ASSERT_EQ(group.size(), 6 + count * sizeof(GroupEntry));
  std::vector<int> sizes;
  for (int i = 0; i < count; ++i) {
    const auto& entry = *reinterpret_cast<const GroupEntry*>(group.data() + 6 + i * sizeof(GroupEntry));
    EXPECT_EQ(entry.width, entry.height);
    EXPECT_EQ(entry.bits_per_pixel, 32);
    // An entry holds no pixels, only the id of the icon resource that does; a missing one gives
    // size 0 and fails here.
    EXPECT_EQ(Resource(MAKEINTRESOURCEA(3), entry.id).size(), entry.bytes);  // RT_ICON
    sizes.push_back(entry.width);
  }
  // The order counts as well as the sizes.
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
}

TEST_F(ExecutableTest, CarriesTheBuildsVersion) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path_.c_str(), &ignored);
  // A size of 0 means that the file has no version resource, and there would be nothing to read
  // below.
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(path_.c_str(), 0, size, info.data()));
  EXPECT_EQ(VersionText(info, "FileVersion"), ORVANECFG_VERSION_TEXT);
  EXPECT_EQ(VersionText(info, "ProductVersion"), ORVANECFG_VERSION_TEXT);
  EXPECT_EQ(VersionText(info, "FileDescription"), "Orvane port configurator");
  EXPECT_EQ(VersionText(info, "ProductName"), "Orvane packet-radio BBS");
  EXPECT_EQ(VersionText(info, "OriginalFilename"), "orvanecfg.exe");

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // The fixed version packs two numbers in each DWORD: 0x00010002 and 0x00030000 give "1.2.3". The
  // fourth number, the low word of the second DWORD, is left out, so the version text must have
  // three parts without leading zeros.
  std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                        std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                        std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, ORVANECFG_VERSION_TEXT);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// ---------------------------------------------------------------- in the running program

TEST(LookTest, BothWindowsShowTheProgramsIcon) {
  platform::ScriptedDialogs dialogs;
  test::ResetProgram(dialogs);
  test::WritePortKey("Port1", {{"Driver", "BPQ"}});
  test::OpenMainWindow();
  // With LR_SHARED, loading the same icon at the same size again returns the same handle, so
  // comparing handles is enough to tell that a window has this icon. Shared icons are not
  // destroyed by the caller.
  auto icon = [](int size_metric) {
    int size = GetSystemMetrics(size_metric);
    return reinterpret_cast<ULONG_PTR>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1),
                                                  IMAGE_ICON, size, size, LR_SHARED));
  };
  // A failed load gives 0, and so does a window class without an icon; without this check the two
  // would compare equal.
  ASSERT_NE(icon(SM_CXICON), 0u);
  auto expect_program_icon = [&](HWND window) {
    EXPECT_EQ(GetClassLongPtrA(window, GCLP_HICON), icon(SM_CXICON));
    EXPECT_EQ(GetClassLongPtrA(window, GCLP_HICONSM), icon(SM_CXSMICON));
  };
  expect_program_icon(test::Main().Handle());
  test::ClickRow(0);
  EXPECT_TRUE(test::WithEditor([&](PortEditor& editor) { expect_program_icon(editor.Handle()); }));
  test::EndProgram();
}

}  // namespace
