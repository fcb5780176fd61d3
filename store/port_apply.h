// Making the ports' keys hold what a registry-editor file or a short list of values says,
// for scripts: the file (or list) read into the keys it names, what it would change
// planned from the keys as they stand, judged by the caller's rules, then written with
// the same steps as the window's save (rights first, a backup before anything changes,
// every write compared and set, each changed port announced). Nothing here opens a window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backups.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "store/port_loader.h"
#include "store/port_record.h"
#include "store/port_restorer.h"
#include "store/regfile_reader.h"

// How a command ends, as its exit code says it.
enum class ApplyExit {
  kDone = 0,      // done, or nothing needed to change
  kRefused = 1,   // a check, a conflict without force, a right missing: nothing written
  kUnusable = 2,  // the command line or the file cannot be used
  kInPart = 3,    // written in part: each port's outcome is said
};

// The keys that a file or a list of values names, or why it cannot be used (for the
// operator, in the operator's language).
struct ApplyInput {
  std::vector<RegFilePortKey> keys;
  std::string error;  // not empty: unusable, and `keys` is empty
};

// A text in the system's ANSI code page, as UTF-16.
using AnsiDecoder = std::function<std::u16string(std::string_view)>;

// The keys of a registry-editor file: UTF-16LE with its byte-order mark as the registry
// editor writes it, or UTF-8 (with or without its mark), or else the ANSI code page
// (`ansi`). Lines of the last two may end in LF alone. The file is refused whole when the
// .reg reader refuses it, a key outside the ports key (`ports_key_path`, as the registry
// editor of this machine names it) included.
ApplyInput ReadApplyFile(std::string_view bytes, std::string_view ports_key_path,
                         const AnsiDecoder& ansi);

// The keys of `set PORT Name=Value...`: each value a text (REG_SZ) of that name in the
// port's key. A value in double quotes loses them. A port that is not a number from 1 to
// 99, a word without "=" or with an empty name, or no value at all is unusable.
ApplyInput ReadSetArguments(std::string_view port, const std::vector<std::string>& values,
                            std::string_view ports_key_path);

// One port of the file, as its key stands and as the file would leave it.
struct PlannedPort {
  int port;
  bool read = true;  // false: its key could not be read, so it is not judged
  PortKeyState before;
  PortKeyState after;
  PortRecord before_record;  // the fourteen values' fields of each
  PortRecord after_record;
  std::vector<std::string> written;  // the names of the values that would change
  bool Changes() const;
};

// What the caller's rules say of the ports that would change: refusals (nothing may be
// written) and questions (nothing is written unless forced), each a line for the operator
// that names the port and the value.
struct Judgement {
  std::vector<std::string> refusals;
  std::vector<std::string> questions;
};
// `changed`: the ports that would change; `after`: every port as it would stand then,
// in number order.
using ApplyJudge =
    std::function<Judgement(const std::vector<PlannedPort>& changed, const std::vector<PortRead>& after)>;

struct ApplyOptions {
  bool dry_run = false;  // say what would change, write nothing
  bool force = false;    // write what the questions ask about
};

// What the command did: its exit code, the lines for standard output (one per value
// changed, or with dry_run that would change, in fixed English; none when nothing
// changes) and the messages for standard error, in the operator's language.
struct ApplyOutcome {
  ApplyExit exit = ApplyExit::kDone;
  std::vector<std::string> lines;
  std::string messages;
};

// How many times the command reads and judges again when another program changed a
// value it was about to write, before it gives up.
inline constexpr int kApplyTries = 3;

// Makes the keys hold what `keys` says. Each try reads the keys as they stand and plans
// what the file changes; nothing to change ends it. The ports that would change are
// judged (`judge`): a refusal, or a question without force, ends it with nothing
// written. Then they are written as the restore of a backup writes them: rights checked
// first, a backup written before any change, each value set only while it still holds
// what the plan read, each changed port broadcast once (`notify_message`, wParam 0,
// lParam the port plus one). What another program changed since the plan read it is
// never written over: it is read and judged again in the next try; after kApplyTries,
// or when the registry refuses a write, it ends written in part, with each port's outcome.
ApplyOutcome ApplyPorts(const std::vector<RegFilePortKey>& keys, platform::Registry& registry,
                        platform::WindowMessages& messages, uint32_t notify_message,
                        platform::BackupFolder& backups, const ApplyJudge& judge,
                        const ApplyOptions& options);

// What the file would change in each of its ports, from the keys as they stand now, in
// number order; `all`, when given, receives every port as it would stand then.
std::vector<PlannedPort> PlanApply(const std::vector<RegFilePortKey>& keys,
                                   platform::Registry& registry,
                                   std::vector<PortRead>* all = nullptr);

// The standard output's lines for a planned port: "Port 10: Paclen "250" -> "236"" for
// a value set, "(none)" for a value absent, "Port 7: removed", "Port 4: made".
std::vector<std::string> ChangeLines(const PlannedPort& port);
