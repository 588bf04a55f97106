#pragma once
// Values shared by the whole UI layer: dialog results, message-box flags,
// show commands, colours and the notification record that controls hand to
// their parent's handlers. The numbers are the ones callers have always
// compared against, so stored or logged values keep their meaning.
#include <cstdint>
#include <string>

namespace ui {

// Dialog and message-box results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDHELP = 9;

// Message-box button sets, icons and default buttons.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONHAND = MB_ICONERROR;
inline constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;
// Ours: the caption stays empty, where an empty one otherwise gives the
// program's name (as a box without a caption does).
inline constexpr unsigned MB_EMPTYCAPTION = 0x10000000;

// The first message number a window may give a meaning of its own.
inline constexpr unsigned WM_USER = 0x400;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_RESTORE = 9;

// Button check states.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;

// Text formats of grid cells and list columns.
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;

// List column formats.
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;

// Standard command ids of frames and sheets.
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_SEPARATOR = 0;
inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr int ID_WIZBACK = 0x3023;
inline constexpr int ID_WIZNEXT = 0x3024;
inline constexpr int ID_WIZFINISH = 0x3025;
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;

// Colours are 0x00BBGGRR, as callers store and compare them.
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(int r, int g, int b) {
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }
// "No colour set": the control's default is used.
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Notification codes. Button and combo codes come with WM_COMMAND, the others
// with WM_NOTIFY; here both reach OnNotify handlers.
enum : int {
    BN_CLICKED = 0,
    BN_DOUBLECLICKED = 5,
    EN_CHANGE = 0x300,
    EN_KILLFOCUS = 0x200,
    EN_SETFOCUS = 0x100,
    CBN_SELCHANGE = 1,
    CBN_DBLCLK = 2,
    CBN_EDITCHANGE = 5,
    CBN_DROPDOWN = 7,
    CBN_CLOSEUP = 8,
    CBN_SELENDOK = 9,
    CBN_KILLFOCUS = 4,
    LBN_SELCHANGE = 1,
    LBN_DBLCLK = 2,
    NM_CLICK = -2,
    NM_DBLCLK = -3,
    NM_RCLICK = -5,
    NM_RELEASEDCAPTURE = -16,
    LVN_ITEMCHANGED = -101,
    LVN_COLUMNCLICK = -108,
    LVN_BEGINDRAG = -109,
    LVN_BEGINLABELEDIT = -175,
    LVN_ENDLABELEDIT = -176,
    TVN_SELCHANGED = -402,
    TVN_ITEMEXPANDING = -405,
    TVN_BEGINLABELEDIT = -410,
    TVN_ENDLABELEDIT = -411,
    TVN_CHECKCHANGED = -499,  // the check-box tree: a box was ticked or cleared
    GVN_BEGINLABELEDIT = -1001,
    GVN_ENDLABELEDIT = -1002,
    GVN_SELCHANGING = -1003,
    GVN_SELCHANGED = -1004,
    MCN_SELCHANGE = -749,
    MCN_SELECT = -746,
    DTN_DATETIMECHANGE = -759,
    // A drag list box (MakeDragList): the press that starts a drag, then, as
    // for a report list's LVN_BEGINDRAG, the moves and the release while the
    // control holds the mouse, the cursor in point (screen coordinates).
    DL_BEGINDRAG = 0x485,
    DL_DRAGGING = 0x486,
    DL_DROPPED = 0x487,
};

// The cursor a DL_DRAGGING handler answers with.
enum : long { DL_CURSORSET = 0, DL_STOPCURSOR = 1, DL_COPYCURSOR = 2, DL_MOVECURSOR = 3, DL_UPARROWCURSOR = 4 };

struct TreeItem;  // opaque: a tree control's item
using HTREEITEM = TreeItem*;

// What a control tells its parent. Fields a control does not use stay at their
// defaults. A handler may set result (an end-edit with result < 0 rejects the
// new text; a begin-edit with result != 0 refuses to start).
struct NotifyInfo {
    int idFrom = 0;
    int code = 0;
    int row = -1, column = -1;    // grid cell
    int item = -1, subItem = -1;  // list item
    unsigned oldState = 0, newState = 0;  // list item state bits
    HTREEITEM hItem = nullptr, hOldItem = nullptr;
    std::string text;        // label-edit text
    bool cancelled = false;  // a label edit ended with Escape
    Point point;             // mouse position in the control, when known
    long result = 0;
};

// List item state bits reported in NotifyInfo.
inline constexpr unsigned LVIS_FOCUSED = 0x1;
inline constexpr unsigned LVIS_SELECTED = 0x2;
inline constexpr unsigned LVIS_UNCHECKED = 0x1000;
inline constexpr unsigned LVIS_CHECKED = 0x2000;
inline constexpr unsigned LVIS_STATEIMAGEMASK = 0xF000;

}  // namespace ui
