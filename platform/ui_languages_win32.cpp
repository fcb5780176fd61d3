/*
 * Asks Windows for the user's list of interface languages and splits it into UTF-8 tags. If either
 * call fails or the list is empty, the single default interface language is converted to a tag
 * instead; if that fails too, the result is empty.
 */
#include "platform/ui_languages_win32.h"

#include "platform/wide.h"
#include "platform/win32.h"

namespace platform {
namespace {

// The tags of a list of strings each ended by a null, the list by one more.
std::vector<std::string> TagsOf(const wchar_t* list) {
  std::vector<std::string> tags;
  for (std::wstring_view tag = list; !tag.empty(); tag = list) {
    tags.push_back(Utf8FromWide(tag));
    // Steps over the tag and its null: "es-ES" moves 6 on. The list's closing null then reads as
    // an empty tag and ends the loop.
    list += tag.size() + 1;
  }
  return tags;
}

std::vector<std::string> DefaultUiLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (!LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name,
                        LOCALE_NAME_MAX_LENGTH, 0))
    return {};
  return {Utf8FromWide(name)};
}

}  // namespace

std::vector<std::string> PreferredUiLanguages() {
  ULONG count = 0, length = 0;
  // With no buffer the call only reports the length needed, in characters.
  if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &length) && length > 0) {
    std::wstring list(length, L'\0');
    if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, list.data(), &length)) {
      std::vector<std::string> tags = TagsOf(list.c_str());
      if (!tags.empty()) return tags;
    }
  }
  return DefaultUiLanguage();
}

}  // namespace platform
