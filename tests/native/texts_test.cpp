// The table of the operator's texts: every id has its English text, the one function
// puts the arguments in their places, and no product source holds an operator text of
// its own (a string literal that the table holds, or one that reads like a sentence).
#include "texts/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>

namespace {

using texts::TextId;

// --- The table ------------------------------------------------------------------------

// The numbers of the places %1 to %9 that a text holds.
std::set<int> PlacesOf(std::string_view text) {
  std::set<int> places;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%' && text[i + 1] >= '0' && text[i + 1] <= '9') places.insert(text[i + 1] - '0');
  }
  return places;
}

TEST(EnglishTexts, EachIdHasATextWithItsPlacesNumberedFromOne) {
  ASSERT_FALSE(texts::kEnglish.empty());
  for (size_t id = 0; id < texts::kEnglish.size(); ++id) {
    const std::string_view text = texts::kEnglish[id];
    EXPECT_FALSE(text.empty()) << "text " << id;
    const std::set<int> places = PlacesOf(text);
    std::set<int> consecutive;
    for (int place = 1; place <= static_cast<int>(places.size()); ++place) consecutive.insert(place);
    EXPECT_EQ(places, consecutive) << "text " << id << ": " << text;
    EXPECT_EQ(texts::ArgumentCount(text), static_cast<int>(places.size())) << text;
  }
}

// --- The translations -----------------------------------------------------------------

// The places a text holds, in the order in which it holds them.
std::vector<int> PlaceOrder(std::string_view text) {
  std::vector<int> order;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') order.push_back(text[i + 1] - '0');
  }
  return order;
}

// Whether a text marks an access key: an "&" before a letter ("&&" is an ampersand).
bool HasAccessKey(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '&' && text[i + 1] == '&') ++i;
    else if (text[i] == '&') return true;
  }
  return false;
}

// Every language's table holds every id of the English one and no other (the build
// refuses one that does not); each text has the English one's places in the same order,
// its line breaks and its access key.
TEST(Translations, HoldEveryTextWithItsPlacesInTheEnglishOrder) {
  ASSERT_EQ(texts::Languages().front().code, "en");
  ASSERT_GT(texts::Languages().size(), 1u);
  for (const texts::Language& language : texts::Languages().subspan(1)) {
    SCOPED_TRACE(language.name);
    for (size_t id = 0; id < texts::kTextCount; ++id) {
      const std::string_view english = texts::kEnglish[id], translated = language.texts[id];
      EXPECT_FALSE(translated.empty()) << english;
      EXPECT_NE(translated.find_first_not_of(" "), std::string_view::npos) << english;
      EXPECT_EQ(PlaceOrder(translated), PlaceOrder(english)) << english;
      EXPECT_EQ(std::count(translated.begin(), translated.end(), '\n'),
                std::count(english.begin(), english.end(), '\n'))
          << english;
      EXPECT_EQ(HasAccessKey(translated), HasAccessKey(english)) << english;
    }
  }
}

// The language shown is the first of the operator's that the program speaks, by the
// language part of its tag alone; English when none.
TEST(Translations, ShowTheFirstPreferredLanguageSpoken) {
  const struct {
    std::vector<std::string> preferred;
    std::string_view shown;
  } cases[] = {
      {{"es-ES"}, "es"},           {{"de-DE", "en-US"}, "de"},     {{"en-GB", "fr-FR"}, "en"},
      {{"ja-JP", "pt-BR"}, "pt"},  {{"es-419"}, "es"},             {{"FR-ca"}, "fr"},
      {{"it_IT"}, "it"},           {{"ja-JP", "zh-Hant-TW"}, "en"}, {{}, "en"},
      {{"e"}, "en"},               {{"esp"}, "en"},                {{"", "de"}, "de"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texts::ChooseLanguage(c.preferred).code, c.shown)
        << testing::PrintToString(c.preferred);
    EXPECT_EQ(texts::ShownLanguage().code, c.shown);
  }
  texts::ChooseLanguage(std::vector<std::string>{"de-DE"});
  EXPECT_EQ(texts::Text<TextId::SelectAPort>(), "Bitte w\xc3\xa4hlen Sie einen Port aus");
  EXPECT_EQ(texts::ListOf({"1", "2"}), "1 und 2");
  texts::ShowLanguage(texts::Languages().front());
  EXPECT_EQ(texts::Text<TextId::SelectAPort>(), "Select a Port");
}

struct Formatting {
  std::string_view pattern;
  std::vector<std::string> args;
  std::string_view formatted;
};

TEST(Format, PutsEachArgumentInItsPlace) {
  const Formatting cases[] = {
      {"Port %1 was saved.", {"3"}, "Port 3 was saved."},
      {"%2 before %1", {"one", "two"}, "two before one"},     // a translation may reorder
      {"%1 and %1", {"x"}, "x and x"},                        // a place used twice
      {"%1", {"%2 stays"}, "%2 stays"},                       // an argument is not read again
      {"100% sure, %0 and %", {}, "100% sure, %0 and %"},    // no place: kept as it is
      {"", {}, ""},
  };
  for (const Formatting& c : cases)
    EXPECT_EQ(texts::Format(c.pattern, c.args), c.formatted) << c.pattern;
}

