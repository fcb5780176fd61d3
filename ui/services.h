// The operating-system services that the forms use. The program uses the real ones;
// tests may put others in their place before they create a form.
#pragma once

#include "platform/backups.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/registry.h"

namespace ui {

struct Services {
  platform::Registry* registry;
  platform::WindowMessages* messages;
  platform::FileSearch* files;
  platform::BackupFolder* backups;  // where the save keeps a backup of the port keys
  const platform::CodePage* codepage;  // the ANSI code page, in which the BBS reads texts
};

Services& AppServices();

}  // namespace ui
