// The languages that the user chose for Windows' own texts.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The user's interface languages as tags ("es-ES", "de-DE"), the first preferred first;
// the user's default interface language alone when the system gives no list.
std::vector<std::string> PreferredUiLanguages();

}  // namespace platform
