/*
 * Builds menus, popup menus, splitter panes and a main window on Qt widgets, with commands known
 * by integer ids kept in each QAction's data. In a frame a chosen action goes to OnCmdMsg, which
 * tries the active view, then the frame's own handlers, then the built-in exit. Enabled and
 * checked states flow the other way: updateAction asks the update handlers when a menu opens, when
 * the idle timer ticks or before a simulated command. Menu and toolbar share one QAction per id,
 * so a state set through one shows in both.
 */
#include "ui/frame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "qt_util.h"
#include "ui/app.h"
#include "ui/message_box.h"
#include "ui/test_driver.h"

namespace ui {
using detail::q;
using detail::s;

MenuItem Command(int id, std::string text, std::string status) {
    MenuItem m;
    m.id = id;
    m.text = std::move(text);
    m.status = std::move(status);
    return m;
}

MenuItem Separator() {
    MenuItem m;
    m.separator = true;
    return m;
}

// The popup flag, not the item list, is what build tests, so a popup with no items still becomes a
// submenu.
MenuItem Popup(std::string text, std::vector<MenuItem> items) {
    MenuItem m;
    m.text = std::move(text);
    m.items = std::move(items);
    m.popup = true;
    return m;
}

// True means a handler was found and run, even if it set nothing on ui; callers check enableSet
// and checkSet for that.
bool CmdUITarget::OnUpdateCmdUI(CmdUI& ui) {
    auto it = m_updates.find(ui.id());
    if (it == m_updates.end()) return false;
    // The handler is copied out of the map, so it may change the map's entries while it runs.
    auto handler = it->second;
    handler(ui);
    return true;
}

namespace {

// Property that remembers graying by EnableMenuItem apart from the enabled state, which update
// passes overwrite. While it is set, an update handler cannot enable the action.
constexpr const char* kGrayed = "zunro_grayed";

// An action with no data, such as a separator or a popup's own entry, also gives 0.
int idOf(const QAction* a) { return a ? a->data().toInt() : 0; }

// A menu text "名称(&N)\tCtrl+N": the part after the tab is the accelerator.
void applyText(QAction* a, const std::string& text) {
    QString t = q(text);
    a->setText(t);
    // For "Save(&S)\tCtrl+S" the tab is at 8: the shortcut becomes Ctrl+S and the icon text
    // "Save(S)", while the action's text keeps the whole string. Without a tab, an earlier
    // shortcut and icon text stay as they were.
    int tab = int(t.indexOf('\t'));
    if (tab >= 0) {
        a->setShortcut(QKeySequence(t.mid(tab + 1)));
        a->setIconText(t.left(tab).remove('&'));
    }
}

// A status text "prompt\ntip": the prompt for the status bar, the tip for
// tool tips.
void applyStatus(QAction* a, const std::string& status) {
    QString st = q(status);
    // Without a newline the whole text is the prompt and the tool tip is left alone.
    int nl = int(st.indexOf('\n'));
    a->setStatusTip(nl >= 0 ? st.left(nl) : st);
    if (nl >= 0) a->setToolTip(st.mid(nl + 1));
}

// Depth first, each popup's own action ahead of its contents. An action placed in two menus is
// listed twice.
void collect(const QList<QAction*>& list, std::vector<QAction*>& out) {
    for (QAction* a : list) {
        out.push_back(a);
        if (a->menu()) collect(a->menu()->actions(), out);
    }
}

// The text keeps its ampersand and any accelerator part after the tab.
QString plainText(const QAction* a) {
    QString t = a->menu() ? a->menu()->title() : a->text();
    return t;
}

}  // namespace

// ---------------------------------------------------------------- Menu

std::vector<QAction*> Menu::actions() const {
    // The list is a copy, so callers may remove actions from the menu while walking it. A Menu
    // with neither pointer set gives an empty list.
    QList<QAction*> list;
    if (m_menu) list = m_menu->actions();
    else if (m_bar) list = m_bar->actions();
    return {list.begin(), list.end()};
}

int Menu::GetMenuItemCount() const { return int(actions().size()); }

// Gives -1 for a bad position or a popup, 0 for a separator and the command id otherwise.
int Menu::GetMenuItemID(int pos) const {
    auto list = actions();
    if (pos < 0 || pos >= int(list.size())) return -1;
    QAction* a = list[std::size_t(pos)];
    if (a->menu()) return -1;
    if (a->isSeparator()) return 0;
    return idOf(a);
}

// Searches nested popups too and returns the first match. Popups and separators never match, so
// they can be reached by position only.
QAction* Menu::findAction(int id) const {
    std::vector<QAction*> all;
    auto top = actions();
    collect(QList<QAction*>(top.begin(), top.end()), all);
    for (QAction* a : all)
        if (!a->menu() && !a->isSeparator() && idOf(a) == id) return a;
    return nullptr;
}

// A position counts entries of this menu alone, while an id is looked up through all its popups.
// Nothing found gives an empty string.
std::string Menu::GetMenuString(int idOrPos, unsigned flags) const {
    QAction* a = nullptr;
    if (flags & MF_BYPOSITION) {
        auto list = actions();
        if (idOrPos >= 0 && idOrPos < int(list.size())) a = list[std::size_t(idOrPos)];
    } else {
        a = findAction(idOrPos);
    }
    return a ? s(plainText(a)) : std::string();
}

Menu Menu::GetSubMenu(int pos) const {
    auto list = actions();
    if (pos < 0 || pos >= int(list.size()) || !list[std::size_t(pos)]->menu()) return {};
    return Menu(list[std::size_t(pos)]->menu());
}

// Takes actions out of menus without deleting them. A frame's action map therefore still knows a
// deleted command, which is why UserCommand also checks that it is on the menu or toolbar.
bool Menu::DeleteMenu(int idOrPos, unsigned flags) {
    QAction* a = nullptr;
    QWidget* owner = m_menu ? static_cast<QWidget*>(m_menu) : static_cast<QWidget*>(m_bar);
    if (!owner) return false;
    if (flags & MF_BYPOSITION) {
        auto list = actions();
        if (idOrPos < 0 || idOrPos >= int(list.size())) return false;
        a = list[std::size_t(idOrPos)];
        owner->removeAction(a);
        return true;
    }
    // By command: wherever it sits in this menu or its popups.
    std::vector<QAction*> all;
    auto top = actions();
    collect(QList<QAction*>(top.begin(), top.end()), all);
    bool found = false;
    for (QAction* cand : all) {
        if (cand->menu() || cand->isSeparator() || idOf(cand) != idOrPos) continue;
        found = true;
        owner->removeAction(cand);
        // The same action may sit in several popups, so it is removed from each of them;
        // removeAction does nothing where it is absent.
        for (QAction* p : all)
            if (p->menu()) p->menu()->removeAction(cand);
    }
    return found;
}

bool Menu::EnableMenuItem(int id, unsigned flags) {
    QAction* a = findAction(id);
    if (!a) return false;
    bool off = flags & (MF_GRAYED | MF_DISABLED);
    // Both are set: the property makes the graying last through later updates, setEnabled makes it
    // show at once. Flags without a gray or disabled bit lift it again.
    a->setProperty(kGrayed, off);
    a->setEnabled(!off);
    return true;
}

bool Menu::CheckMenuItem(int id, unsigned flags) {
    QAction* a = findAction(id);
    if (!a) return false;
    // An action can show a check only once it is checkable, so this comes first.
    a->setCheckable(true);
    a->setChecked(flags & MF_CHECKED);
    return true;
}

bool Menu::IsEnabled(int id) const {
    QAction* a = findAction(id);
    return a && a->isEnabled();
}

bool Menu::IsChecked(int id) const {
    QAction* a = findAction(id);
    return a && a->isChecked();
}

bool Menu::Contains(int id) const { return findAction(id) != nullptr; }

// Returns the chosen id, or 0 when nothing was chosen or no menu was opened. The choice is sent to
// target only after the menu has closed.
int Menu::TrackPopupMenu(Point screen, CmdTarget* target) const {
    if (!m_menu) return 0;
    int chosen = 0;
    if (ReportUnattended("menu")) return 0;
    if (TestDriver* driver = TestDriver::Active()) {
        std::vector<std::string> items;
        std::vector<int> enabled;
        for (QAction* a : m_menu->actions()) {
            if (a->isSeparator()) continue;
            items.push_back(s(plainText(a)));
            // The driver gets the texts of all entries but separators, yet only the ids of enabled
            // commands at this level; popups are listed by text and not opened.
            if (a->isEnabled() && !a->menu()) enabled.push_back(idOf(a));
        }
        chosen = driver->RunMenu(items, enabled);
    } else {
        QAction* a = m_menu->exec(QPoint(screen.x, screen.y));
        chosen = a ? idOf(a) : 0;
    }
    // Actions built by MenuHolder have no triggered connection, so for them this call is what
    // delivers the command.
    if (chosen && target) target->OnCmdMsg(chosen);
    return chosen;
}

namespace {
// make decides where an action comes from: MenuHolder creates a new one for each item, while
// FrameWnd hands back the one it keeps for that id.
void build(QMenu* menu, const std::vector<MenuItem>& items, const std::function<QAction*(const MenuItem&)>& make) {
    for (const auto& it : items) {
        if (it.separator) {
            menu->addSeparator();
        } else if (it.popup) {
            QMenu* sub = menu->addMenu(q(it.text));
            build(sub, it.items, make);
        } else {
            menu->addAction(make(it));
        }
    }
}
}  // namespace

MenuHolder::MenuHolder(const MenuResource& res) {
    // Qt needs its application object before any widget, so this must precede the first QMenu.
    EnsureApplication();
    for (const auto& top : res) {
        auto menu = std::make_unique<QMenu>(q(top.text));
        build(menu.get(), top.items, [&](const MenuItem& it) {
            // The popup is the action's parent, so both go away together when the holder is
            // destroyed.
            auto* a = new QAction(menu.get());
            a->setData(it.id);
            applyText(a, it.text);
            applyStatus(a, it.status);
            return a;
        });
        m_popups.push_back(std::move(menu));
    }
}

MenuHolder::~MenuHolder() = default;

// The holder keeps ownership of the QMenu, so the returned Menu must not be used after the holder
// is gone.
Menu MenuHolder::GetSubMenu(int pos) const {
    if (pos < 0 || pos >= int(m_popups.size())) return {};
    return Menu(m_popups[std::size_t(pos)].get());
}

int MenuHolder::TrackPopup(int pos, Point screen, CmdTarget* target, CmdUITarget* updater) {
    Menu m = GetSubMenu(pos);
    if (!m.IsValid()) return 0;
    // Only the popup's direct commands are refreshed, not those in its submenus. Unlike
    // FrameWnd::updateAction, an item without an enable answer keeps its present state instead of
    // being judged by its command handlers.
    if (updater) {
        for (QAction* a : m.qmenu()->actions()) {
            if (a->isSeparator() || a->menu()) continue;
            CmdUI ui(idOf(a));
            if (updater->OnUpdateCmdUI(ui) && ui.enableSet()) a->setEnabled(ui.enabled() && !a->property(kGrayed).toBool());
            if (ui.checkSet()) {
                a->setCheckable(true);
                a->setChecked(ui.check() != 0);
            }
        }
    }
    return m.TrackPopupMenu(screen, target);
}

// ---------------------------------------------------------------- SplitterWnd

namespace {
// Pane sizes given before the window is on the screen are applied when the
// splitter first shows, once its length is known.
class PaneSplitter : public QSplitter {
public:
    PaneSplitter(Qt::Orientation o, QWidget* parent, std::function<void()> onShow)
        : QSplitter(o, parent), m_onShow(std::move(onShow)) {}

protected:
    void showEvent(QShowEvent* e) override {
        QSplitter::showEvent(e);
        if (m_onShow) {
            // Moved out and cleared before the call, so the callback runs for the first show only,
            // even if it causes another show event.
            auto f = std::move(m_onShow);
            m_onShow = nullptr;
            f();
        }
    }

private:
    std::function<void()> m_onShow;
};
}  // namespace

// Fills every cell with an empty widget for SetPane to replace later. A 1x3 split is one
// horizontal splitter and 3x1 one vertical; 2x3 is a vertical splitter holding two horizontal ones
// of three panes each. The callback holds this object, so it must still exist when the splitter
// first shows.
bool SplitterWnd::CreateStatic(QWidget* parent, int rows, int cols) {
    if (rows < 1 || cols < 1) return false;
    EnsureApplication();
    m_rows = rows;
    m_cols = cols;
    m_inner.clear();
    m_outer = new PaneSplitter(rows > 1 ? Qt::Vertical : Qt::Horizontal, parent, [this] { RecalcLayout(); });
    m_outer->setChildrenCollapsible(false);
    if (rows > 1 && cols > 1) {
        for (int r = 0; r < rows; ++r) {
            auto* inner = new QSplitter(Qt::Horizontal);
            for (int c = 0; c < cols; ++c) inner->addWidget(new QWidget);
            m_outer->addWidget(inner);
            m_inner.push_back(inner);
        }
    } else {
        for (int i = 0; i < rows * cols; ++i) m_outer->addWidget(new QWidget);
    }
    Attach(m_outer, 0, nullptr, false);
    return true;
}

// Builds the nested splitter without a parent and then puts it into the given pane of the parent
// splitter, which takes it over.
bool SplitterWnd::CreateStatic(SplitterWnd& parent, int row, int col, int rows, int cols) {
    if (!CreateStatic(static_cast<QWidget*>(nullptr), rows, cols)) return false;
    return parent.SetPane(row, col, m_outer);
}

namespace {
// Maps a cell to its splitter and index there. In a 2x3 grid cell (1, 2) is index 2 of the second
// inner splitter; in 3x1 cell (2, 0) is index 2 of the outer one. A cell out of range gives a null
// splitter, which callers test.
std::pair<QSplitter*, int> paneSlot(QSplitter* outer, const std::vector<QSplitter*>& inner, int rows, int cols, int r,
                                    int c) {
    if (!outer || r < 0 || c < 0 || r >= rows || c >= cols) return {nullptr, -1};
    if (!inner.empty()) return {inner[std::size_t(r)], c};
    return {outer, rows > 1 ? r : c};
}
}  // namespace

bool SplitterWnd::SetPane(int row, int col, QWidget* pane) {
    auto [sp, index] = paneSlot(m_outer, m_inner, m_rows, m_cols, row, col);
    if (!sp || !pane) return false;
    QWidget* old = sp->replaceWidget(index, pane);
    // The replaced widget is destroyed once control returns to the event loop, so pointers to the
    // former pane must be dropped.
    if (old && old != pane) old->deleteLater();
    return true;
}

QWidget* SplitterWnd::GetPane(int row, int col) const {
    auto [sp, index] = paneSlot(m_outer, m_inner, m_rows, m_cols, row, col);
    return sp ? sp->widget(index) : nullptr;
}

void SplitterWnd::SetColumnInfo(int col, int ideal) {
    // The first part of the key is 0 for a column and 1 for a row, and RecalcLayout looks sizes up
    // the same way.
    m_ideal[{0, col}] = ideal;
    RecalcLayout();
}

void SplitterWnd::SetRowInfo(int row, int ideal) {
    m_ideal[{1, row}] = ideal;
    RecalcLayout();
}

// Applies the ideal sizes and shares what is left among panes without one. With 600 pixels beyond
// the handles, three columns and only the first set to 150, the others get (600 - 150) / 2 = 225
// each. It runs after each size change and at the first show, as sizes before that are not final.
void SplitterWnd::RecalcLayout() {
    if (!m_outer) return;
    auto apply = [this](QSplitter* sp, int kind, int n) {
        QList<int> sizes;
        int total = (sp->orientation() == Qt::Horizontal ? sp->width() : sp->height()) - sp->handleWidth() * (n - 1);
        int used = 0, unset = 0;
        for (int i = 0; i < n; ++i) {
            auto it = m_ideal.find({kind, i});
            if (it != m_ideal.end()) used += it->second;
            else ++unset;
        }
        // At least 1, so ideal sizes that use up the whole length do not produce a zero or
        // negative pane.
        int rest = unset ? std::max(1, (total - used) / unset) : 0;
        int given = 0;
        for (int i = 0; i < n; ++i) {
            auto it = m_ideal.find({kind, i});
            sizes << (it != m_ideal.end() ? it->second : rest);
            given += sizes.back();
        }
        // Qt scales sizes that do not add up; the last pane takes what is left.
        if (total > 0 && given != total) sizes.back() = std::max(1, sizes.back() + total - given);
        sp->setSizes(sizes);
    };
    if (!m_inner.empty()) {
        apply(m_outer, 1, m_rows);
        // Every row gets the same column sizes, which lines the columns up across the grid.
        for (QSplitter* sp : m_inner) apply(sp, 0, m_cols);
    } else {
        apply(m_outer, m_rows > 1 ? 1 : 0, m_rows > 1 ? m_rows : m_cols);
    }
}

// Measured in the first row. Each row of a grid has its own splitter, so after the user drags a
// handle another row may differ.
int SplitterWnd::GetColumnWidth(int col) const {
    QWidget* w = GetPane(0, col);
    return w ? w->width() : 0;
}

int SplitterWnd::GetRowHeight(int row) const {
    QWidget* w = GetPane(row, 0);
    return w ? w->height() : 0;
}

// ---------------------------------------------------------------- FrameWnd

namespace {
// Reports a close before Qt handles it. The callback is not given the event, so it can react to
// the close but not refuse it.
class FrameWindow : public QMainWindow {
public:
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* e) override {
        if (onClose) onClose();
        QMainWindow::closeEvent(e);
    }
};
}  // namespace

