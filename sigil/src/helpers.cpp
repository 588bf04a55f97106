/*
 * Serves the commands and dialogs with list rows, a history drop-down, outlines in the drawing
 * window, picks in the drawing and a log file. A double click leads to OpenHistoryList, which
 * records the popup in g_drop; Enter, Escape, an entry's double click or loss of focus ends in
 * CloseHistoryList. The preview and the drag both draw by inversion, so a shape drawn a second
 * time vanishes, and g_shown with g_outline must match what is on the screen. The exported
 * functions that need the drawing editor return early when there is none.
 */
#include "helpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "cad/database.h"
#include "cad/editor.h"
#include "frames.h"
#include "messages.h"
#include "queries.h"
#include "typed_values.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/wnd.h"
#include "utilities.h"
#include "workstation.h"

namespace sigil {

namespace {

constexpr int kHistoryListId = 20000;
constexpr int kMsgDragFrame = 11;
constexpr int kMsgPickText = 12;
constexpr int kMsgPickFrame = 13;

// ---- preview and drag state
short g_viewport = 0;
// True while g_outline is drawn on the screen. Drawing, erasing and this flag must change
// together, or the next inversion leaves a stray outline.
bool g_shown = false;
double g_outline[4] = {0, 0, 0, 0};
bool g_flash = true;

// Colour -1 inverts the pixels under a line, so a second call with the same corners erases the
// first. The corners must therefore be passed exactly as they were drawn.
void drawOutline(const double (&r)[4]) {
    auto* ed = cad::Editor::current();
    if (!ed) return;
    const cad::Point3d a{r[0], r[1]}, b{r[2], r[1]}, c{r[0], r[3]}, d{r[2], r[3]};
    ed->grDraw(a, b, -1, true);
    ed->grDraw(a, c, -1, true);
    ed->grDraw(b, d, -1, true);
    ed->grDraw(c, d, -1, true);
}

// Limits a rectangle to the pixels of the drawing window, whose last column and row are size - 1:
// in a window 1000 wide, a right edge of 1100 becomes 999. Callers have checked the editor before.
cad::Editor::PixelRect clamped(cad::Editor::PixelRect r) {
    auto* ed = cad::Editor::current();
    const int w = ed->screenWidth() - 1, h = ed->screenHeight() - 1;
    r.left = std::clamp(r.left, 0, w);
    r.right = std::clamp(r.right, 0, w);
    r.top = std::clamp(r.top, 0, h);
    r.bottom = std::clamp(r.bottom, 0, h);
    return r;
}

// ---- drop-down list
struct DropDown {
    ui::Wnd* owner = nullptr;
    QPointer<QWidget> popup;
    QPointer<QListWidget> list;
    // Tells one opening of the list from the next; 0 belongs to the closed state, since
    // OpenHistoryList counts up before it stores a number.
    unsigned serial = 0;
};
DropDown g_drop;
unsigned g_dropSerial = 0;

// Puts the chosen entry into the owner's field and moves it to the front of the history. The row
// serves as the history index because the list was filled in that order. The text comes from the
// list widget, whose rows do not move when the history is reordered. Without a current row nothing
// happens, and an empty entry leaves the field as it was.
void takeEntry() {
    if (!g_drop.list || !g_drop.owner) return;
    const int row = g_drop.list->currentRow();
    if (row < 0) return;
    MoveTypedValueToFront(row);
    const std::string text = g_drop.list->item(row)->text().toStdString();
    if (!text.empty()) g_drop.owner->SetWindowText(text);
}

class ListEvents : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                takeEntry();
                CloseHistoryList();
                // Returning true consumes the key, so that Enter or Escape does not also reach the
                // list or act on the dialog behind it.
                return true;
            }
            if (key == Qt::Key_Escape) {
                CloseHistoryList();
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            CloseHistoryList();
        }
        return QObject::eventFilter(watched, e);
    }
};

// Parented to the control's widget, so the filter goes when the widget does. It holds the control
// by reference, which must stay valid as long as the widget delivers events.
class DoubleClickOpens : public QObject {
public:
    DoubleClickOpens(QObject* parent, ui::Wnd& control) : QObject(parent), control_(control) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            OpenHistoryList(control_);
        return QObject::eventFilter(watched, e);
    }

