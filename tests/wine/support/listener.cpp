/*
 * Runs notify_listener.exe as a process of its own and reads back the lines it records in a text
 * file. The constructor starts it, waits for a second file ending in .ready and only then looks
 * for its window; Received posts to that window and polls the record; the destructor ends the
 * process before deleting both files.
 */
#include "tests/wine/support/listener.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace test {

namespace {

using namespace std::chrono_literals;

// Line ends in port + 1, so no port from 0 up gives a line that ends like this.
constexpr LPARAM kSentinel = -1;

std::string Quoted(const std::string& text) {
  return std::string(1, '"').append(text).append(1, '"');
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition) {
  for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(20ms)) {
    if (condition()) return true;
  }
  // One last look, for a condition that came true during the final sleep.
  return condition();
}

bool StartProgram(const std::function<bool()>& create) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (create()) return true;
    Sleep(200);
  }
  return false;
}

std::string BesideThisProgram(const std::string& name) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text = path;
  // Without a separator npos + 1 wraps to 0, which leaves the name alone.
  return text.substr(0, text.find_last_of("\\/") + 1) + name;
}

Listener::Listener() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  record_ = std::string(temp) + "orvane_notify_" + std::to_string(GetCurrentProcessId()) + ".txt";
  DeleteFileA(record_.c_str());
  // Left over from an earlier process with the same id, this file would end the wait below at
  // once.
  DeleteFileA((record_ + ".ready").c_str());
  std::string command = Quoted(BesideThisProgram("notify_listener.exe")) + " " + Quoted(record_);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  started_ = StartProgram([&] {
    return CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process_);
  });
  bool ready = started_ && WaitUntil([this] {
    return GetFileAttributesA((record_ + ".ready").c_str()) != INVALID_FILE_ATTRIBUTES;
  });
  if (ready) EnumWindows(FindOwnWindow, reinterpret_cast<LPARAM>(this));
}

Listener::~Listener() {
  if (window_ != nullptr) PostMessageA(window_, WM_CLOSE, 0, 0);
  if (started_) {
    if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0)
      TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  DeleteFileA(record_.c_str());
  DeleteFileA((record_ + ".ready").c_str());
}

std::vector<std::string> Listener::Received() {
  PostMessageA(window_, RegisterWindowMessageA("ORVANECFG_NOTIFY"), 0, kSentinel);
  std::vector<std::string> lines;
  const std::string sentinel_end = " 0 " + std::to_string(kSentinel);
  // Stops when the last line ends in " 0 -1"; if none does in time, the lines read last are
  // returned as they are.
  WaitUntil([&] {
    lines = ReadLines(record_);
    return !lines.empty() && lines.back().ends_with(sentinel_end);
  });
  std::erase_if(lines, [&](const std::string& line) { return line.ends_with(sentinel_end); });
  return lines;
}

BOOL CALLBACK Listener::FindOwnWindow(HWND window, LPARAM self_pointer) {
  auto* self = reinterpret_cast<Listener*>(self_pointer);
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  char class_name[64] = "";
  GetClassNameA(window, class_name, sizeof class_name);
  // Both must match, since another test run may have a listener of the same class.
  if (process_id != self->process_.dwProcessId ||
      std::strcmp(class_name, "OrvaneNotifyListener") != 0)
    return TRUE;
  self->window_ = window;
  return FALSE;
}

std::string Listener::Line(int port) {
  // A registered message has the same number in every program of the session, so it can be
  // computed here; port 2 gives that number, then " 0 3".
  return std::to_string(RegisterWindowMessageA("ORVANECFG_NOTIFY")) + " 0 " +
         std::to_string(port + 1);
}

}  // namespace test