struct FrameWnd::Impl {
    FrameWindow* win = nullptr;
    // One action per command id, created on first use by LoadMenu or CreateToolBar and owned by
    // the window.
    std::map<int, QAction*> actions;
    QToolBar* toolbar = nullptr;
    QLabel* message = nullptr;
    // Kept apart from the label so that it can be set before the status bar exists and put back
    // after a menu prompt.
    QString idle;
    QTimer* idleTimer = nullptr;
};

FrameWnd::FrameWnd() : d(std::make_unique<Impl>()) {
    EnsureApplication();
    d->win = new FrameWindow;
    d->win->onClose = [this] { OnClose(); };
    Attach(d->win, 0, nullptr, true);
    // Toolbar buttons follow their update handlers while the program idles.
    d->idleTimer = new QTimer(d->win);
    d->idleTimer->setInterval(300);
    QObject::connect(d->idleTimer, &QTimer::timeout, d->win, [this] { IdleTick(); });
    d->idleTimer->start();
}

FrameWnd::~FrameWnd() {
    // The callback captures this frame, so it is cleared before the frame goes, in case the window
    // still receives a close event.
    if (d->win) d->win->onClose = nullptr;
}

QMainWindow* FrameWnd::mainWindow() const { return d->win; }

// Covers the toolbar alone, since it is visible all the time; menus are refreshed as they open.
void FrameWnd::IdleTick() {
    if (d->toolbar)
        for (QAction* a : d->toolbar->actions())
            if (!a->isSeparator()) updateAction(a);
}

