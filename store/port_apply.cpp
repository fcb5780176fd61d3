/*
 * Turns registry-editor text or Name=Value words into port keys, works out what they would change
 * in the registry, and writes the difference in at most kApplyTries rounds. ReadApplyFile and
 * ReadSetArguments both end in an ApplyInput, whose keys feed PlanApply for a look ahead or
 * ApplyPorts for the writing. PlanTry is the step those two share: it previews the keys and
 * derives each port's state before, state after and changed names. ApplyPorts hands that same
 * preview to RestorePorts, so that writes are compared with what was judged.
 */
#include "store/port_apply.h"

#include <algorithm>
#include <optional>

#include "platform/registry_names.h"
#include "platform/text.h"
#include "store/change_report.h"
#include "store/port_keys.h"
#include "texts/texts.h"

using platform::Registry;
using texts::Text;
using texts::TextId;

namespace {

// Whether the bytes are well-formed UTF-8 (no overlong form, no surrogate, at most U+10FFFF).
bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the input is refused here, before the loop below reads
    // bytes[i + k]. With extra 0 the limit is one higher, so a plain ASCII byte passes even in the
    // last place; extra is -1 for a stray continuation byte or a lead byte from 0xF8 up.
    if (extra < 0 || i + extra >= bytes.size() + (extra == 0 ? 1 : 0)) return false;
    // The mask keeps the lead byte's own bits of the code: 0x1F, 0x0F or 0x07 for one, two or
    // three further bytes. E2 82 AC gives 2, then 0x82, then 0x20AC.
    uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // The least code that needs each length, indexed by `extra`: C0 80 decodes to 0, below the
    // 0x80 that two bytes must reach, and is refused as overlong.
    constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Lines ending in LF alone end in CR LF, and a last line without an end gets one.
std::u16string WithCrLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    // Looks back in the input, not in `out`, so a CR LF already there gets no second CR. "a\nb"
    // becomes "a\r\nb\r\n", its last pair added after the loop; an empty text stays empty.
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
    out += text[i];
  }
  if (!out.empty() && out.back() != u'\n') out += u"\r\n";
  return out;
}

// The file as the registry editor writes it: UTF-16LE with its byte-order mark.
std::string AsUtf16File(std::string_view bytes, const AnsiDecoder& ansi) {
  // UTF-16 input passes byte for byte, line ends included; only the other encodings go through
  // WithCrLf.
  if (bytes.starts_with("\xFF\xFE")) return std::string(bytes);
  std::u16string text;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // UTF-8 is tried before the code page, since code page text with characters beyond ASCII is
  // seldom well-formed UTF-8 by chance. Without a decoder, ill-formed bytes go to the UTF-8
  // conversion all the same.
  if (IsUtf8(bytes))
    text = platform::Utf16FromUtf8(bytes);
  else if (ansi)
    text = ansi(bytes);
  else
    text = platform::Utf16FromUtf8(bytes);
  return "\xFF\xFE" + platform::Utf16leBytes(WithCrLf(text));
}

ApplyInput Unusable(std::string error) { return {{}, std::move(error)}; }

std::string Unquoted(std::string_view text) {
  // The size test keeps a lone quote as it is, because there the same character is both front and
  // back. Two quotes give an empty text.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return std::string(text);
}

// The fourteen values' fields of a key's values.
PortRecord RecordOf(const PortKeyState& key) {
  PortRecord record;
  // A key that does not exist gives a record that was never marked as read, unlike an existing key
  // without values.
  if (!key.exists) return record;
  for (const RegFileValue& value : key.values) {
    if (const PortValue* port_value = PortValueNamed(value.name))
      SetFieldsFromText(*port_value, ShownForm(value.type, value.bytes), record);
  }
  record.MarkRead();
  return record;
}

// The names of the values that differ between the two states of a key, in the order of
// the values after, then those that go.
std::vector<std::string> WrittenNames(const PortKeyState& before, const PortKeyState& after) {
  std::vector<std::string> names;
  // A key that goes lists no names: its removal shows in `exists` alone, which is why
  // PlannedPort::Changes tests both.
  if (!after.exists) return names;
  const ValueIndex in_before(before.values), in_after(after.values);
  for (const RegFileValue& value : after.values) {
    if (!SameValue(in_before.Copy(value.name), value)) names.push_back(value.name);
  }
  // With A and B before, and B changed and C new after, the names come out as B, C, A.
  for (const RegFileValue& value : before.values) {
    if (!in_after.Find(value.name)) names.push_back(value.name);
  }
  return names;
}

