// The captions that the program's windows and boxes carry.
#pragma once

#include <string_view>

namespace ui {

// The application's title: the caption of its standard error display.
inline constexpr std::string_view kTitle = "Orvane Configuration Ports Tool";
// The caption of the boxes that refuse or ask for something in the windows.
inline constexpr std::string_view kBoxCaption = "Orvanecfg";
// The caption of the boxes about saving.
inline constexpr std::string_view kSaveBoxCaption = "Orvane Ports Configurator";

}  // namespace ui