void FrameWnd::SetTitle(std::string_view title) { SetWindowText(title); }

void FrameWnd::LoadMenu(const MenuResource& res) {
    QMenuBar* bar = d->win->menuBar();
    // The actions belong to the window, not the bar, so clearing it leaves them in the map to be
    // used again.
    bar->clear();
    for (const auto& top : res) {
        QMenu* menu = bar->addMenu(q(top.text));
        build(menu, top.items, [this](const MenuItem& it) {
            // A reference into the map: an unknown id inserts a null entry, which the next lines
            // fill. A known id keeps its action and connections, so reloading a menu does not make
            // a command fire twice; only its text and status are replaced.
            QAction*& a = d->actions[it.id];
            if (!a) {
                a = new QAction(d->win);
                a->setData(it.id);
                int id = it.id;
                QObject::connect(a, &QAction::triggered, d->win, [this, id] { OnCmdMsg(id); });
                // Capturing a copies the pointer, not the reference to the map entry, so the
                // connection does not depend on the map.
                QObject::connect(a, &QAction::hovered, d->win, [this, a] {
                    if (!a->statusTip().isEmpty()) SetMessageText(s(a->statusTip()));
                });
            }
            applyText(a, it.text);
            applyStatus(a, it.status);
            return a;
        });
    }
    std::vector<QAction*> all;
    collect(bar->actions(), all);
    for (QAction* a : all)
        if (QMenu* m = a->menu()) {
            // Every popup at any depth refreshes its own entries just before it appears, and
            // hiding it brings back the idle message in place of the last prompt.
            QObject::connect(m, &QMenu::aboutToShow, m, [this, m] { UpdateMenuUI(m); });
            QObject::connect(m, &QMenu::aboutToHide, m, [this] { SetMessageText(s(d->idle)); });
        }
}