// A value in its stored characters: a text in double quotes; another type with its type.
std::string Quoted(const std::optional<RegFileValue>& value) {
  if (!value) return "(none)";
  // A REG_SZ shows its text alone, while a REG_DWORD of 250 shows as (type 4) "250", so that a
  // change of type alone is still visible in the line.
  if (value->type == platform::kRegSz) return '"' + platform::TextOfStoredString(value->bytes) + '"';
  return "(type " + std::to_string(value->type) + ") \"" + ShownForm(value->type, value->bytes) +
         '"';
}

std::string ValueLine(int port, std::string_view name, const std::optional<RegFileValue>& from,
                      const std::optional<RegFileValue>& to) {
  return "Port " + std::to_string(port) + ": " + std::string(name) + ' ' + Quoted(from) +
         " -> " + Quoted(to);
}

std::string KeyLine(int port, std::string_view what) {
  return "Port " + std::to_string(port) + ": " + std::string(what);
}

// The lines of what a try wrote, each port's values in the order of the plan.
void AddDoneLines(const RestoreResult& result, const std::vector<PlannedPort>& planned,
                  std::vector<std::string>& lines) {
  for (const KeyChange& change : result.ports) {
    if (change.Deleted()) lines.push_back(KeyLine(change.port, "removed"));
    if (change.Made()) lines.push_back(KeyLine(change.port, "made"));
    const auto port = std::find_if(planned.begin(), planned.end(),
                                   [&](const PlannedPort& p) { return p.port == change.port; });
    std::vector<const ValueChange*> done;
    for (const ValueChange& value : change.values) {
      // Values that were skipped or failed get no line, so the output tells only what was really
      // written.
      if (value.state == ValueChange::kDone) done.push_back(&value);
    }
    // A value's place in the plan's `written`. Names are matched by RegistryNameKey because the
    // two lists may spell them differently. A name not found ranks after all others, and without a
    // planned port every rank is 0, so the stable sort keeps the order of the result.
    auto rank = [&](const ValueChange* value) {
      if (port == planned.end()) return size_t{0};
      const auto at = std::find_if(port->written.begin(), port->written.end(),
                                   [&](const std::string& name) {
                                     return platform::RegistryNameKey(name) ==
                                            platform::RegistryNameKey(value->name);
                                   });
      return static_cast<size_t>(at - port->written.begin());
    };
    std::stable_sort(done.begin(), done.end(),
                     [&](const ValueChange* a, const ValueChange* b) { return rank(a) < rank(b); });
    for (const ValueChange* value : done)
      lines.push_back(ValueLine(change.port, value->name, value->expected, value->target));
  }
}