TEST(Text, TakesNumbersAndTextsAsArguments) {
  EXPECT_EQ(texts::Text<TextId::PortSavedInPart>(7, "a", std::string("b")),
            "Port 7 was saved in part: a; b.");
  EXPECT_EQ(texts::Text<TextId::EditedPortsChanged>(size_t{12}),
            "12 ports you edited were changed by another program");
  EXPECT_EQ(texts::TextOf(TextId::PortNotSaved, -1, std::string_view("why")),
            "Port -1 was not saved: why.");
  EXPECT_EQ(texts::Text<TextId::BackupsButton>(), "&Backups\xe2\x80\xa6");
}

TEST(ListOf, JoinsWithCommasAndTheLastWithAnd) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, ""}, {{"3"}, "3"}, {{"3", "7"}, "3 and 7"}, {{"3", "5", "7"}, "3, 5 and 7"},
      {{"1", "2", "3", "4"}, "1, 2, 3 and 4"}};
  for (const auto& [items, list] : cases) EXPECT_EQ(texts::ListOf(items), list);
}

// --- The string literals of a source ----------------------------------------------------

struct Literal {
  int line;
  std::string text;  // its characters, escapes read; adjacent literals joined
};

char Unescaped(std::string_view source, size_t& i) {
  const char c = source[++i];
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case '0': return '\0';
    case 'x': {
      int value = 0;
      while (i + 1 < source.size() && std::isxdigit(static_cast<unsigned char>(source[i + 1])))
        value = value * 16 + std::stoi(std::string(1, source[++i]), nullptr, 16);
      return static_cast<char>(value);
    }
    default: return c;  // \" \' \\ and the rest
  }
}

// Where a string literal begins at `i` (its prefix included): the index of its quote,
// and whether it is raw; npos when none begins there.
size_t QuoteOfLiteral(std::string_view source, size_t i, bool* raw) {
  if (i > 0 && (std::isalnum(static_cast<unsigned char>(source[i - 1])) || source[i - 1] == '_'))
    return std::string_view::npos;  // inside a name
  for (std::string_view prefix : {"u8R", "LR", "uR", "UR", "R", "u8", "L", "u", "U", ""}) {
    if (source.substr(i, prefix.size()) == prefix && i + prefix.size() < source.size() &&
        source[i + prefix.size()] == '"') {
      *raw = prefix.ends_with('R');
      return i + prefix.size();
    }
  }
  return std::string_view::npos;
}

// The string literals of a C++ source, outside comments, character literals and
// #include lines.
std::vector<Literal> LiteralsOf(std::string_view source) {
  std::vector<Literal> literals;
  int line = 1;
  bool joinable = false;  // only blanks since the last literal
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    bool raw = false;
    if (c == '\n') {
      ++line;
    } else if (source.substr(i, 2) == "//") {
      i = std::min(source.find('\n', i), source.size()) - 1;
    } else if (source.substr(i, 2) == "/*") {
      const size_t end = std::min(source.find("*/", i + 2), source.size());
      line += static_cast<int>(std::count(source.begin() + i, source.begin() + end, '\n'));
      i = end + 1;
    } else if (source.substr(i, 8) == "#include") {
      i = std::min(source.find('\n', i), source.size()) - 1;
    } else if (c == '\'') {
      while (++i < source.size() && source[i] != '\'') {
        if (source[i] == '\\') ++i;
      }
    } else if (const size_t quote = QuoteOfLiteral(source, i, &raw); quote != std::string_view::npos) {
      std::string text;
      if (raw) {
        const size_t open = source.find('(', quote);
        const std::string close = ")" + std::string(source.substr(quote + 1, open - quote - 1)) + "\"";
        const size_t end = source.find(close, open);
        text = source.substr(open + 1, end - open - 1);
        line += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        i = end + close.size() - 1;
      } else {
        for (i = quote + 1; i < source.size() && source[i] != '"'; ++i)
          text += source[i] == '\\' ? Unescaped(source, i) : source[i];
      }
      if (joinable && !literals.empty())
        literals.back().text += text;
      else
        literals.push_back({line, text});
      joinable = true;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '/') joinable = false;
  }
  return literals;
}

TEST(LiteralsOf, FindsWhatTheCompilerReadsAsAStringAndNothingElse) {
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {R"(f("a b");)", {"a b"}},
      {R"(f(L"wide", u8"eight", u"sixteen");)", {"wide", "eight", "sixteen"}},
      {R"(f("say \"hi\"\n");)", {"say \"hi\"\n"}},
      {R"(f("\xe2\x80\xa6");)", {"\xe2\x80\xa6"}},
      {"f(\"one \"\n  \"two\");", {"one two"}},                 // joined as the compiler does
      {"f(\"one\", \"two\");", {"one", "two"}},
      {R"(f('"', "after"); g(u'"');)", {"after"}},               // quotes as characters
      {"// \"in a comment\"\nf(\"x\");", {"x"}},
      {"/* \"in a\n comment\" */ f(\"y\");", {"y"}},
      {"#include \"a/b.h\"\nf(\"z\");", {"z"}},
      {R"lit(f(R"(raw "quoted")");)lit", {"raw \"quoted\""}},
      {"int LR = 0; f(\"after a name\");", {"after a name"}},
  };
  for (const auto& [source, expected] : cases) {
    std::vector<std::string> found;
    for (const Literal& literal : LiteralsOf(source)) found.push_back(literal.text);
    EXPECT_EQ(found, expected) << source;
  }
  EXPECT_EQ(LiteralsOf("a;\n\nb(\"c\");").front().line, 3);
}