Menu FrameWnd::GetMenu() const { return Menu(d->win->menuBar()); }

void FrameWnd::DrawMenuBar() { d->win->menuBar()->update(); }

void FrameWnd::CreateToolBar(const std::vector<int>& ids, const std::map<int, QIcon>& icons) {
    if (!d->toolbar) {
        d->toolbar = d->win->addToolBar(QString());
        d->toolbar->setObjectName("toolbar");
        d->toolbar->setMovable(true);
    }
    // A second call replaces the buttons on the same toolbar. The actions are the window's and
    // outlive this.
    d->toolbar->clear();
    for (int id : ids) {
        if (id == ID_SEPARATOR) {
            d->toolbar->addSeparator();
            continue;
        }
        QAction*& a = d->actions[id];
        if (!a) {
            a = new QAction(d->win);
            a->setData(id);
            QObject::connect(a, &QAction::triggered, d->win, [this, id] { OnCmdMsg(id); });
        }
        if (auto it = icons.find(id); it != icons.end()) a->setIcon(it->second);
        // An id not yet in a loaded menu shows its number; a later LoadMenu containing it sets the
        // real text on the same action.
        if (a->text().isEmpty()) a->setText(QString::number(id));
        d->toolbar->addAction(a);
    }
}

bool FrameWnd::IsToolButtonEnabled(int id) const {
    if (!d->toolbar) return false;
    for (QAction* a : d->toolbar->actions())
        if (idOf(a) == id && !a->isSeparator()) return a->isEnabled();
    return false;
}