// Whether a try left something because another program changed it meanwhile.
bool ChangedMeanwhile(const RestoreResult& result) {
  return std::any_of(result.ports.begin(), result.ports.end(), [](const KeyChange& change) {
    if (change.state == KeyChange::kChangedMeanwhile) return true;
    // For a failed key the kind of failure decides alone, and its values are not looked at. One
    // port changed by another program is enough for a new try, even if a different port failed for
    // another reason.
    if (change.state == KeyChange::kFailed)
      return change.failure == KeyFailure::kMadeByAnother ||
             change.failure == KeyFailure::kRemovedByAnother;
    return std::any_of(change.values.begin(), change.values.end(), [](const ValueChange& v) {
      return v.state == ValueChange::kChangedMeanwhile;
    });
  });
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

// The texts are matched to the members of DoneWords by position, so their order must follow that
// type.
constexpr DoneWords kWritten{TextId::PortSaved,    TextId::PortSavedInPart,
                             TextId::PortNotSaved, TextId::PortSaved,
                             TextId::NothingSavedRightMissing,
                             TextId::NothingSavedRightsMissing};
constexpr DoneWords kRemovedWords{TextId::PortRemoved,    TextId::PortRemovedInPart,
                                  TextId::PortNotRemoved, TextId::PortRemoved,
                                  TextId::NothingSavedRightMissing,
                                  TextId::NothingSavedRightsMissing};

std::string Describe(const RestoreResult& result) {
  return DescribeResult(result, kWritten, kRemovedWords);
}

// The plan of one try, and the preview that the restore compares against.
struct Try {
  // `ports` is derived from this preview and must stay paired with it: a newer preview would let
  // RestorePorts accept values that nobody judged.
  RestorePreview preview;
  std::vector<PlannedPort> ports;
  std::vector<PortRead> all;
};

Try PlanTry(const std::vector<RegFilePortKey>& keys, Registry& registry) {
  Try plan;
  plan.preview = PreviewRestore(keys, registry);
  for (const PreviewedKey& seen : plan.preview.keys) {
    PlannedPort port{seen.port};
    // A key that is a link counts as not read, even when the preview could read it.
    port.read = seen.read && !seen.link;
    port.before = {seen.exists, seen.values};
    port.after = KeyAfterFile(keys, seen.port, port.before);
    port.before_record = RecordOf(port.before);
    port.after_record = RecordOf(port.after);
    // Compares the stored values, not the records, so a change to a value outside the fourteen
    // counts too.
    port.written = WrittenNames(port.before, port.after);
    plan.ports.push_back(std::move(port));
  }
  return plan;
}

// Every port as it would stand after the file: those read, with the file's in its place.
std::vector<PortRead> AllAfter(Registry& registry, const std::vector<PlannedPort>& planned) {
  std::vector<PortRead> all;
  // This is a fresh reading, made after the plan. The temporary that ReadPorts returns lives until
  // the loop ends, so its records can be moved out.
  for (PortRead& read : ReadPorts(registry).ports) {
    const bool in_file = std::any_of(planned.begin(), planned.end(),
                                     [&](const PlannedPort& p) { return p.port == read.number; });
    if (!in_file) all.push_back(std::move(read));
  }
  for (const PlannedPort& port : planned) {
    // A port whose key the file removes is left out of both loops, and so is absent from the
    // result.
    if (port.after.exists) all.push_back({port.port, port.after_record});
  }
  // The file's ports were appended at the end: with 1, 7 and 12 read, and 4 and 7 in the file, the
  // list stands at 1, 12, 4, 7 before the sort.
  std::sort(all.begin(), all.end(),
            [](const PortRead& a, const PortRead& b) { return a.number < b.number; });
  return all;
}

}  // namespace

// Comparing `exists` catches a key removed, or one made without values; in both cases `written` is
// empty.
bool PlannedPort::Changes() const { return before.exists != after.exists || !written.empty(); }

ApplyInput ReadApplyFile(std::string_view bytes, std::string_view ports_key_path,
                         const AnsiDecoder& ansi) {
  const RegFileReading reading = ReadRegFile(AsUtf16File(bytes, ansi), ports_key_path);
  if (reading.refusal)
    return Unusable(Text<TextId::ApplyFileUnusable>(reading.refusal->line, reading.refusal->reason));
  return {reading.keys, {}};
}

ApplyInput ReadSetArguments(std::string_view port, const std::vector<std::string>& values,
                            std::string_view ports_key_path) {
  const std::optional<int> number = PortNumberTyped(port);
  if (!number) return Unusable(Text<TextId::SetPortUnusable>(port));
  if (values.empty()) return Unusable(Text<TextId::SetNoValue>());
  RegFileKey key{std::string(ports_key_path) + "\\" + PortKeyName(*number), false, {}, {}};
  for (const std::string& word : values) {
    // Splits at the first "=", so Label=a=b gives the name Label and the text a=b, and Label=
    // gives an empty text. One unusable word refuses the whole list.
    const size_t equals = word.find('=');
    if (equals == std::string::npos || equals == 0) return Unusable(Text<TextId::SetValueUnusable>(word));
    key.values.push_back({word.substr(0, equals), platform::kRegSz,
                          platform::StoredString(Unquoted(std::string_view(word).substr(equals + 1)))});
  }
  return {{{*number, std::move(key)}}, {}};
}

