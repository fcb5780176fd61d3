#include "ui/services.h"

#include "platform/messages_win32.h"
#include "platform/registry_win32.h"

namespace ui {

Services& AppServices() {
  static platform::Win32Registry registry;
  static platform::Win32WindowMessages messages;
  static Services services{&registry, &messages};
  return services;
}

}  // namespace ui
