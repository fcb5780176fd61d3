/*
 * Plays the registry in memory: a tree of nodes holds the keys and values, and a table of handles
 * maps each open key to its node, its granted rights and its pending waits. Calls of the Registry
 * interface that touch the tree first pass through Call, which runs the hook and takes the lock,
 * then find their node by handle or path and check rights. Changes to the tree end in Report,
 * which stamps the changed key and signals the waits that match. The set-up and inspection methods
 * work on the same tree by path from the root, under the same lock, but run no hook and check no
 * rights.
 */
#include "platform/registry_memory.h"

#include "platform/registry_names.h"
#include "platform/text.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

// Empty parts are dropped, so `A\\B\` gives A and B, and an empty path gives no parts. The parts
// are views into `path`: they live no longer than its text, and MakeLink and DeleteTree subtract
// the data pointers to find where the last part begins.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t end = std::min(path.find('\\'), path.size());
    if (end > 0) parts.push_back(path.substr(0, end));
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return parts;
}

// Links followed one after another at most, as the system stops a loop of links.
constexpr int kMostLinks = 16;

using Values = std::map<std::string, StoredValue, RegistryNameOrder>;

// Whether a key, read as itself, holds a link's target: what tells a link, for the
// program as on Windows (a key that is no link may hold such a value too).
bool HoldsLinkTarget(const Values& values) {
  auto it = values.find(kLinkTargetValue);
  return it != values.end() && it->second.type == kRegLink;
}

// The path below HKEY_LOCAL_MACHINE that a link's target names; none for a target
// elsewhere, or none at all.
std::optional<std::string> TargetBelowMachine(const Values& values) {
  if (!HoldsLinkTarget(values)) return std::nullopt;
  const std::string target =
      Utf8FromUtf16(Utf16FromLeBytes(values.find(kLinkTargetValue)->second.bytes));
  // The prefix is compared as a registry name and then cut off: `\Registry\Machine\Software\X`
  // gives `Software\X`. The closing backslash belongs to it, so `\Registry\Machine` alone is too
  // short and gives none.
  constexpr std::string_view kMachine = "\\Registry\\Machine\\";
  if (target.size() < kMachine.size() ||
      !SameRegistryName(std::string_view(target).substr(0, kMachine.size()), kMachine))
    return std::nullopt;
  return target.substr(kMachine.size());
}

}  // namespace

// One key. The parent's `children` and the open handles share its ownership, so a deleted key
// lives on, marked, until its last handle is closed.
struct MemoryRegistry::Node {
  std::map<std::string, std::shared_ptr<Node>, RegistryNameOrder> children;
  Values values;
  // Where the last enumeration of the values stood: the next index is one step on, as
  // the system finds a value by its index at once. Forgotten when a value comes or goes.
  uint32_t enumerated_index = 0;
  // Valid only while `enumerating` is true. Overwriting a value in place keeps it, since a map's
  // iterators survive that; whoever adds or erases a value in a key that may have been enumerated
  // must clear `enumerating`.
  Values::const_iterator enumerated;
  bool enumerating = false;
  // Checked when a key is opened, not at each use of a handle: rights denied later leave open
  // handles as they are. The rights to create a subkey and to delete the key are looked up here at
  // the call itself.
  uint32_t denied_rights = 0;
  bool fail_every_set = false;
  bool fail_create = false;
  std::set<std::string, RegistryNameOrder> failing_values;
  int failing_notifications = 0;
  bool deleted = false;
  // By the clock: when the key was made, or a value or a key right below it last changed.
  uint64_t last_written = 0;
  bool link = false;       // a link to the key that its kLinkTargetValue names
  // Not an owner. MarkDeleted clears it, so a key that a handle keeps alive never points to a
  // parent that is gone.
  Node* parent = nullptr;  // none for the root and for a deleted key