std::vector<PlannedPort> PlanApply(const std::vector<RegFilePortKey>& keys, Registry& registry,
                                   std::vector<PortRead>* all) {
  Try plan = PlanTry(keys, registry);
  if (all != nullptr) *all = AllAfter(registry, plan.ports);
  // A member of a local is not moved implicitly on return, so without std::move the ports would be
  // copied.
  return std::move(plan.ports);
}

std::vector<std::string> ChangeLines(const PlannedPort& port) {
  std::vector<std::string> lines;
  // A removed key is told in one line, without its values. A key that is made gets its own line
  // first, then one for each value, from "(none)".
  if (port.before.exists && !port.after.exists) {
    lines.push_back(KeyLine(port.port, "removed"));
    return lines;
  }
  if (!port.before.exists && port.after.exists) lines.push_back(KeyLine(port.port, "made"));
  const ValueIndex in_before(port.before.values), in_after(port.after.values);
  for (const std::string& name : port.written)
    lines.push_back(ValueLine(port.port, name, in_before.Copy(name), in_after.Copy(name)));
  return lines;
}

ApplyOutcome ApplyPorts(const std::vector<RegFilePortKey>& keys, Registry& registry,
                        platform::WindowMessages& messages, uint32_t notify_message,
                        platform::BackupFolder& backups, const ApplyJudge& judge,
                        const ApplyOptions& options) {
  ApplyOutcome outcome;
  // What went wrong once something was written is told as written in part.
  auto stop = [&outcome](ApplyExit refused, std::string why) {
    outcome.exit = outcome.lines.empty() ? refused : ApplyExit::kInPart;
    outcome.messages += why;
    return outcome;
  };
  RestoreResult last;
  for (int attempt = 0; attempt < kApplyTries; ++attempt) {
    Try plan = PlanTry(keys, registry);
    std::vector<PlannedPort> changed;
    for (const PlannedPort& port : plan.ports) {
      if (port.Changes()) changed.push_back(port);
    }
    // In a later try this means that nothing is left to change; the outcome then carries the lines
    // of the earlier tries and still ends as kDone.
    if (changed.empty()) return outcome;
    Judgement judged;
    // The judge sees every port as it would stand, not just the changed ones, so its rules can
    // compare ports with each other. Without a judge, nothing is refused or asked.
    if (judge) judged = judge(changed, AllAfter(registry, plan.ports));
    if (!judged.refusals.empty()) return stop(ApplyExit::kRefused, Lines(judged.refusals));
    if (!judged.questions.empty() && !options.force)
      return stop(ApplyExit::kRefused, Lines(judged.questions) + Text<TextId::ApplyNotForced>() + '\n');
    if (!judged.questions.empty()) outcome.messages += Lines(judged.questions);
    // Comes after the judging, so a dry run is refused for the same reasons as a real one.
    if (options.dry_run) {
      for (const PlannedPort& port : changed) {
        for (std::string& line : ChangeLines(port)) outcome.lines.push_back(std::move(line));
      }
      return outcome;
    }
    last = RestorePorts(keys, registry, messages, notify_message, backups, {}, &plan.preview);
    // Both of these returns come before AddDoneLines, so `lines` holds only what earlier tries
    // wrote when `stop` picks the exit code.
    if (!last.missing_rights.empty()) return stop(ApplyExit::kRefused, Describe(last) + '\n');
    if (!last.backup_error.empty()) return stop(ApplyExit::kRefused, last.backup_error + '\n');
    // Added before the result is weighed, so that a try that wrote only some values still tells
    // them. The next try plans from the registry as it then stands and finds those values already
    // in place.
    AddDoneLines(last, plan.ports, outcome.lines);
    if (!last.backup_warning.empty()) outcome.messages += last.backup_warning + '\n';
    if (last.Whole()) return outcome;
    if (!ChangedMeanwhile(last)) break;  // the registry refused a write: no use trying again
  }
  outcome.exit = ApplyExit::kInPart;
  // The loop breaks only when nothing was changed meanwhile, so this is true only once every try
  // is used up.
  if (ChangedMeanwhile(last)) outcome.messages += Text<TextId::ApplyGaveUp>(kApplyTries) + '\n';
  outcome.messages += Describe(last) + '\n';
  return outcome;
}
