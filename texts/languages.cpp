// The languages that the program speaks, and the one it shows.
//
// Adding a language: its texts in a file of their own (a copy of english.inc with the
// texts translated, the ids and their order kept), and its entry in kLanguages below.
// The build refuses a file that leaves out an id, adds one, puts one out of order or
// gives a text other places than the English one has.
#include <algorithm>
#include <cstddef>

#include "texts/texts.h"

namespace texts {
namespace {

struct Entry {
  TextId id;
  std::string_view text;
};

using Table = std::array<std::string_view, kTextCount>;

// How many times a text holds each of the places %1 to %9.
consteval std::array<int, 9> PlaceCounts(std::string_view text) {
  std::array<int, 9> counts{};
  const char* c = text.data();
  for (const char* end = c + text.size(); c + 1 < end; ++c) {
    if (*c == '%' && c[1] >= '1' && c[1] <= '9') ++counts[c[1] - '1'];
  }
  return counts;
}

// A language's texts by id, from its file's lines; a line missing, extra or out of
// order, an empty text or other places stop the build here.
consteval Table TableOf(const Entry (&entries)[kTextCount + 1]) {
  Table table{};
  for (std::size_t i = 0; i < kTextCount; ++i) {
    if (static_cast<std::size_t>(entries[i].id) != i) throw "a text is missing or out of order";
    if (entries[i].text.empty() || PlaceCounts(entries[i].text) != PlaceCounts(kEnglish[i]))
      throw "a text is empty or has other places than the English one";
    table[i] = entries[i].text;
  }
  if (!entries[kTextCount].text.empty()) throw "a text that English does not have";
  return table;
}

#pragma push_macro("TEXT")
#undef TEXT
#define TEXT(id, text) Entry{TextId::id, text},
// (Each list ends in an empty entry: a line too many fills it, and the build says so.)
constexpr Table kSpanish = TableOf({
#include "texts/spanish.inc"
    Entry{}});
constexpr Table kFrench = TableOf({
#include "texts/french.inc"
    Entry{}});
constexpr Table kGerman = TableOf({
#include "texts/german.inc"
    Entry{}});
constexpr Table kItalian = TableOf({
#include "texts/italian.inc"
    Entry{}});
constexpr Table kPortuguese = TableOf({
#include "texts/portuguese.inc"
    Entry{}});
#undef TEXT
#pragma pop_macro("TEXT")

constexpr Language kLanguages[] = {
    {"en", "English", kEnglish},      {"es", "Espa\xc3\xb1ol", kSpanish},
    {"fr", "Fran\xc3\xa7" "ais", kFrench}, {"de", "Deutsch", kGerman},
    {"it", "Italiano", kItalian},     {"pt", "Portugu\xc3\xaas", kPortuguese},
};

const Language* shown = &kLanguages[0];

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `tag` ("es-ES", "pt_BR", "de") is of the language `code`.
bool OfLanguage(std::string_view tag, std::string_view code) {
  const std::string_view language = tag.substr(0, tag.find_first_of("-_"));
  return language.size() == code.size() &&
         std::equal(language.begin(), language.end(), code.begin(),
                    [](char a, char b) { return Lower(a) == Lower(b); });
}

}  // namespace

std::span<const Language> Languages() { return kLanguages; }

const Language& ShownLanguage() { return *shown; }

void ShowLanguage(const Language& language) { shown = &language; }

std::string_view Shown(TextId id) { return shown->texts[static_cast<std::size_t>(id)]; }

const Language& ChooseLanguage(std::span<const std::string> preferred) {
  shown = &kLanguages[0];
  for (const std::string& tag : preferred) {
    const auto spoken = std::ranges::find_if(
        kLanguages, [&tag](const Language& language) { return OfLanguage(tag, language.code); });
    if (spoken != std::end(kLanguages)) {
      shown = &*spoken;
      break;
    }
  }
  return *shown;
}

}  // namespace texts
