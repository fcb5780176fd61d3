/*
 * Creates the Win32 services on first use and hands each caller the same table of pointers to
 * them.
 */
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
  static const platform::Win32CodePage codepage;
  // Initialized only once, so a pointer replaced through the returned reference stays replaced for
  // later callers.
  static Services services{&registry, &messages, &files, &backups, &codepage};
  return services;
}

}  // namespace ui
