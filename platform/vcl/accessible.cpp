/*
 * Answers a screen reader's request for a control's accessible object with a wrapper around the
 * system's own object. AnswerGetObject filters the request, has the system create its object,
 * wraps it with the given name and description, and hands the wrapper to oleacc, which turns it
 * into the message's result. From then on the wrapper lives by its reference count and keeps the
 * system's object alive with it. LabelBefore supplies a name from the neighbouring static control.
 */
#include "platform/vcl/accessible.h"

#include <oleacc.h>

#include <atomic>

#include "platform/wide.h"

namespace vcl {

namespace {

// oleacc and oleaut32, loaded when a screen reader first asks: a program that nobody
// reads aloud does not load them.
struct AccessibilityLibrary {
  // These stay null when a library or an export is not found, and Loaded then reports false.
  decltype(&CreateStdAccessibleObject) create_standard = nullptr;
  decltype(&LresultFromObject) result_from_object = nullptr;
  decltype(&SysAllocString) allocate_string = nullptr;

  AccessibilityLibrary() {
    // The libraries are not freed again: the pointers taken from them are used for the rest of the
    // run, also by wrappers that a client still holds.
    HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
    HMODULE oleaut = LoadLibraryW(L"oleaut32.dll");
    if (!oleacc || !oleaut) return;
    create_standard = reinterpret_cast<decltype(create_standard)>(
        reinterpret_cast<void*>(GetProcAddress(oleacc, "CreateStdAccessibleObject")));
    result_from_object = reinterpret_cast<decltype(result_from_object)>(
        reinterpret_cast<void*>(GetProcAddress(oleacc, "LresultFromObject")));
    allocate_string = reinterpret_cast<decltype(allocate_string)>(
        reinterpret_cast<void*>(GetProcAddress(oleaut, "SysAllocString")));
  }
  bool Loaded() const { return create_standard && result_from_object && allocate_string; }
};

const AccessibilityLibrary& Library() {
  // Made on the first call and kept, so a failed load is not tried again.
  static const AccessibilityLibrary library;
  return library;
}

// A VARIANT names either the object itself or one of its children; only the former gets the
// replaced name and description.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// IOleWindow, by which a client finds the control's window from its object.
inline constexpr IID kIOleWindow = {0x00000114, 0x0000, 0x0000,
                                    {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The system's object for a control, under another name or description; everything else is the
// system's object's own answer. It is one COM object: IUnknown, IDispatch, IAccessible
// and IOleWindow all give this object, and every other interface is refused.
class NamedAccessible final : public IAccessible, public IOleWindow {
 public:
  // Takes over the caller's reference to `system` without adding one; the destructor gives it
  // back.
  NamedAccessible(IAccessible* system, HWND control, std::wstring name, std::wstring description)
      : system_(system),
        control_(control),
        name_(std::move(name)),
        description_(std::move(description)) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Both bases derive from IUnknown, so the cast has to choose one. IUnknown must give the same
    // pointer at each query, as COM clients compare it to tell objects apart. The query is not
    // passed on to the system's object, since a client would then get past the wrapper and its
    // name.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIAccessible)
      *object = static_cast<IAccessible*>(this);
    else if (iid == kIOleWindow)
      *object = static_cast<IOleWindow*>(this);
    else
      return E_NOINTERFACE;
    // The caller owns the pointer it was given and must release it.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first, as no member may be read after the delete.
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IOleWindow
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = control_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return system_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return system_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return system_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argument_error) override {
    return system_->Invoke(id, iid, locale, flags, parameters, result, exception, argument_error);
  }

  // IAccessible: the name and description of the control itself are these, where given.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    // Children, and a control without a name of its own, are left to the system's object, which
    // also checks the pointer itself on that path.
    if (!IsSelf(child) || name_.empty()) return system_->get_accName(child, name);
    if (!name) return E_POINTER;
    *name = Library().allocate_string(name_.c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return system_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return system_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return system_->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return system_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    // Decided apart from the name: an object made with a description alone still gives the
    // system's name.
    if (!IsSelf(child) || description_.empty())
      return system_->get_accDescription(child, description);
    if (!description) return E_POINTER;
    *description = Library().allocate_string(description_.c_str());
    return *description ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return system_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return system_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return system_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return system_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return system_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return system_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return system_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return system_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    return system_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    return system_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return system_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return system_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return system_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    // Leaves name_ as it is, so a name given at construction is still the one that get_accName
    // returns.
    return system_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return system_->put_accValue(child, value);
  }

 private:
  // Private, so that outside code cannot delete the object or put it on the stack: its life ends
  // in Release.
  ~NamedAccessible() { system_->Release(); }

  // Starts at 1 for the creator, who has to release it. Atomic, so that AddRef and Release may
  // come from different threads.
  std::atomic<ULONG> references_ = 1;
  // One owned reference, held until the destructor.
  IAccessible* system_;
  // Only the handle: the wrapper does not keep the window alive, and a client may hold the wrapper
  // after the window has gone.
  HWND control_;
  // Empty here, as in the description, means that the system's answer stands.
  std::wstring name_;
  std::wstring description_;
};

}  // namespace

std::string LabelBefore(HWND control) {
  // The window before in z-order among the siblings, normally the one created just before, so the
  // order in which a form makes its controls decides what is found.
  HWND label = GetWindow(control, GW_HWNDPREV);
  wchar_t class_name[16] = L"";
  // Compared without regard to case, since the class may be spelled "STATIC" as well. The buffer
  // may cut a longer class name short, but what is left cannot equal "Static".
  if (!label || !GetClassNameW(label, class_name, ARRAYSIZE(class_name)) ||
      lstrcmpiW(class_name, L"Static") != 0) {
    return {};
  }
  std::string name;
  const std::string caption = platform::Utf8FromWide(platform::WideWindowText(label));
  for (size_t i = 0; i < caption.size(); ++i) {
    // Skips the mark and takes the character after it: "&Name" gives "Name", "A && B" gives "A &
    // B". A lone "&" at the end stays. Going by bytes is sound, as "&" does not occur inside a
    // longer UTF-8 character.
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;  // "&&" stands for "&"
    name += caption[i];
  }
  return name;
}

bool AnswerGetObject(HWND control, WPARAM wparam, LPARAM lparam, LRESULT* result,
                     const std::string& name, const std::string& description) {
  // OBJID_CLIENT is a negative number in 32 bits, and lparam may carry it with or without its sign
  // extended to 64, so only the low halves are compared. Requests for other objects leave here
  // before the libraries are loaded.
  if (static_cast<DWORD>(lparam) != static_cast<DWORD>(OBJID_CLIENT)) return false;
  const AccessibilityLibrary& library = Library();
  if ((name.empty() && description.empty()) || !library.Loaded()) return false;
  IAccessible* system = nullptr;
  // On success `system` holds a reference that this function owns until the wrapper takes it over.
  if (FAILED(library.create_standard(control, OBJID_CLIENT, kIAccessible,
                                     reinterpret_cast<void**>(&system)))) {
    return false;
  }
  auto* named =
      new NamedAccessible(system, control, platform::Wide(name), platform::Wide(description));
  *result = library.result_from_object(kIAccessible, wparam, static_cast<IAccessible*>(named));
  // Gives up the creator's reference. If oleacc took none, this is the last one, and the wrapper
  // goes together with the system's object.
  named->Release();  // the result holds its own reference
  return true;
}

}  // namespace vcl