void FrameWnd::CreateStatusBar(const std::vector<int>& indicators) {
    QStatusBar* bar = d->win->statusBar();
    d->message = new QLabel(d->idle, bar);
    // The stretch of 1 gives the message all the spare width, while the permanent panes below stay
    // at the right. An id that is neither a separator nor one of the three known indicators gets
    // an empty pane.
    bar->addWidget(d->message, 1);
    for (int id : indicators) {
        const char* text = id == ID_INDICATOR_CAPS ? "CAP" : id == ID_INDICATOR_NUM ? "NUM" : id == ID_INDICATOR_SCRL ? "SCRL" : "";
        if (id == ID_SEPARATOR) continue;
        auto* pane = new QLabel(QString::fromLatin1(text), bar);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(pane);
    }
}

// Works before CreateStatusBar too, which takes its first text from the stored message.
void FrameWnd::SetIdleMessage(std::string_view text) {
    d->idle = q(text);
    if (d->message) d->message->setText(d->idle);
}

// Without a status bar the text is dropped, and GetMessageText then returns an empty string.
void FrameWnd::SetMessageText(std::string_view text) {
    if (d->message) d->message->setText(q(text));
}

std::string FrameWnd::GetMessageText() const { return d->message ? s(d->message->text()) : std::string(); }