private:
    ui::Wnd& control_;
};

std::string serverOrLocalTime() {
    std::string time;
    GetServerTimeStr(time);
    if (!time.empty()) return time;
    // Without the server's clock the line keeps the workstation's.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

int InitCommonControlClasses() { return 0; }

int InsertListRow(ui::ListCtrl& list, const std::vector<std::string>& texts, int image, int columns, int position,
                  bool checked, std::intptr_t itemData, bool extra) {
    const auto textAt = [&](int i) { return i >= 0 && i < static_cast<int>(texts.size()) ? texts[i] : std::string(); };
    // An image below 0 becomes -1. The row that comes back, not the requested position, is used
    // for everything that follows, and a negative one ends the insertion before any cell is set.
    const int row = list.InsertItem(position, textAt(0), image >= 0 ? image : -1);
    if (row < 0) return row;
    list.SetItemData(row, itemData);
    for (int i = 1; i < columns; ++i)
        if (i < static_cast<int>(texts.size())) list.SetItemText(row, i, texts[i]);
    // With columns = 3 and five texts, the loop above fills sub-items 1 and 2 and this one fills 3
    // and 4. Indexes past the end of texts are skipped, so a short vector leaves cells unset.
    if (extra && columns != 2) {
        for (int i = columns; i <= columns + 1; ++i)
            if (i < static_cast<int>(texts.size())) list.SetItemText(row, i, texts[i]);
    }
    if (checked) list.SetCheck(row, true);
    return row;
}

void SetListItemText(ui::ListCtrl& list, int row, int subItem, const std::string& text) {
    list.SetItemText(row, subItem, text);
}

void SelectListItem(ui::ListCtrl& list, int row) { list.SetItemSelected(row, true); }

std::intptr_t GetListItemData(const ui::ListCtrl& list, int row) {
    if (row < 0 || row >= list.GetItemCount()) return 0;
    return list.GetItemData(row);
}

void AttachHistoryList(ui::Wnd& control) {
    if (auto* w = control.widget()) w->installEventFilter(new DoubleClickOpens(w, control));
}

bool OpenHistoryList(ui::Wnd& control) {
    // One list at a time: the owner field marks it open, and a second double click changes
    // nothing.
    if (g_drop.owner || !control.widget()) return false;
    QWidget* field = control.widget();
    auto* popup = new QWidget(field, Qt::Tool | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    const QPoint corner = field->mapToGlobal(QPoint(0, field->height()));
    popup->setGeometry(corner.x(), corner.y(), field->width(), 100);
    auto* list = new QListWidget(popup);
    list->setObjectName(QString::number(kHistoryListId));
    list->setGeometry(0, 0, field->width(), 100);
    list->setFont(field->font());
    for (const auto& entry : TypedValueEntries()) list->addItem(QString::fromStdString(entry));
    list->installEventFilter(new ListEvents(list));
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [](QListWidgetItem*) {
        takeEntry();
        CloseHistoryList();
    });
    const unsigned serial = ++g_dropSerial;
    // Stored before the popup is shown and focused, so that events raised by those steps already
    // find the state in place.
    g_drop = {&control, popup, list, serial};
    // A list that goes with its dialog leaves no owner behind.
    QObject::connect(popup, &QObject::destroyed, [serial] {
        // CloseHistoryList clears the state at once but the popup dies later, when another list
        // may be open. The serial keeps the old popup's end from clearing the newer list's state.
        if (g_drop.serial == serial) g_drop = {};
    });
    popup->show();
    list->setFocus();
    return true;
}

ui::Wnd* HistoryListOwner() { return g_drop.owner; }
QListWidget* HistoryListBox() { return g_drop.list; }

void CloseHistoryList() {
    // The pointer is copied out before the state is cleared, and the state is cleared before the
    // deletion, so a focus loss during the teardown finds nothing left to close. Deletion is
    // deferred because this can run inside an event handler of the list itself.
    QPointer<QWidget> popup = g_drop.popup;
    g_drop = {};
    if (popup) popup->deleteLater();
}

void RememberPreviewViewport() {
    auto* ed = cad::Editor::current();
    if (!ed) return;
    // When the variable cannot be read, the number remembered before stays.
    if (auto n = ed->sysvars().getInt("CVPORT")) g_viewport = static_cast<short>(*n);
}

short PreviewViewport() { return g_viewport; }
void SetPreviewFlash(bool on) { g_flash = on; }
bool FrameOutlineShown() { return g_shown; }

void ShowFrameOutlinePreview(double x1, double y1, double x2, double y2) {
    auto* ed = cad::Editor::current();
    if (!ed) return;
    const double wanted[4] = {x1, y1, x2, y2};
    // The same rectangle again must not be drawn: inversion would erase it. The comparison is
    // exact, so the slightest change counts as a new outline.
    if (g_shown && std::equal(std::begin(wanted), std::end(wanted), std::begin(g_outline))) return;
    if (g_shown) drawOutline(g_outline);
    if (g_flash) {
        int ax = 0, ay = 0, bx = 0, by = 0;
        ed->worldToPixel({x1, y1}, ax, ay);
        ed->worldToPixel({x2, y2}, bx, by);
        // Pixel rows grow downwards while world y grows upwards, so the two corners are sorted by
        // min and max instead of being taken in their given order.
        const auto r = clamped({std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)});
        // The number of inversions must be even, or the area stays inverted. Four of them with 50
        // ms after each block for about 200 ms.
        for (int i = 0; i < 4; ++i) {
            ed->invertRect(r);
            ed->clock().pause(std::chrono::milliseconds(50));
        }
    }
    std::copy(std::begin(wanted), std::end(wanted), std::begin(g_outline));
    drawOutline(g_outline);
    g_shown = true;
}