  // The value at `index`, in the order of enumeration.
  const std::pair<const std::string, StoredValue>& ValueAt(uint32_t index) {
    // Reading indexes 0, 1, 2 in turn costs one step each; the same index again moves nothing, and
    // any other jump counts from the start. The caller must have checked that `index` is below the
    // number of values.
    if (enumerating && index == enumerated_index + 1)
      ++enumerated;
    else if (!enumerating || index != enumerated_index)
      enumerated = std::next(values.cbegin(), index);
    enumerated_index = index;
    enumerating = true;
    return *enumerated;
  }
  void MarkDeleted() {
    deleted = true;
    parent = nullptr;
    // Keys further down may be open too, and their handles must also report kErrorKeyDeleted.
    for (auto& [name, child] : children) child->MarkDeleted();
  }
  // Whether the program, opening the key as itself, takes it for a link and refuses it:
  // it can tell only where it may read the key's values.
  bool RefusedAsLink() const {
    // Goes by the stored value, not by `link`: a plain key that holds a kRegLink value of that
    // name is refused as well, though Walk does not follow it.
    return !(denied_rights & kKeyQueryValue) && HoldsLinkTarget(values);
  }
  // Strictly below: a key is not below itself. The way up goes by parents and never through links,
  // so a watch on a link hears nothing of changes under its target.
  bool IsBelow(const Node* above) const {
    for (const Node* up = parent; up != nullptr; up = up->parent) {
      if (up == above) return true;
    }
    return false;
  }
};

// Finds the node at `path` below `node`, or null when a part is missing or a link leads nowhere.
// An empty path gives `node` itself. Links on the way are followed; one named by the last part is
// followed too, unless `as_itself`.
MemoryRegistry::NodePtr MemoryRegistry::Walk(NodePtr node, std::string_view path,
                                             bool as_itself, int hops) const {
  const std::vector<std::string_view> parts = SplitPath(path);
  for (size_t i = 0; node != nullptr && i < parts.size(); ++i) {
    auto it = node->children.find(parts[i]);
    if (it == node->children.end()) return nullptr;
    node = it->second;
    if (node->link && !(as_itself && i + 1 == parts.size())) node = Follow(*node, hops);
  }
  return node;
}

MemoryRegistry::NodePtr MemoryRegistry::Follow(const Node& link, int hops) const {
  const std::optional<std::string> target = TargetBelowMachine(link.values);
  // `hops` counts nesting: each link met while walking another link's target adds one. Two links
  // that point to each other are followed 16 times, with hops 0 to 15, and then give null instead
  // of recursing without end.
  if (!target || hops == kMostLinks) return nullptr;
  return Walk(root_, *target, false, hops + 1);
}

MemoryRegistry::MemoryRegistry() : root_(std::make_shared<Node>()) {}
MemoryRegistry::~MemoryRegistry() = default;