void FrameWnd::ShowCommandPrompt(int id) {
    auto it = d->actions.find(id);
    if (it != d->actions.end()) SetMessageText(s(it->second->statusTip()));
}

void FrameWnd::SetStatusText(int id, std::string_view status) {
    auto it = d->actions.find(id);
    if (it != d->actions.end()) applyStatus(it->second, std::string(status));
}

// The window takes ownership of the client and deletes the one it replaces.
void FrameWnd::SetClient(QWidget* client) { d->win->setCentralWidget(client); }

// The exit command closes the window only when neither the view nor the frame handled it, so a
// handler for ID_APP_EXIT replaces the default.
bool FrameWnd::OnCmdMsg(int id) {
    if (m_activeView && m_activeView->OnCmdMsg(id)) return true;
    if (CmdTarget::OnCmdMsg(id)) return true;
    if (id == ID_APP_EXIT) {
        Close();
        return true;
    }
    return false;
}

void FrameWnd::updateAction(QAction* a) {
    int id = idOf(a);
    if (a->menu() || a->isSeparator() || id == 0) return;
    CmdUI ui(id);
    // The frame's update handler is asked only if the active view has none for this id.
    bool handled = (m_activeView && m_activeView->OnUpdateCmdUI(ui)) || OnUpdateCmdUI(ui);
    bool enabled;
    // A handler that sets just the check or the text does not decide about enabling, so the
    // command is then judged by whether something handles it.
    if (handled && ui.enableSet()) {
        enabled = ui.enabled();
    } else {
        // Without a say from an update handler a command is usable only when
        // something handles it.
        enabled = id == ID_APP_EXIT || (m_activeView && m_activeView->HasCommand(id)) || HasCommand(id);
    }
    // Comes last so that graying by EnableMenuItem wins over both answers above.
    if (a->property(kGrayed).toBool()) enabled = false;
    a->setEnabled(enabled);
    if (ui.checkSet()) {
        a->setCheckable(true);
        a->setChecked(ui.check() != 0);
    }
    if (ui.textSet()) applyText(a, ui.text());
}

