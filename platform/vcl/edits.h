// A field of one line that the operator types in.
#pragma once

#include "platform/vcl/control.h"

#include <bitset>
#include <string>

namespace vcl {

class TEdit : public TWinControl {
 public:
  struct Options {
    int max_length = 0;  // 0: no limit
    bool oem_convert = true;
    bool upper_case = false;
  };
  ~TEdit() override;
  void Create(HWND parent, Bounds bounds, Options options);
  void SetHint(const std::string& hint);
  TNotifyEvent OnChange;
  TNotifyEvent OnClick;
  TKeyEvent OnKeyUp;
  // While OnKeyUp runs: whether the key released went down in this field too. A key
  // that went down elsewhere (Tab in the field before, Enter in a box that has closed)
  // comes up here as well.
  bool ReleasedKeyWentDownHere() const { return released_key_went_down_here_; }
  void SelectWholeText() override;
  void Command(WORD code) override;

 protected:
  void AfterMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  bool NamedByLabel() const override { return true; }
  bool HasOwnTip() const override { return tooltip_ != nullptr; }

 private:
  HWND tooltip_ = nullptr;
  std::bitset<256> keys_down_;  // keys that went down here and are not released yet
  bool released_key_went_down_here_ = false;
};

}  // namespace vcl
