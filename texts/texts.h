// Every text that the operator reads, by id: the English ones stand in english.inc,
// one line each, and each other language's in a file of its own with the same ids
// (languages.cpp lists them). The program asks for a text by its id with what goes in
// its places (%1, %2, ...); one function puts them in, in the language shown.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace texts {

// (Windows' headers name a macro TEXT too: it is put aside while the list is read.)
#pragma push_macro("TEXT")
#undef TEXT
enum class TextId {
#define TEXT(id, english) id,
#include "texts/english.inc"
#undef TEXT
};

// Counted rather than deduced: deducing an array of this many texts goes beyond the
// template nesting that some compilers allow.
inline constexpr std::size_t kTextCount = 0
#define TEXT(id, english) +1
#include "texts/english.inc"
#undef TEXT
    ;

inline constexpr std::array<std::string_view, kTextCount> kEnglish = {
#define TEXT(id, english) std::string_view(english),
#include "texts/english.inc"
#undef TEXT
};
#pragma pop_macro("TEXT")

constexpr std::string_view English(TextId id) { return kEnglish[static_cast<std::size_t>(id)]; }

// A language the program speaks.
struct Language {
  std::string_view code;  // the language part of its tags: "es" in "es-ES", "es-419"
  std::string_view name;  // in itself: "Español"
  std::span<const std::string_view, kTextCount> texts;  // by id
};

// Every language the program speaks, English first.
std::span<const Language> Languages();
// The language that the texts are shown in: English until another is chosen.
const Language& ShownLanguage();
// Shows the first of `preferred` (language tags such as "es-ES", the first preferred
// first) whose language the program speaks, English when it speaks none; returns it.
const Language& ChooseLanguage(std::span<const std::string> preferred);
// Shows `language` (one of Languages()).
void ShowLanguage(const Language& language);
// The text `id` in the language shown, its places not filled.
std::string_view Shown(TextId id);

// How many arguments a text takes: the highest of its places %1 to %9.
constexpr int ArgumentCount(std::string_view text) {
  int count = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
      count = count > text[i + 1] - '0' ? count : text[i + 1] - '0';
  }
  return count;
}

// `pattern` with each %N replaced by args[N - 1].
std::string Format(std::string_view pattern, std::span<const std::string> args);

// An argument as it goes into a text: a number in decimal, a text as it is.
template <typename T>
std::string ArgumentText(const T& value) {
  if constexpr (std::integral<T>)
    return std::to_string(value);
  else
    return std::string(value);
}

// The text `id` with `args` in its places, for an id chosen while the program runs (one
// of a set of texts that take the same arguments).
template <typename... Args>
std::string TextOf(TextId id, const Args&... args) {
  const std::array<std::string, sizeof...(Args)> shown{ArgumentText(args)...};
  return Format(Shown(id), shown);
}

// The text `id` in the language shown, with `args` in its places; the number of
// arguments is checked against the English text when compiled (and every translation
// has the English text's places).
template <TextId id, typename... Args>
std::string Text(const Args&... args) {
  static_assert(sizeof...(Args) == ArgumentCount(English(id)),
                "a text takes as many arguments as it has places");
  return TextOf(id, args...);
}

// "3", "3 and 7", "3, 5 and 7".
std::string ListOf(const std::vector<std::string>& items);

}  // namespace texts