void FrameWnd::UpdateMenuUI(QMenu* menu) {
    for (QAction* a : menu->actions()) updateAction(a);
}

// Refreshes menus at all depths and the toolbar at once. An action in both is updated twice, so
// update handlers must bear repeated calls.
void FrameWnd::UpdateCommandUI() {
    std::vector<QAction*> all;
    collect(d->win->menuBar()->actions(), all);
    if (d->toolbar)
        for (QAction* a : d->toolbar->actions()) all.push_back(a);
    for (QAction* a : all) updateAction(a);
}

// Reports the state left by the last update without asking the handlers; call UpdateCommandUI
// first for a current answer.
bool FrameWnd::IsCommandEnabled(int id) const {
    auto it = d->actions.find(id);
    return it != d->actions.end() && it->second->isEnabled();
}

bool FrameWnd::IsCommandChecked(int id) const {
    auto it = d->actions.find(id);
    return it != d->actions.end() && it->second->isChecked();
}

// Acts as if the user had picked the command: it must be on the menu or toolbar and enabled. True
// means it was sent, not that a handler took it.
bool FrameWnd::UserCommand(int id) {
    auto it = d->actions.find(id);
    if (it == d->actions.end()) return false;
    // A command deleted from every menu and bar cannot be chosen.
    if (!GetMenu().Contains(id) && !(d->toolbar && d->toolbar->actions().contains(it->second))) return false;
    // Refreshed first, because the stored state may date from the last time the menu was open.
    updateAction(it->second);
    if (!it->second->isEnabled()) return false;
    OnCmdMsg(id);
    return true;
}

void FrameWnd::Show(int cmd) { ShowWindow(cmd); }

// Goes through Qt's close event, so OnClose runs here just as when the user closes the window.
void FrameWnd::Close() {
    if (d->win) d->win->close();
}

bool FrameWnd::IsIconic() const { return d->win && d->win->isMinimized(); }
bool FrameWnd::IsZoomed() const { return d->win && d->win->isMaximized(); }

}  // namespace ui