// --- Strays: operator texts outside the table --------------------------------------------

// The texts that product sources hold as data, not as texts for the operator: what the BBS
// stores and reads, names of keys, values, files, fonts and system functions, and texts
// that only a developer reads.
const std::set<std::string> kDataTexts = {
    "Label", "Mode",                           // value names of the port keys
    "Port",                                    // the port keys' names: Port1 to Port99
    "Backups",                                 // the backup folder's name
    "OrvanecfgSingleInstance",                 // the session's mutex
    "Microsoft Sans Serif", "MS Sans Serif",   // the font
    "Windows Registry Editor Version 5.00",    // the registry editor's file format
    "(none)",  // a value absent, in the fixed English of the change lines for scripts
    "The system cannot find the file specified",  // the memory double's copy of the system's text
    "the root cannot be deleted",              // a misuse of the memory double
    "no link can be made there",               // likewise
    "the link leads to no key of the machine",  // likewise
    "a wait ends with the thread that asked for it",  // a debugging check
    "wchar_t holds one UTF-16 unit",           // compile-time checks
    "kFields: one row per Field, in its order, each with its record",
    "the field \"", "has no label", "has a control of another kind",  // a misuse of the editor
};

// The pieces of the table's texts between their places, long enough to tell a text from
// a name; and the whole texts, which a literal must not equal.
struct TablePieces {
  std::set<std::string> pieces, whole;
};

TablePieces PiecesOfTheTable() {
  TablePieces table;
  const std::regex place("%[1-9]");
  for (std::string_view english : texts::kEnglish) {
    const std::string text(english);
    table.whole.insert(text);
    for (std::sregex_token_iterator piece(text.begin(), text.end(), place, -1), end; piece != end;
         ++piece) {
      if (piece->length() >= 8) table.pieces.insert(*piece);
    }
  }
  return table;
}

// Why a literal looks like an operator text; empty when it does not.
std::string StrayReason(const std::string& literal, const TablePieces& table) {
  static const std::regex words("[A-Za-z]{2,} [A-Za-z]{2,}"), access_key("&[A-Za-z]");
  if (kDataTexts.contains(literal)) return {};
  if (table.whole.contains(literal)) return "a text of the table";
  for (const std::string& piece : table.pieces) {
    if (literal.find(piece) != std::string::npos) return "holds \"" + piece + "\" of the table";
  }
  if (std::regex_search(literal, words)) return "reads like a sentence";
  if (std::regex_search(literal, access_key)) return "a caption with its access key";
  return {};
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(StrayReason, TellsTextsFromData) {
  const TablePieces table = PiecesOfTheTable();
  const std::pair<std::string, bool> cases[] = {
      {"Modified", true},                                   // a whole text
      {"Port 7 was changed by another program", true},      // a text with its place filled
      {" was changed by another program", true},            // a piece of one
      {"Something else went wrong here", true},             // a sentence not in the table
      {"&Apply", true},                                     // a caption not in the table
      {"its value is gone", true},                          // a reason, small letters
      {"Paclen", false}, {"Software\\Orvane\\Ports", false}, {"ports-*.reg", false},
      {"%04d-%02d-%02d %02d:%02d:%02d", false}, {" \t", false}, {"Label", false},
      {"Windows Registry Editor Version 5.00", false}, {"&&", false}, {"dword:", false},
  };
  for (const auto& [literal, stray] : cases)
    EXPECT_EQ(!StrayReason(literal, table).empty(), stray) << literal;
}

TEST(ProductSources, HoldNoOperatorTextOutsideTheTable) {
  const std::filesystem::path root = ORVANE_SOURCE_DIR;
  const TablePieces table = PiecesOfTheTable();
  std::map<std::string, std::vector<std::string>> strays;  // by file
  size_t files = 0;
  for (const char* folder : {"platform", "store", "ui", "console"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      ++files;
      const std::string name = entry.path().lexically_relative(root).generic_string();
      for (const Literal& literal : LiteralsOf(ReadFile(entry.path()))) {
        if (const std::string why = StrayReason(literal.text, table); !why.empty())
          strays[name].push_back(std::to_string(literal.line) + ": \"" + literal.text + "\" (" + why + ")");
      }
    }
  }
  EXPECT_GT(files, 50u) << "the sources were not found under " << root;
  for (const auto& [file, found] : strays) {
    for (const std::string& stray : found) ADD_FAILURE() << file << ":" << stray;
  }
}

}  // namespace