void MemoryRegistry::OnEachCall(std::function<void()> hook) {
  const std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

// Opens a registry call: runs the hook, then returns the lock, which the caller must hold until it
// is done with the tree.
std::unique_lock<std::recursive_mutex> MemoryRegistry::Call() {
  std::function<void()> hook;
  {
    const std::lock_guard lock(mutex_);
    // Copied so that the hook can run without this lock and may even replace itself through
    // OnEachCall. It runs before the call looks at anything, so the call sees the changes it
    // makes. A hook that itself makes a call that passes through here is run again, so it must
    // guard against that; the set-up methods do not run it.
    hook = hook_;
  }
  if (hook) hook();
  return std::unique_lock(mutex_);
}

// --- Registry -------------------------------------------------------------------

int32_t MemoryRegistry::Lookup(RegKey key, uint32_t needed, Node** node) const {
  if (key == kHkeyLocalMachine) {
    *node = root_.get();
    return kErrorSuccess;
  }
  auto it = handles_.find(key);
  if (it == handles_.end()) return kErrorInvalidHandle;
  // Looked at before the rights, so a deleted key gives kErrorKeyDeleted whatever its handle was
  // granted.
  if (it->second.node->deleted) {
    ++calls_on_deleted_keys_;
    return kErrorKeyDeleted;
  }
  if ((it->second.access & needed) != needed) return kErrorAccessDenied;
  *node = it->second.node.get();
  return kErrorSuccess;
}

int32_t MemoryRegistry::OpenKey(RegKey parent, std::string_view path, uint32_t access,
                                RegKey* key) {
  const auto lock = Call();
  NodePtr start;
  if (parent == kHkeyLocalMachine) {
    start = root_;
  } else if (auto it = handles_.find(parent); it != handles_.end()) {
    start = it->second.node;
  } else {
    return kErrorInvalidHandle;
  }
  if (start->deleted) return kErrorKeyDeleted;
  if (HoldsZero(path)) return kErrorInvalidParameter;
  NodePtr target = Walk(start, path, true);
  if (target == nullptr) return kErrorFileNotFound;
  // The order matters for a link whose values may not be read: asking for kKeyQueryValue gives
  // kErrorAccessDenied here, while asking only for rights that are not denied passes both checks
  // and opens the link itself.
  if (target->denied_rights & access) return kErrorAccessDenied;
  if (target->RefusedAsLink()) return kErrorStoppedOnSymlink;
  *key = NewHandle(target, access);
  return kErrorSuccess;
}

RegKey MemoryRegistry::NewHandle(NodePtr node, uint32_t access) {
  const RegKey handle = next_handle_;
  // Numbers only go up, so a closed handle is not handed out again and later use of it gives
  // kErrorInvalidHandle.
  next_handle_ += 4;
  handles_[handle] = Handle{std::move(node), access};
  return handle;
}

int32_t MemoryRegistry::CreateKey(RegKey parent, std::string_view path, uint32_t access,
                                  RegKey* key, bool* created) {
  const auto lock = Call();
  NodePtr node;
  uint32_t parent_access = kKeyAllAccess;  // a root grants every right
  if (parent == kHkeyLocalMachine) {
    node = root_;
  } else if (auto it = handles_.find(parent); it != handles_.end()) {
    node = it->second.node;
    parent_access = it->second.access;
  } else {
    return kErrorInvalidHandle;
  }
  if (node->deleted) return kErrorKeyDeleted;
  if (HoldsZero(path)) return kErrorInvalidParameter;
  const std::vector<std::string_view> parts = SplitPath(path);
  // Counts the leading parts that exist already. For `A\B\C` with only A present it stops at 1,
  // and B and C are made below; when it reaches the number of parts, the key is merely opened.
  size_t existing = 0;
  for (; existing < parts.size(); ++existing) {
    auto it = node->children.find(parts[existing]);
    if (it == node->children.end()) break;
    node = it->second;
    // A link on the way is followed; the key named last is taken as itself.
    if (node->link && existing + 1 < parts.size()) node = Follow(*node, 0);
    if (node == nullptr) return kErrorFileNotFound;
  }
  const bool make = existing < parts.size();
  if (make) {
    // As Windows checks it (Wine does not): the handle that the key is made below must
    // grant KEY_CREATE_SUB_KEY, and the key that receives the new one must not deny it.
    if (!(parent_access & kKeyCreateSubKey) || (node->denied_rights & kKeyCreateSubKey))
      return kErrorAccessDenied;
    // Every refusal comes before the first AddKey, so a failed call leaves the tree as it was. The
    // fault set by FailCreateKeys counts for the key that receives the first new one, not for keys
    // above it.
    if (node->fail_create) return kErrorWriteFault;
    for (size_t i = existing; i < parts.size(); ++i) node = AddKey(*node, parts[i]);
  } else if (node->denied_rights & access) {
    return kErrorAccessDenied;
  } else if (node->RefusedAsLink()) {
    return kErrorStoppedOnSymlink;
  }
  *key = NewHandle(node, access);
  *created = make;
  return kErrorSuccess;
}

int32_t MemoryRegistry::EnumKey(RegKey key, uint32_t index, std::string* name,
                                uint64_t* last_written) {
  const auto lock = Call();
  Node* node = nullptr;
  if (int32_t result = Lookup(key, kKeyEnumerateSubKeys, &node)) return result;
  if (index >= node->children.size()) return kErrorNoMoreItems;
  // The stamp returned is the subkey's own; CountSubkeys gives that of the key asked about.
  const auto& [found, child] = *std::next(node->children.begin(), index);
  *name = found;
  if (last_written) *last_written = child->last_written;
  return kErrorSuccess;
}

int32_t MemoryRegistry::CountSubkeys(RegKey key, uint32_t* count, uint64_t* last_written) {
  const auto lock = Call();
  Node* node = nullptr;
  // As Windows checks it (Wine does not): the handle must grant KEY_QUERY_VALUE.
  if (int32_t result = Lookup(key, kKeyQueryValue, &node)) return result;
  *count = static_cast<uint32_t>(node->children.size());
  if (last_written) *last_written = node->last_written;
  return kErrorSuccess;
}

// Not a call of the registry: no hook runs.
uint64_t MemoryRegistry::Now() { return now_; }

int32_t MemoryRegistry::EnumValue(RegKey key, uint32_t index, std::string* name,
                                  uint32_t* type, std::string* bytes) {
  const auto lock = Call();
  Node* node = nullptr;
  if (int32_t result = Lookup(key, kKeyQueryValue, &node)) return result;
  if (index >= node->values.size()) return kErrorNoMoreItems;
  // The bound was checked just above, as ValueAt requires. Unlike in QueryValue, none of the
  // output pointers may be null.
  const auto& [found, value] = node->ValueAt(index);
  *name = found;
  *type = value.type;
  *bytes = value.bytes;
  return kErrorSuccess;
}

int32_t MemoryRegistry::QueryValue(RegKey key, std::string_view name, uint32_t* type,
                                   std::string* bytes) {
  const auto lock = Call();
  Node* node = nullptr;
  if (int32_t result = Lookup(key, kKeyQueryValue, &node)) return result;
  if (HoldsZero(name)) return kErrorInvalidParameter;
  auto it = node->values.find(name);
  if (it == node->values.end()) return kErrorFileNotFound;
  if (type) *type = it->second.type;
  if (bytes) *bytes = it->second.bytes;
  return kErrorSuccess;
}

int32_t MemoryRegistry::SetString(RegKey key, std::string_view name, std::string_view text) {
  // Takes no lock of its own; SetValue does, so the hook runs once for the whole call.
  return SetValue(key, name, kRegSz, StoredString(text));
}

int32_t MemoryRegistry::SetValue(RegKey key, std::string_view name, uint32_t type,
                                 std::string_view bytes) {
  const auto lock = Call();
  Node* node = nullptr;
  if (int32_t result = Lookup(key, kKeySetValue, &node)) return result;
  if (HoldsZero(name)) return kErrorInvalidParameter;
  const std::string_view value_name(name);
  // Planned faults come before the rule for links and before any change, so a failed set neither
  // alters the value nor signals a wait.
  if (node->fail_every_set || node->failing_values.contains(value_name)) return kErrorWriteFault;
  // As Windows and Wine keep a link: it takes no value but its target.
  if (node->link && !(type == kRegLink && SameRegistryName(value_name, kLinkTargetValue)))
    return kErrorAccessDenied;
  auto it = node->values.find(value_name);
  if (it == node->values.end()) {
    it = node->values.emplace(value_name, StoredValue{}).first;
    // A new value shifts the indexes after it, so the remembered place no longer fits.
    node->enumerating = false;
  }
  it->second = StoredValue{type, std::string(bytes)};
  // Reported even when the bytes are the same as before: setting a value counts as a change.
  Report(node, kNotifyChangeLastSet);
  return kErrorSuccess;
}

// `name` is looked up as one subkey, not split as a path.
int32_t MemoryRegistry::DeleteKey(RegKey parent, std::string_view name) {
  const auto lock = Call();
  Node* node = nullptr;
  if (int32_t result = Lookup(parent, 0, &node)) return result;
  if (HoldsZero(name)) return kErrorInvalidParameter;
  auto it = node->children.find(name);
  if (it == node->children.end()) return kErrorFileNotFound;
  Node& doomed = *it->second;  // the key of that name itself, a link or not
  if (doomed.denied_rights & kDelete) return kErrorAccessDenied;
  if (doomed.RefusedAsLink()) return kErrorStoppedOnSymlink;
  if (!doomed.children.empty()) return kErrorAccessDenied;
  // The order is needed: ReportDeleted climbs from the parent, which MarkDeleted clears, and
  // erasing may free `doomed` when no handle holds it.
  ReportDeleted(doomed);
  doomed.MarkDeleted();
  node->children.erase(it);
  return kErrorSuccess;
}

int32_t MemoryRegistry::DeleteValue(RegKey key, std::string_view name) {
  const auto lock = Call();
  Node* node = nullptr;
  if (int32_t result = Lookup(key, kKeySetValue, &node)) return result;
  if (HoldsZero(name)) return kErrorInvalidParameter;
  const std::string_view value_name(name);
  // A fault planned with FailSetValue or FailSetValues stops deletions too, even of a value that
  // does not exist.
  if (node->fail_every_set || node->failing_values.contains(value_name)) return kErrorWriteFault;
  auto it = node->values.find(value_name);
  if (it == node->values.end()) return kErrorFileNotFound;
  node->values.erase(it);
  node->enumerating = false;
  Report(node, kNotifyChangeLastSet);
  return kErrorSuccess;
}

// Closing a key ends its waits, signalled.
int32_t MemoryRegistry::CloseKey(RegKey key) {
  // A deleted key can still be closed: nothing here asks whether the node is live, so its handle
  // leaves the table like any other.
  const auto lock = Call();
  if (key == kHkeyLocalMachine) return kErrorSuccess;
  auto it = handles_.find(key);
  if (it == handles_.end()) return kErrorInvalidHandle;
  // Waits hold bare pointers to their events, so an event must outlive each wait on it, until the
  // wait is signalled or its key closed.
  for (const Wait& wait : it->second.waits) wait.event->Set();
  handles_.erase(it);
  return kErrorSuccess;
}

// A root is watched through a key opened on it.
int32_t MemoryRegistry::NotifyChange(RegKey key, bool subtree, uint32_t filter,
                                     ChangeEvent& event) {
  const auto lock = Call();
  // Looked up in the table directly, where the predefined root is not found, so passing it gives
  // kErrorInvalidHandle.
  auto it = handles_.find(key);
  if (it == handles_.end()) return kErrorInvalidHandle;
  Handle& handle = it->second;
  if (!(handle.access & kKeyNotify)) return kErrorAccessDenied;
  if (handle.node->deleted) return kErrorKeyDeleted;
  if (handle.node->failing_notifications > 0) {
    // Each planned failure is used up by one call; with a count of 2, two calls fail and the third
    // adds its wait. The count belongs to the key, so all handles on it draw from it.
    --handle.node->failing_notifications;
    return kErrorNoSystemResources;
  }
  // Counts the calls made while an earlier wait on the same handle is still pending. Such a wait
  // is added beside the others, not put in their place.
  if (!handle.waits.empty()) ++extra_waits_;
  handle.waits.push_back({&event, subtree, filter});
  ++waits_asked_[&event];
  return kErrorSuccess;
}

// --- Change notification -------------------------------------------------------------

MemoryRegistry::NodePtr MemoryRegistry::AddKey(Node& parent, std::string_view name) {
  NodePtr key = parent.children.emplace(std::string(name), std::make_shared<Node>()).first->second;
  key->parent = &parent;
  key->last_written = now_;
  Report(&parent, kNotifyChangeName);
  return key;
}

// Records one change in `node`: stamps that key alone, not those above it, then signals and
// removes the matching waits. `what` is a single filter bit.
void MemoryRegistry::Report(Node* node, uint32_t what) {
  node->last_written = now_;
  for (auto& [key, handle] : handles_) {
    const bool here = handle.node.get() == node;
    if (!here && !node->IsBelow(handle.node.get())) continue;
    std::erase_if(handle.waits, [&](const Wait& wait) {
      // With a value set in `A\B`, a wait on A for kNotifyChangeLastSet fires only if it asked for
      // the subtree; one on `A\B` fires either way. A wait that does not match stays pending.
      if (!(wait.filter & what) || (!here && !wait.subtree)) return false;
      wait.event->Set();
      return true;
    });
  }
}

// Reports the deepest keys first, each at its own parent, so that watchers inside the tree hear of
// it as well as those above. Must run while the parents are still set, and not for the root, which
// has none.
void MemoryRegistry::ReportDeleted(const Node& doomed) {
  for (const auto& [name, child] : doomed.children) ReportDeleted(*child);
  Report(doomed.parent, kNotifyChangeName);
}

int MemoryRegistry::ExtraWaits() const {
  const std::lock_guard lock(mutex_);
  return extra_waits_;
}

int MemoryRegistry::WaitsAskedFor(const ChangeEvent& event) const {
  const std::lock_guard lock(mutex_);
  // Counts every accepted request for this event since the start, signalled or not, whereas
  // PendingWaits counts those still waiting. The count goes by the event's address.
  auto it = waits_asked_.find(&event);
  return it == waits_asked_.end() ? 0 : it->second;
}

int MemoryRegistry::PendingWaits(const ChangeEvent& event) const {
  const std::lock_guard lock(mutex_);
  int pending = 0;
  for (const auto& [key, handle] : handles_) {
    for (const Wait& wait : handle.waits) pending += wait.event == &event;
  }
  return pending;
}

void MemoryRegistry::FailNotifications(std::string_view path, int count) {
  const std::lock_guard lock(mutex_);
  // Replaces the failures still left rather than adding to them; 0 ends them. Naming a missing key
  // makes it, which its watchers see as a change.
  FindOrCreate(path).failing_notifications = count;
}

// --- Set-up and inspection ---------------------------------------------------------

MemoryRegistry::Node* MemoryRegistry::Find(std::string_view path) const {
  // The bare pointer stays good under the lock, because the tree itself owns the node.
  return Walk(root_, path, false).get();
}

// A link that leads to a missing key makes it, as RegCreateKeyExW does.
MemoryRegistry::Node& MemoryRegistry::FindOrCreate(std::string_view path, int hops) {
  Node* node = root_.get();
  for (std::string_view part : SplitPath(path)) {
    auto it = node->children.find(part);
    node = it == node->children.end() ? AddKey(*node, part).get() : it->second.get();
    if (!node->link) continue;
    const std::optional<std::string> target = TargetBelowMachine(node->values);
    // Where Follow answers null, set-up throws: a path that cannot be made is a mistake in the
    // test. Keys made before the bad link remain.
    if (!target || hops == kMostLinks)
      throw std::invalid_argument("the link leads to no key of the machine");
    node = &FindOrCreate(*target, hops + 1);
  }
  return *node;
}

void MemoryRegistry::CreateKey(std::string_view path) {
  const std::lock_guard lock(mutex_);
  FindOrCreate(path);
}

void MemoryRegistry::MakeLink(std::string_view path, std::string_view target) {
  const std::lock_guard lock(mutex_);
  const std::vector<std::string_view> parts = SplitPath(path);
  if (parts.empty()) throw std::invalid_argument("no link can be made there");
  const std::string_view name = parts.back();
  // The parent's path is what stands before the last part: for `A\B\C` it is `A\B\`, whose closing
  // backslash SplitPath ignores. For a single part it is empty, which means the root.
  Node& parent = FindOrCreate(path.substr(0, name.data() - path.data()));
  if (parent.children.contains(name)) throw std::invalid_argument("no link can be made there");
  NodePtr link = AddKey(parent, name);
  link->link = true;
  // The target is stored without a check, as a full system path such as
  // `\Registry\Machine\Software\X`; whether it leads anywhere shows only when the link is
  // followed.
  link->values.emplace(kLinkTargetValue,
                       StoredValue{kRegLink, Utf16leBytes(Utf16FromUtf8(target))});
}

bool MemoryRegistry::IsLink(std::string_view path) const {
  const std::lock_guard lock(mutex_);
  const NodePtr node = Walk(root_, path, true);
  return node != nullptr && node->link;
}

void MemoryRegistry::SetText(std::string_view path, std::string_view name,
                             std::string_view text) {
  SetRaw(path, name, kRegSz, StoredString(text));
}

void MemoryRegistry::SetRaw(std::string_view path, std::string_view name, uint32_t type,
                            std::string_view bytes) {
  const std::lock_guard lock(mutex_);
  // Writes past denied rights and planned faults, and through a link into its target, but still
  // reports the change, so it can stand for another program's write.
  Node& node = FindOrCreate(path);
  auto it = node.values.find(name);
  if (it == node.values.end()) {
    it = node.values.emplace(std::string(name), StoredValue{}).first;
    node.enumerating = false;
  }
  it->second = StoredValue{type, std::string(bytes)};
  Report(&node, kNotifyChangeLastSet);
}

void MemoryRegistry::RemoveValue(std::string_view path, std::string_view name) {
  const std::lock_guard lock(mutex_);
  Node* node = Find(path);
  if (node == nullptr) return;
  const auto it = node->values.find(name);
  if (it == node->values.end()) return;
  node->values.erase(it);
  node->enumerating = false;
  Report(node, kNotifyChangeLastSet);
}

void MemoryRegistry::DeleteTree(std::string_view path) {
  const std::lock_guard lock(mutex_);
  auto parts = SplitPath(path);
  if (parts.empty()) throw std::invalid_argument("the root cannot be deleted");
  const std::string_view name = parts.back();
  // Links on the way are followed, but the last part is looked up as itself, so naming a link
  // deletes the link and leaves its target. Unlike DeleteKey, this takes the subkeys along and
  // asks for no rights.
  Node* parent = Find(path.substr(0, name.data() - path.data()));
  if (parent == nullptr) return;
  auto it = parent->children.find(name);
  if (it == parent->children.end()) return;
  ReportDeleted(*it->second);
  it->second->MarkDeleted();
  parent->children.erase(it);
}

bool MemoryRegistry::KeyExists(std::string_view path) const {
  const std::lock_guard lock(mutex_);
  // Follows a link named last, so a link to a missing key counts as not existing; IsLink still
  // finds it.
  return Find(path) != nullptr;
}

std::optional<StoredValue> MemoryRegistry::ReadValue(std::string_view path,
                                                     std::string_view name) const {
  const std::lock_guard lock(mutex_);
  Node* node = Find(path);
  if (node == nullptr) return std::nullopt;
  auto it = node->values.find(name);
  if (it == node->values.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> MemoryRegistry::ReadText(std::string_view path,
                                                    std::string_view name) const {
  // ReadValue locks and returns a copy, so no lock is needed here. The stored type is not looked
  // at: bytes of any type are read as text.
  auto value = ReadValue(path, name);
  if (!value) return std::nullopt;
  return TextOfStoredString(value->bytes);
}

// The key itself, a link or not: its permissions are its own.
void MemoryRegistry::DenyAccess(std::string_view path, uint32_t rights) {
  const std::lock_guard lock(mutex_);
  const NodePtr itself = Walk(root_, path, true);
  (itself ? *itself : FindOrCreate(path)).denied_rights |= rights;
}

void MemoryRegistry::FailSetValue(std::string_view path, std::string_view name) {
  const std::lock_guard lock(mutex_);
  FindOrCreate(path).failing_values.emplace(name);
}

void MemoryRegistry::FailSetValues(std::string_view path) {
  const std::lock_guard lock(mutex_);
  FindOrCreate(path).fail_every_set = true;
}

void MemoryRegistry::FailCreateKeys(std::string_view path) {
  const std::lock_guard lock(mutex_);
  FindOrCreate(path).fail_create = true;
}

int MemoryRegistry::OpenHandleCount() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(handles_.size());
}

bool MemoryRegistry::IsOpen(std::string_view path) const {
  const std::lock_guard lock(mutex_);
  const Node* node = Find(path);
  // Compares nodes, not paths: a handle on a deleted key does not count for a new key made at the
  // same path.
  return node != nullptr && std::any_of(handles_.begin(), handles_.end(), [node](const auto& held) {
           return held.second.node.get() == node;
         });
}

}  // namespace platform