void EraseFrameOutlinePreview() {
    if (!g_shown) return;
    drawOutline(g_outline);
    g_shown = false;
}

// Drops the flag without drawing, for a screen that no longer carries the outline. If it were
// still there, showing the same rectangle again would erase it.
void ForgetFrameOutlinePreview() { g_shown = false; }

void CursorWorldPoint(double& x, double& y) {
    auto* ed = cad::Editor::current();
    if (!ed) return;
    // Starting at -1 sends a missing cursor down the same path as one outside the window.
    int px = -1, py = -1;
    if (auto c = ed->cursor()) ed->worldToPixel(*c, px, py);
    if (px < 0 || py < 0 || px >= ed->screenWidth() || py >= ed->screenHeight()) {
        px = 0;
        py = ed->screenHeight() - 1;
    }
    const cad::Point3d p = ed->pixelToWorld(px, py);
    x = p.x;
    y = p.y;
}

void DragFrameOutline(double& x, double& y, double width, double height, int corner) {
    auto* ed = cad::Editor::current();
    if (!ed) return;
    ed->setStatusText(LoadResString(kMsgDragFrame));
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    int ox = 0, oy = 0, wx = 0, wy = 0;
    ed->worldToPixel({0, 0}, ox, oy);
    ed->worldToPixel({width, height}, wx, wy);
    // The frame's size in pixels at the current zoom. The height is origin minus top because rows
    // grow downwards: origin at row 500 and top at row 300 give 200.
    const int pw = wx - ox, ph = oy - wy;
    int sx = 0, sy = 0;
    ed->worldToPixel({x, y}, sx, sy);
    // The drag takes over the screen, so a preview shown earlier is forgotten, not erased.
    g_shown = false;
    // The pointer holds the lower-left corner: the rectangle extends pw columns to the right and
    // ph rows up from it.
    auto rectAt = [&](int col, int row) { return clamped({col, row - ph, col + pw, row}); };
    cad::Editor::PixelRect shown = rectAt(sx, sy);
    ed->invertRect(shown);
    ed->setCursor(cad::Point3d{x, y});
    bool done = false;
    while (!done) {
        const auto ev = ed->trackInput();
        // When tracking ends without a click, the last rectangle shown still supplies the result.
        if (ev.kind == cad::Editor::TrackEvent::End) break;
        if (ev.kind == cad::Editor::TrackEvent::Move || ev.kind == cad::Editor::TrackEvent::Click) {
            int cx = 0, cy = 0;
            ed->worldToPixel(ev.point, cx, cy);
            cx = std::clamp(cx, 0, ed->screenWidth() - 1);
            cy = std::clamp(cy, 0, ed->screenHeight() - 1);
            const auto next = rectAt(cx, cy);
            if (!(next == shown)) {
                // Inverting the old rectangle restores its pixels before or together with marking
                // the new one. Skipping equal rectangles avoids flicker when the pointer moves
                // within a pixel.
                ed->invertRect(shown);
                ed->invertRect(next);
                shown = next;
            }
            double wxp = 0, wyp = 0;
            CursorWorldPoint(wxp, wyp);
            char buf[96];
            std::snprintf(buf, sizeof buf, "%f,%f,0", wxp, wyp);
            ed->setStatusText(buf);
        }
        if (ev.kind != cad::Editor::TrackEvent::Move) done = true;
    }
    // Removes the last inversion, which is still on the screen however the loop ended.
    ed->invertRect(shown);
    g_shown = false;
    int col = shown.right, row = shown.bottom;
    // For a rectangle of columns 100 to 300 and rows 50 to 200, corner 0 gives pixel (100, 50) and
    // corner 1 gives (100, 200). Any value other than 0, 1 and 2 means the lower right, (300,
    // 200).
    switch (corner) {
        case 0: col = shown.left, row = shown.top; break;
        case 1: col = shown.left, row = shown.bottom; break;
        case 2: col = shown.right, row = shown.top; break;
        default: break;
    }
    const cad::Point3d p = ed->pixelToWorld(col, row);
    x = p.x;
    y = p.y;
    ed->setStatusText("");
}

