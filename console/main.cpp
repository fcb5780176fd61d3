// orvanecfg.com, the console program: reads the command line, runs the command on the
// registry, and writes what it gives to standard output and standard error as Windows'
// own console tools write: to a console in Unicode, to a file or a pipe in UTF-8.
#include <algorithm>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/port_commands.h"
#include "platform/registry_win32.h"
#include "platform/text.h"
#include "platform/ui_languages_win32.h"
#include "platform/win32.h"
#include "texts/texts.h"

namespace {

void Write(DWORD which, const std::string& utf8) {
  if (utf8.empty()) return;
  const HANDLE out = GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    const std::u16string text = platform::Utf16FromUtf8(utf8);
    for (size_t at = 0; at < text.size();) {
      DWORD written = 0;
      const DWORD count = static_cast<DWORD>(std::min<size_t>(text.size() - at, 8192));
      if (!WriteConsoleW(out, reinterpret_cast<const wchar_t*>(text.data() + at), count, &written,
                         nullptr) || written == 0)
        return;
      at += written;
    }
    return;
  }
  for (size_t at = 0; at < utf8.size();) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(std::min<size_t>(utf8.size() - at, 1 << 20));
    if (!WriteFile(out, utf8.data() + at, count, &written, nullptr) || written == 0) return;
    at += written;
  }
}

// The text with each line ended by CR LF, as Windows' tools end them.
std::string WithCrLf(const std::string& text) {
  std::string ended;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) ended += '\r';
    ended += text[at];
  }
  return ended;
}

void Message(const std::string& text) { Write(STD_ERROR_HANDLE, WithCrLf(text) + "\r\n"); }

// The system's text for an error code, without its line break and full stop.
std::string SystemReason(DWORD error) {
  wchar_t text[512] = L"";
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, ARRAYSIZE(text), nullptr);
  std::u16string reason(reinterpret_cast<const char16_t*>(text), length);
  while (!reason.empty() && (reason.back() == u'\r' || reason.back() == u'\n' ||
                             reason.back() == u' ' || reason.back() == u'.'))
    reason.pop_back();
  if (reason.empty()) return texts::Text<texts::TextId::ErrorNumber>(error);
  return platform::Utf8FromUtf16(reason);
}

// Writes the file whole, in place of one of that name; false, with the reason, when it
// cannot.
bool WriteWholeFile(const std::string& name, const std::string& bytes, std::string* reason) {
  const std::u16string wide = platform::Utf16FromUtf8(name);
  const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), GENERIC_WRITE, 0,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = SystemReason(GetLastError());
    return false;
  }
  DWORD written = 0;
  const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                               nullptr) && written == bytes.size();
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!whole) {
    *reason = SystemReason(error);
    DeleteFileW(reinterpret_cast<const wchar_t*>(wide.c_str()));
  }
  return whole;
}

CommandOutput Run(const ConsoleCommand& command) {
  platform::Win32Registry registry;
  switch (command.kind) {
    case ConsoleCommand::kHelp:
      return {kExitDone, WithCrLf(texts::Text<texts::TextId::ConsoleUsage>()) + "\r\n", {}, {}};
    case ConsoleCommand::kList:
      return ListPorts(registry);
    case ConsoleCommand::kShow:
      return ShowPort(registry, command.ports.front());
    case ConsoleCommand::kExport:
      return ExportPorts(registry, command.ports, platform::RunsOn64BitWindows());
  }
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  texts::ChooseLanguage(platform::PreferredUiLanguages());
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.push_back(platform::Utf8FromUtf16(reinterpret_cast<const char16_t*>(argv[i])));
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (!parsed.command) {
    Message(parsed.error);
    return kExitUnusable;
  }
  CommandOutput output = Run(*parsed.command);
  if (!output.message.empty()) Message(output.message);
  if (output.exit_code != kExitDone) return output.exit_code;
  if (parsed.command->to_file) {
    std::string reason;
    if (!WriteWholeFile(*parsed.command->to_file, output.regfile, &reason)) {
      Message(texts::Text<texts::TextId::ConsoleFileNotWritten>(*parsed.command->to_file, reason));
      return kExitUnusable;
    }
    return kExitDone;
  }
  Write(STD_OUTPUT_HANDLE, output.data);
  return kExitDone;
}
