/*
 * Turns the recorded outcome of a save or a restore into the text the operator reads.
 * DescribeResult chooses between the missing rights, an empty string when all went through, and a
 * line per port. For such a line, DescribeDone looks at the state of the key first and then at
 * those of its values, and fits the clauses built by the helpers into the caller's sentences. It
 * reads states and changes none.
 */
#include "store/change_report.h"

#include "platform/registry.h"
#include "store/port_record.h"
#include "texts/texts.h"

using texts::Text;
using texts::TextId;

std::string PortNumberList(const std::vector<int>& ports) {
  std::vector<std::string> numbers;
  for (int port : ports) numbers.push_back(std::to_string(port));
  return texts::ListOf(numbers);
}

namespace {

std::string WithCode(const std::string& what, int32_t result) {
  if (result == platform::kErrorAccessDenied) return Text<TextId::AccessWasDenied>(what);
  return Text<TextId::WithErrorNumber>(what, result);
}

std::string Reason(KeyFailure failure, int32_t result) {
  switch (failure) {
    case KeyFailure::kMissing:
      return Text<TextId::KeyMissing>();
    case KeyFailure::kNotOpened:
      return WithCode(Text<TextId::KeyNotOpened>(), result);
    case KeyFailure::kLink:
      return Text<TextId::KeyIsLink>();
    case KeyFailure::kPortsKeyLink:
      return Text<TextId::PortsKeyIsLink>();
    case KeyFailure::kUnreadable:
      return WithCode(Text<TextId::KeyUnreadable>(), result);
    case KeyFailure::kHasSubkeys:
      return Text<TextId::KeyHasSubkeys>();
    case KeyFailure::kNotMade:
      // File not found means here that the parent key is absent, since a port key that does not
      // exist yet would simply be created.
      if (result == platform::kErrorFileNotFound) return Text<TextId::KeyNotMadeWithoutPortsKey>();
      return WithCode(Text<TextId::KeyNotMade>(), result);
    case KeyFailure::kMadeByAnother:
      return Text<TextId::KeyMadeByAnother>();
    case KeyFailure::kRemovedByAnother:
      return Text<TextId::KeyRemovedByAnother>();
    case KeyFailure::kNotDeleted:
      return WithCode(Text<TextId::KeyNotDeleted>(), result);
  }
  return {};
}

// "the value "Com"", "the values "Com", "Driver"".
std::string ValueNames(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    const std::string quoted = Text<TextId::Quoted>(name);
    // Each step wraps the list so far: for "A", "B" and "C", ListNext gets "A" and "B", then that
    // result and "C".
    list = list.empty() ? quoted : Text<TextId::ListNext>(list, quoted);
  }
  return names.size() == 1 ? Text<TextId::TheValue>(list) : Text<TextId::TheValues>(list);
}

std::string WhatWasWritten(const KeyChange& change) {
  const std::vector<std::string> names = change.Names(ValueChange::kDone);
  const std::string values = names.size() == 1 ? Text<TextId::ValueWritten>(ValueNames(names))
                                               : Text<TextId::ValuesWritten>(ValueNames(names));
  if (!change.Made()) return values;
  // With no value done, `values` is worded around an empty list; for a key made, that wording is
  // dropped and KeyMade stands alone.
  return names.empty() ? Text<TextId::KeyMade>() : Text<TextId::KeyMadeAnd>(values);
}

// What was not written, and why: "the value "Paclen" could not be written; the value
// "Label" was changed by another program meanwhile and was left as it is".
std::string WhatWasNotWritten(const KeyChange& change) {
  // Only failed values and those changed meanwhile add a clause. An empty result tells
  // DescribeDone that no value fell short.
  std::string text;
  if (const auto failed = change.Names(ValueChange::kFailed); !failed.empty())
    text = Text<TextId::NotWritten>(ValueNames(failed));
  if (const auto changed = change.Names(ValueChange::kChangedMeanwhile); !changed.empty()) {
    const std::string left = changed.size() == 1
                                 ? Text<TextId::ValueChangedMeanwhile>(ValueNames(changed))
                                 : Text<TextId::ValuesChangedMeanwhile>(ValueNames(changed));
    text = text.empty() ? left : Text<TextId::Clauses>(text, left);
  }
  return text;
}

std::string RightText(Right right) {
  switch (right) {
    case Right::kRead:
      return Text<TextId::RightToRead>();
    case Right::kSetValues:
      return Text<TextId::RightToSetValues>();
    case Right::kDelete:
      return Text<TextId::RightToDelete>();
    case Right::kMakeKeys:
      return Text<TextId::RightToMakeKey>(kPortsKeyPath);
  }
  return {};
}

std::string DescribeDone(const KeyChange& change, const DoneWords& words) {
  const int port = change.port;
  // The key's own state decides first: a change can fail after some values were written, when its
  // key was deleted under it, and those values no longer count. `failure` must be set whenever the
  // state is kFailed, as it is dereferenced here.
  if (change.state == KeyChange::kFailed)
    return texts::TextOf(words.not_done, port, Reason(*change.failure, change.result));
  if (change.state == KeyChange::kChangedMeanwhile)
    return texts::TextOf(words.not_done, port, Text<TextId::KeyChangedByAnother>());
  const std::string unwritten = WhatWasNotWritten(change);
  if (unwritten.empty())
    return texts::TextOf(change.Changed() ? words.done : words.unchanged, port);
  // With "Com" done and "Paclen" failed, the port is told as done in part, with both clauses; with
  // "Paclen" failed and nothing changed, as not done, with the one clause.
  if (!change.Changed()) return texts::TextOf(words.not_done, port, unwritten);
  return texts::TextOf(words.done_in_part, port, WhatWasWritten(change), unwritten);
}

std::string DescribeMissingRights(const DoneWords& words,
                                  const std::vector<MissingRight>& missing) {
  std::string text =
      texts::TextOf(missing.size() == 1 ? words.right_missing : words.rights_missing);
  for (const MissingRight& right : missing)
    text += '\n' + Text<TextId::PortLacksRight>(right.port, RightText(right.right));
  return text;
}

}  // namespace

std::string DescribeResult(const ChangeResult& result, const DoneWords& words,
                           const DoneWords& removal_words) {
  // Missing rights stop the save or restore before its first write, so they replace the lines per
  // port.
  if (!result.missing_rights.empty()) return DescribeMissingRights(words, result.missing_rights);
  if (result.Whole()) return {};
  std::string text;
  for (const KeyChange& change : result.ports) {
    if (!text.empty()) text += '\n';
    // One result can mix ports removed with ports edited, so the words are chosen per port.
    text += DescribeDone(change, change.removal ? removal_words : words);
  }
  return text;
}
