#include "ui/services.h"

#include "platform/backups_win32.h"
#include "platform/codepage_win32.h"
#include "platform/files_win32.h"
#include "platform/messages_win32.h"
#include "platform/registry_win32.h"

namespace ui {

Services& AppServices() {
  static platform::Win32Registry registry;
  static platform::Win32WindowMessages messages;
  static platform::Win32FileSearch files;
  static platform::Win32BackupFolder backups;
  static platform::Win32CodePage code_page;
  static Services services{&registry, &messages, &files, &backups, &code_page};
  return services;
}

}  // namespace ui
