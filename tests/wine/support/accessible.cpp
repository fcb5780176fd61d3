/*
 * Reads a window's accessible name and description through its client-area IAccessible object, as
 * an assistive program would, and turns failures into plain text that a test can compare.
 */
#include "tests/wine/support/accessible.h"

#include <oleacc.h>

#include "platform/text.h"
#include "platform/vcl/accessible.h"

namespace test {
namespace {

// Null on failure; otherwise the caller owns one reference and must Release it.
IAccessible* ClientObject(HWND window) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, vcl::kIAccessible,
                                        reinterpret_cast<void**>(&object))))
    return nullptr;
  return object;
}

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

}  // namespace

std::u16string AccessibleNameUnits(HWND window) {
  IAccessible* object = ClientObject(window);
  if (!object) return u"(no accessible object)";
  BSTR name = nullptr;
  const HRESULT result = object->get_accName(Self(), &name);
  object->Release();
  // S_FALSE passes FAILED, so a null string is checked as well.
  if (FAILED(result) || !name) return u"(no name)";
  // SysStringLen keeps any embedded null character that a terminator scan would cut at.
  std::u16string text(reinterpret_cast<const char16_t*>(name), SysStringLen(name));
  SysFreeString(name);
  return text;
}

std::string AccessibleName(HWND window) {
  return platform::Utf8FromUtf16(AccessibleNameUnits(window));
}

std::string AccessibleDescription(HWND window) {
  IAccessible* object = ClientObject(window);
  if (!object) return "(no accessible object)";
  BSTR description = nullptr;
  const HRESULT result = object->get_accDescription(Self(), &description);
  object->Release();
  // Unlike a missing name, a missing description gives an empty string, so it reads the same as an
  // empty one.
  if (FAILED(result) || !description) return {};
  const std::u16string text(reinterpret_cast<const char16_t*>(description),
                            SysStringLen(description));
  SysFreeString(description);
  return platform::Utf8FromUtf16(text);
}

}  // namespace test
