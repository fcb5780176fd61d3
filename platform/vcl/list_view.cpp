/*
 * Wraps the common controls' report view, with rows kept in one of two ways fixed at creation. In
 * an ordinary list the control holds the texts, and methods pass them on by messages. In a held
 * list the texts live in held_rows_ and the control knows only their count, so each change goes to
 * held_rows_ first and the control is then told to count or redraw; it fetches what it draws
 * through Notify and GiveHeldText. Column widths are stored unscaled and applied again on a dpi
 * change, while the last column is refitted at every WM_SIZE.
 */
#include "platform/vcl/list_view.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>

#include "platform/vcl/dpi.h"
#include "platform/wide.h"

namespace vcl {

using platform::Utf8FromWide;
using platform::Wide;

void TListView::Create(HWND parent, Bounds bounds, const std::vector<Column>& columns,
                       bool sorted, bool held) {
  held_ = held;
  // LVS_OWNERDATA has to be given when the window is made and cannot be switched later. It takes
  // precedence over `sorted`, since the control cannot sort texts that it does not hold.
  CreateHandle(parent, WC_LISTVIEWW,
               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                   LVS_SHOWSELALWAYS | LVS_NOSORTHEADER |
                   (held ? LVS_OWNERDATA : sorted ? LVS_SORTASCENDING : 0),
               WS_EX_CLIENTEDGE, bounds, "");
  SendMessageW(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  Subclass();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The design width is kept, not the scaled one, so that repeated dpi changes do not add up
    // rounding errors.
    column_widths_.push_back(columns[i].width);
    std::wstring caption = Wide(columns[i].caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = caption.data();
    column.cx = ScaleToDpi(columns[i].width, Dpi());
    column.iSubItem = static_cast<int>(i);
    SendMessageW(hwnd_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  FitLastColumn();
}

int TListView::Count() const {
  return static_cast<int>(SendMessageW(hwnd_, LVM_GETITEMCOUNT, 0, 0));
}

// One message for the row and one for each sub-item: a list of ports fills in a few
// hundred.
int TListView::AddRow(const std::vector<std::string>& texts) {
  if (held_) {
    std::vector<std::wstring>& row = held_rows_.emplace_back();
    for (const std::string& text : texts) row.push_back(Wide(text));
    ShowHeldCount();
    return static_cast<int>(held_rows_.size()) - 1;
  }
  // The control takes a writable pointer, so the text needs a named string that outlives the
  // message.
  std::wstring caption = Wide(texts.empty() ? std::string() : texts[0]);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = INT_MAX;  // after the last row, where the list is not sorted
  item.pszText = caption.data();
  item.iImage = I_IMAGENONE;  // no mark
  const int row =
      static_cast<int>(SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // In a sorted list the row lands where its caption belongs, so the sub-items go to the position
  // that the control returned. A later insertion may shift that position. A failed insertion gives
  // -1 and adds no sub-items.
  for (size_t sub_item = 1; row >= 0 && sub_item < texts.size(); ++sub_item)
    SetSubItem(row, static_cast<int>(sub_item), texts[sub_item]);
  return row;
}

void TListView::SetRows(const std::vector<std::string>& captions) {
  held_rows_.clear();
  held_rows_.reserve(captions.size());
  // Each row gets one cell; its other columns show empty until SetSubItem fills them.
  for (const std::string& caption : captions) held_rows_.push_back({Wide(caption)});
  ShowHeldCount();
}

// Call it after held_rows_ has changed, as the control may ask for texts at once. The count alone
// does not tell it that texts differ, hence the full redraw; LVSICF_NOSCROLL keeps the scroll
// position.
void TListView::ShowHeldCount() {
  SendMessageW(hwnd_, LVM_SETITEMCOUNT, held_rows_.size(), LVSICF_NOSCROLL);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// The control asks a held list for the texts that it shows, copied into its buffer.
void TListView::GiveHeldText(NMHDR* asked) const {
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(asked)->item;
  if (item.mask & LVIF_IMAGE) item.iImage = I_IMAGENONE;
  if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return;
  std::wstring_view text;
  // A row may have fewer texts than there are columns; a cell outside what is held is answered
  // with an empty text.
  if (item.iItem >= 0 && item.iItem < static_cast<int>(held_rows_.size()) &&
      item.iSubItem >= 0 && item.iSubItem < static_cast<int>(held_rows_[item.iItem].size()))
    text = held_rows_[item.iItem][item.iSubItem];
  // One place is left for the terminator: with room for 260, a text of 300 units is cut to 259.
  const size_t copied = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
  std::copy_n(text.data(), copied, item.pszText);
  item.pszText[copied] = L'\0';
}

void TListView::SetSubItem(int row, int sub_item, const std::string& text) {
  if (held_) {
    if (row < 0 || row >= static_cast<int>(held_rows_.size()) || sub_item < 0) return;
    std::vector<std::wstring>& texts = held_rows_[row];
    // Cells skipped over become empty: setting sub-item 3 of a row with only a caption makes four
    // texts, with 1 and 2 empty.
    if (static_cast<int>(texts.size()) <= sub_item) texts.resize(sub_item + 1);
    texts[sub_item] = Wide(text);
    SendMessageW(hwnd_, LVM_UPDATE, row, 0);
    return;
  }
  std::wstring wide = Wide(text);
  LVITEMW item{};
  item.iSubItem = sub_item;
  item.pszText = wide.data();
  SendMessageW(hwnd_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

// Both branches compare whole captions without regard to case, start at the row below `after` and
// do not wrap round to the top.
int TListView::FindRow(const std::string& caption, int after) const {
  const std::wstring wide = Wide(caption);
  if (held_) {
    for (int row = after + 1; row < static_cast<int>(held_rows_.size()); ++row) {
      if (!held_rows_[row].empty() && CompareStringOrdinal(held_rows_[row][0].c_str(), -1,
                                                           wide.c_str(), -1, TRUE) == CSTR_EQUAL)
        return row;
    }
    return -1;
  }
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
  find.psz = wide.c_str();
  return static_cast<int>(
      SendMessageW(hwnd_, LVM_FINDITEMW, after, reinterpret_cast<LPARAM>(&find)));
}

int TListView::TopRow() const {
  return static_cast<int>(SendMessageW(hwnd_, LVM_GETTOPINDEX, 0, 0));
}

void TListView::ScrollToTop(int row) {
  // LVM_GETITEMRECT reads which part is wanted from the rectangle's `left`, so both must be set
  // before the call.
  RECT wanted{LVIR_BOUNDS}, top{LVIR_BOUNDS};
  if (!SendMessageW(hwnd_, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&wanted)) ||
      !SendMessageW(hwnd_, LVM_GETITEMRECT, TopRow(), reinterpret_cast<LPARAM>(&top)))
    return;
  // The distance is in pixels and may be negative: with rows 17 high, a row five below the top one
  // gives 85.
  SendMessageW(hwnd_, LVM_SCROLL, 0, wanted.top - top.top);
}

void TListView::MakeMarkImage(int dpi) {
  const int size = ScaleToDpi(16, dpi);
  HIMAGELIST image = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 0);
  // The system's warning icon (OIC_WARNING), shared: the image list keeps its own copy.
  auto icon = static_cast<HICON>(
      LoadImageW(nullptr, MAKEINTRESOURCEW(32515), IMAGE_ICON, size, size, LR_SHARED));
  if (icon) ImageList_AddIcon(image, icon);
  SendMessageW(hwnd_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(image));
  // The old image list is destroyed only after the control has been given the new one, so it never
  // draws from a freed list.
  if (mark_image_) ImageList_Destroy(mark_image_);
  mark_image_ = image;
}

void TListView::SetMarked(int row, bool marked) {
  // Returning here also keeps the image list from being made just to clear a mark that is not
  // there.
  if (marked == Marked(row)) return;
  if (marked && !mark_image_) MakeMarkImage(Dpi());
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = marked ? 0 : I_IMAGENONE;
  SendMessageW(hwnd_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// The warning icon is the only image, at index 0, while unmarked rows have I_IMAGENONE. A row that
// does not exist counts as unmarked.
bool TListView::Marked(int row) const {
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  return SendMessageW(hwnd_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && item.iImage == 0;
}

void TListView::DeleteRow(int row) {
  // The text goes first, so that positions already agree when the control asks for the rows that
  // moved up.
  if (held_ && row >= 0 && row < static_cast<int>(held_rows_.size()))
    held_rows_.erase(held_rows_.begin() + row);
  SendMessageW(hwnd_, LVM_DELETEITEM, row, 0);
}

void TListView::Clear() {
  held_rows_.clear();
  SendMessageW(hwnd_, LVM_DELETEALLITEMS, 0, 0);
}

void TListView::BeginUpdate() {
  if (update_depth_++ == 0) SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
}

void TListView::EndUpdate() {
  // Only the outermost call turns drawing on again: after two BeginUpdate calls the first
  // EndUpdate takes the depth from 2 to 1 and returns. Each BeginUpdate needs its EndUpdate.
  if (--update_depth_ > 0) return;
  SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

int TListView::Selected() const {
  return static_cast<int>(SendMessageW(hwnd_, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
}

// Selecting a row that was not selected also raises OnSelectItem, by way of LVN_ITEMCHANGED.
void TListView::Select(int row) {
  LVITEMW item{};
  item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(hwnd_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  SendMessageW(hwnd_, LVM_ENSUREVISIBLE, row, FALSE);
}

// The list tells only how much it copied: the buffer grows until the text fits with
// room to spare.
std::string TListView::SubItem(int row, int sub_item) const {
  std::wstring buffer(256, L'\0');
  for (;;) {
    LVITEMW item{};
    item.iSubItem = sub_item;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto copied = static_cast<size_t>(
        SendMessageW(hwnd_, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
    // A count that fills the buffer may mean a cut text. With 256 units, a text of 254 is
    // returned, but one of 255 is read again with 512.
    if (copied + 1 < buffer.size()) return Utf8FromWide(std::wstring_view(buffer.data(), copied));
    buffer.resize(buffer.size() * 2);
  }
}

std::string TListView::Caption(int row) const { return SubItem(row, 0); }

bool TListView::Notify(NMHDR* header, LRESULT*) {
  switch (header->code) {
    case NM_CLICK:
      Raise(OnClick, this);
      return false;
    case NM_DBLCLK:
      Raise(OnDblClick, this);
      return false;
    case NM_RETURN:
      Raise(OnReturn, this);
      return false;
    case LVN_GETDISPINFOW:
      if (held_) GiveHeldText(header);
      return false;
    case LVN_KEYDOWN:
      // Alt must be up because AltGr is reported as Ctrl and Alt together.
      if (const WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey; key == VK_DELETE)
        Raise(OnDeleteKey, this);
      else if (key == 'C' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0)
        Raise(OnCopyKey, this);
      return false;
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      // Only a flip of the selected bit counts, so a change of focus alone raises nothing. Moving
      // the selection can raise the event twice, for the row that loses it and for the row that
      // gains it.
      if ((change->uChanged & LVIF_STATE) &&
          ((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) {
        Raise(OnSelectItem, this);
      }
      return false;
    }
  }
  return false;
}

void TListView::ScaleTo(int dpi) {
  TWinControl::ScaleTo(dpi);
  if (mark_image_) MakeMarkImage(dpi);
  for (std::size_t i = 0; i < column_widths_.size(); ++i) {
    SendMessageW(hwnd_, LVM_SETCOLUMNWIDTH, i, ScaleToDpi(column_widths_[i], dpi));
  }
  FitLastColumn();
}

// The inside of the list narrows when its vertical scroll bar appears, as rows come,
// and widens when it goes; the list is told of either by WM_SIZE.
void TListView::FitLastColumn() {
  // The list is subclassed before its columns are added, so WM_SIZE can arrive while there are
  // none.
  if (column_widths_.empty()) return;
  const int last = static_cast<int>(column_widths_.size()) - 1;
  RECT inside;
  GetClientRect(hwnd_, &inside);
  int left = inside.right;
  // The last column's own design width plays no part: 400 pixels inside, with columns of 100, 80
  // and 60 at 96 dpi, give it 220.
  for (int i = 0; i < last; ++i) left -= ScaleToDpi(column_widths_[i], Dpi());
  const int width = std::max(left, 0);
  // Setting a width only when it differs also ends the round should the change bring another
  // WM_SIZE back here.
  if (SendMessageW(hwnd_, LVM_GETCOLUMNWIDTH, last, 0) != width)
    SendMessageW(hwnd_, LVM_SETCOLUMNWIDTH, last, width);
}

void TListView::AfterMessage(UINT message, WPARAM, LPARAM) {
  if (message == WM_SIZE) FitLastColumn();
}

// The columns keep their widths: the header's dividers cannot be dragged. The Enter key
// reaches the list, which opens its row with it, rather than the keyboard navigation.
bool TListView::BeforeMessage(UINT message, WPARAM, LPARAM lparam, LRESULT* result) {
  if (message == WM_GETDLGCODE) {
    const auto* key = reinterpret_cast<const MSG*>(lparam);
    // The message is null when the system asks in general; then, and for keys other than Enter,
    // the control's own answer stands, so Tab still leaves the list.
    if (!key || key->message != WM_KEYDOWN || key->wParam != VK_RETURN) return false;
    *result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    return true;
  }
  if (message != WM_NOTIFY) return false;
  // The header is a child of the list and notifies it, not the form, so its messages are caught
  // here rather than in Notify. It may send either the ANSI or the wide codes.
  switch (reinterpret_cast<NMHDR*>(lparam)->code) {
    case HDN_BEGINTRACKA:
    case HDN_BEGINTRACKW:
    case HDN_DIVIDERDBLCLICKA:
    case HDN_DIVIDERDBLCLICKW:
      *result = TRUE;
      return true;
  }
  return false;
}

}  // namespace vcl
