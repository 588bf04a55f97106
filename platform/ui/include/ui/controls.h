#pragma once
// The plain dialog controls: static texts, edits, buttons, combo and list
// boxes, progress bars, spin buttons, date pickers and month calendars.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/wnd.h"
#include "win/datetime.h"

class QButtonGroup;

namespace ui {
namespace detail {
class DragTracker;
}

// Styles given to Create; a control ignores the ones that are not its own.
enum : unsigned {
    WS_GROUP = 1u << 0,  // a radio button that starts a new group
    WS_DISABLED = 1u << 1,
    WS_HIDDEN = 1u << 2,  // created invisible
    BS_PUSHBUTTON = 0,
    BS_DEFPUSHBUTTON = 1u << 4,
    BS_AUTOCHECKBOX = 1u << 5,
    BS_AUTORADIOBUTTON = 1u << 6,
    BS_GROUPBOX = 1u << 7,
    BS_AUTO3STATE = 1u << 8,
    ES_PASSWORD = 1u << 4,
    ES_NUMBER = 1u << 5,
    ES_READONLY = 1u << 6,
    ES_MULTILINE = 1u << 7,
    CBS_DROPDOWN = 0,
    CBS_DROPDOWNLIST = 1u << 4,
    CBS_SORT = 1u << 5,
    LBS_SORT = 1u << 4,
    LBS_EXTENDEDSEL = 1u << 5,
    LBS_MULTIPLESEL = 1u << 6,
    SS_CENTER = 1u << 4,
    SS_RIGHT = 1u << 5,
};

inline constexpr int CB_ERR = -1;
inline constexpr int LB_ERR = -1;

class Static : public Wnd {
public:
    void Create(Wnd& parent, int id, std::string_view text = {}, unsigned style = 0);
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;
    // Coloured static text: text and background colours, CLR_DEFAULT for none.
    void SetTextColor(COLORREF c);
    void SetBkColor(COLORREF c);
    COLORREF GetTextColor() const { return m_text; }
    COLORREF GetBkColor() const { return m_back; }

private:
    void applyColours();
    COLORREF m_text = CLR_DEFAULT, m_back = CLR_DEFAULT;
};

class Edit : public Wnd {
public:
    void Create(Wnd& parent, int id, std::string_view text = {}, unsigned style = 0);
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;
    // Limit in characters; 0 lifts it. Typing beyond it is refused; a text
    // set from code is kept whole.
    void SetLimitText(int chars);
    // The same limit counted in GBK bytes (a Chinese character counts two),
    // as the limits of the system's own texts are.
    void SetLimitBytes(int bytes);
    int GetLimitText() const { return m_limit; }
    void SetReadOnly(bool readOnly = true);
    // A field of a file's path: it keeps the width of that many characters
    // whatever path it is given, showing the path's end (the file's name),
    // the whole path as its tip.
    void ShowPathEnds(int chars);
    bool IsReadOnly() const;
    void SetSel(int start, int end);  // -1 end: to the end; (-1, 0): none
    void ReplaceSel(std::string_view text);
    // Types a text as the user would: the limit and the digits-only style
    // apply and EN_CHANGE is sent.
    void UserType(std::string_view text);

private:
    bool multiLine() const;
    void setLimit(int limit, bool bytes);
    int m_limit = 0;
    unsigned m_style = 0;
};

class Button : public Wnd {
public:
    void Create(Wnd& parent, int id, std::string_view text = {}, unsigned style = BS_PUSHBUTTON,
                QButtonGroup* radioGroup = nullptr);
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;
    int GetCheck() const;
    void SetCheck(int state);
    bool IsDefault() const;
    void SetDefault(bool def);
    // A click as the user makes it: nothing happens on a disabled or hidden
    // button; a check box or radio button changes its state first.
    bool Click();
    bool isRadio() const { return (m_style & BS_AUTORADIOBUTTON) != 0; }
    bool isCheckBox() const { return (m_style & (BS_AUTOCHECKBOX | BS_AUTO3STATE)) != 0; }

private:
    unsigned m_style = 0;
};

// Combo box with the list-box behaviours of the dialogs: sorted insertion,
// item data, prefix search, a drop-down list wider than the box.
class ComboBox : public Wnd {
public:
    void Create(Wnd& parent, int id, unsigned style = CBS_DROPDOWNLIST);
    int AddString(std::string_view text);  // the index it landed at
    int InsertString(int index, std::string_view text);  // -1: at the end
    int DeleteString(int index);  // count left, CB_ERR on a bad index
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // -1 clears; CB_ERR on a bad index
    std::string GetLBText(int index) const;
    int GetLBTextLen(int index) const;
    int SetItemData(int index, std::intptr_t data);
    std::intptr_t GetItemData(int index) const;  // CB_ERR on a bad index
    // First item after start (-1: from the top, wrapping) whose text begins
    // with prefix, ignoring case; CB_ERR when none.
    int FindString(int start, std::string_view prefix) const;
    int FindStringExact(int start, std::string_view text) const;
    int SelectString(int start, std::string_view prefix);
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;
    void SetDroppedWidth(int pixels);
    int GetDroppedWidth() const;
    // The box grows with its widest item, so a short list shows whole
    // texts rather than their first letter.
    void FitToItems();
    bool GetDroppedState() const;
    void ShowDropDown(bool show = true);
    // What a user does: open the list (CBN_DROPDOWN first, so a handler can
    // refill it), pick an item (CBN_SELCHANGE), type into the edit part.
    void UserDropDown();
    bool UserSelect(int index);
    bool UserSelect(std::string_view text);
    void UserType(std::string_view text);