void PickInsertionPoint(double& x, double& y) {
    x = y = 0;
    auto* ed = cad::Editor::current();
    if (!ed) return;
    ed->initGet(0);
    cad::Point3d p;
    if (ed->getPoint("选择图框插入点：\n", nullptr, p) == cad::RTNORM) {
        x = p.x;
        y = p.y;
    }
}

void PickTextValue(std::optional<std::string>& value) {
    value.reset();
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    ed->setStatusText(LoadResString(kMsgPickText));
    cad::SelectionSet picked;
    if (ed->ssget("", nullptr, nullptr, nullptr, picked) == cad::RTNORM) {
        for (cad::ObjectId id : picked) {
            auto* obj = ed->database()->object(id);
            if (!obj) continue;
            std::string text;
            if (cad::sameName(obj->className(), "AcDbText")) text = static_cast<cad::Text*>(obj)->text;
            else if (cad::sameName(obj->className(), "AcDbMText")) text = static_cast<cad::MText*>(obj)->contents;
            else continue;
            // The optional tells no text from an empty one: picking "A" and "B" gives "A,B", while
            // a single empty text gives a value that is present but empty.
            value = value ? *value + "," + text : text;
        }
    }
    ed->setStatusText("");
}

int PickFrame() {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return -1;
    ed->setStatusText(LoadResString(kMsgPickFrame));
    cad::SelectionSet picked;
    const int rc = ed->ssget("", nullptr, nullptr, nullptr, picked);
    int result = -1;
    if (rc == cad::RTCAN) result = -2;
    else if (rc == cad::RTNORM)
        for (cad::ObjectId id : picked)
            if ((result = FindFrameByBlockRef(id)) >= 0) break;
    ed->setStatusText("");
    return result;
}

bool ReadCurrentUserName(std::string& name) {
    std::string first;
    // On failure the caller's name is left untouched.
    if (ReadUserFirstName(ReadUID(), first) != 1 || first.empty()) return true;
    name = first;
    return false;
}

std::string ModuleLogPath() {
    std::string folder;
    if (GetModuleFolder(folder, 256) == 0) return {};
    if (folder.back() != '/') folder += '/';
    return folder + "zunrosys.log";
}

bool WriteModuleLog(const std::string& user, const std::string& operation, const std::string& state) {
    const std::string path = ModuleLogPath();
    if (path.empty()) return true;
    const std::string time = serverOrLocalTime();
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return true;
    out << user << '\t' << time << '\t' << operation << '\t' << state << '\n';
    // Buffered data may fail only when it is written out, so the stream is flushed before its
    // state becomes the result.
    out.flush();
    return !out;
}

}  // namespace sigil
