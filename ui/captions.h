// The caption of the boxes that refuse or ask for something in the windows, as the port
// editor takes it until its texts, too, come by id (texts::TextId::BoxCaption).
#pragma once

#include <string_view>

#include "texts/texts.h"

namespace ui {

inline constexpr std::string_view kBoxCaption = texts::English(texts::TextId::BoxCaption);

}  // namespace ui