    void SendDropDown();  // used by the widget when its list opens

private:
    int insertSorted(std::string_view text);
    unsigned m_style = 0;
};

class ListBox : public Wnd {
public:
    void Create(Wnd& parent, int id, unsigned style = 0);
    int AddString(std::string_view text);
    int InsertString(int index, std::string_view text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetText(int index) const;
    int SetItemData(int index, std::intptr_t data);
    std::intptr_t GetItemData(int index) const;
    int FindString(int start, std::string_view prefix) const;
    int FindStringExact(int start, std::string_view text) const;
    int SelectString(int start, std::string_view prefix);
    // Multiple selection.
    int GetSelCount() const;
    bool GetSel(int index) const;
    int SetSel(int index, bool select = true);  // -1: every item
    std::vector<int> GetSelItems() const;
    int GetTopIndex() const;
    int SetTopIndex(int index);
    void SetHorizontalExtent(int pixels);
    bool UserSelect(int index);  // a click: selection, then LBN_SELCHANGE
    bool UserDoubleClick(int index);
    // Typed into the list: its keys one after the other, or the word an
    // input method hands over whole.
    bool UserType(std::string_view text, bool asOneWord = false);

    // A drag list: a press on an item and a short move with the button held
    // send DL_BEGINDRAG (item; a nonzero answer starts the drag), then
    // DL_DRAGGING for each move (the answer is the cursor) and DL_DROPPED at
    // the release, point the cursor in screen coordinates.
    void MakeDragList();
    long GetDragCursor() const;
    // Drags the item with the mouse to a point of a window's client area;
    // false when no drag began.
    bool UserDrag(int index, const Wnd& over, Point clientPoint);

private:
    unsigned m_style = 0;
    detail::DragTracker* m_drag = nullptr;
};

class ProgressCtrl : public Wnd {
public:
    void Create(Wnd& parent, int id);
    void SetRange(int lower, int upper);
    int SetPos(int pos);  // the previous position
    int GetPos() const;
    void GetRange(int& lower, int& upper) const;
    void SetStep(int step) { m_step = step; }
    int StepIt();  // advances by the step; the previous position

private:
    int m_step = 10;
};

// Keeps a control along the bottom edge of its parent's client area, the
// parent's full width and height tall, above the parent's other children,
// while the parent is resized; on a main window with a status bar, in that
// bar beside its fields.
void DockAtBottom(Wnd& control, int height);
// The height of a vertical scroll bar's arrow.
int ScrollArrowHeight();

// Up-down arrows that step the number in a buddy edit within a range.
class SpinButtonCtrl : public Wnd {
public:
    void Create(Wnd& parent, int id, Edit* buddy = nullptr);
    void SetBuddy(Edit* buddy) { m_buddy = buddy; }
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const { lower = m_lower; upper = m_upper; }
    int SetPos(int pos);
    int GetPos() const;
    void UserStep(int steps);  // positive: up

private:
    Edit* m_buddy = nullptr;
    int m_lower = 0, m_upper = 100, m_pos = 0;
};

// Date picker (a date edit with a calendar drop-down, optionally with a
// check box that leaves the date unset).
class DateTimeCtrl : public Wnd {
public:
    enum : unsigned { DTS_SHOWNONE = 1u << 4, DTS_TIMEFORMAT = 1u << 5 };
    void Create(Wnd& parent, int id, unsigned style = 0);
    // False when the picker shows no date (its box is cleared).
    bool GetTime(win::DateTime& t) const;
    void SetTime(const win::DateTime& t);
    void SetNone();  // clears the box of a DTS_SHOWNONE picker
    void SetFormat(std::string_view qtFormat);
    void UserSetTime(const win::DateTime& t);  // sends DTN_DATETIMECHANGE

private:
    unsigned m_style = 0;
};

// Month calendar: one selected day.
class MonthCalCtrl : public Wnd {
public:
    void Create(Wnd& parent, int id);
    // The selected day at 00:00:00; false when nothing can be read.
    bool GetCurSel(win::DateTime& t) const;
    bool SetCurSel(const win::DateTime& t);
    void SetShowToday(bool show);
    // A click on a day: MCN_SELCHANGE, then MCN_SELECT, then the mouse
    // release notification NM_RELEASEDCAPTURE.
    void UserClickDay(const win::DateTime& t);
    // A click on the month-scroll arrows: the month changes, no day is chosen.
    void UserScrollMonth(int months);
};

}  // namespace ui
