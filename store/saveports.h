// Writes the port table back to the registry when the main window closes, and tells the
// programs on the desktop which ports were applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/registry.h"

enum class SaveFailureReason {
  kKeyMissing,    // the port's key (or the ports key) does not exist
  kAccessDenied,  // the key exists but may not be written
  kKeyNotOpened,  // the key could not be opened for another reason
  kValueNotSet,   // the key was opened but some values could not be set
};

// An applied port that could not be written whole.
struct PortSaveFailure {
  int port;
  SaveFailureReason reason;
  int32_t result;                   // the registry's result code
  std::vector<std::string> values;  // kValueNotSet: the values that could not be set
};

// When ConfigModified is set, visits the ports 1 to 99 whose entry is in use and whose
// key exists (keys are opened to query and set values, never created):
//  - an applied port (Changed) gets all fourteen values from its record, with the fixed
//    texts for empty fields and "Mode" composed in ModeText; once its key is closed,
//    NotifyMessage is broadcast with wParam 0 and lParam port + 1;
//  - any other port keeps the values it has and only gets the missing ones, with the
//    fixed texts;
//  - a value that the loader could not take as text (PortKeptValues) is left as it is
//    stored.
// Goes on past failures and returns the applied ports that could not be written whole,
// in ascending order; those ports are not announced. Clears no flag.
std::vector<PortSaveFailure> SavePorts(platform::Registry& registry,
                                       platform::WindowMessages& messages);

// One error text naming every failed port and why, a line per port; empty for none.
std::string DescribeSaveFailures(const std::vector<PortSaveFailure>& failures);
