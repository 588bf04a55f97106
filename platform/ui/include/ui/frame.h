#pragma once
// Frame windows: menus built from a menu description, update handlers that
// enable, disable and check commands, context menus, splitter panes, toolbar
// and status bar.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/wnd.h"

class QAction;
class QMenu;
class QMenuBar;
class QMainWindow;
class QSplitter;
class QToolBar;
class QStatusBar;
class QLabel;

namespace ui {

// One entry of a menu description: a command, a separator or a popup.
// A text "名称(&N)\tCtrl+N" gives the mnemonic and the accelerator; a status
// text "prompt\ntip" gives the status-bar prompt and the tool tip.
struct MenuItem {
    int id = 0;
    std::string text;
    std::string status;
    std::vector<MenuItem> items;  // a popup when not empty
    bool separator = false;
    bool popup = false;
};
MenuItem Command(int id, std::string text, std::string status = {});
MenuItem Separator();
MenuItem Popup(std::string text, std::vector<MenuItem> items);
using MenuResource = std::vector<MenuItem>;

inline constexpr unsigned MF_BYCOMMAND = 0x0;
inline constexpr unsigned MF_BYPOSITION = 0x400;
inline constexpr unsigned MF_ENABLED = 0x0;
inline constexpr unsigned MF_GRAYED = 0x1;
inline constexpr unsigned MF_DISABLED = 0x2;
inline constexpr unsigned MF_CHECKED = 0x8;
inline constexpr unsigned MF_UNCHECKED = 0x0;

// What an update handler sets for one command.
class CmdUI {
public:
    explicit CmdUI(int id) : m_id(id) {}
    int id() const { return m_id; }
    void Enable(bool on = true) { m_enabled = on; m_enableSet = true; }
    void SetCheck(int check = 1) { m_check = check; m_checkSet = true; }
    void SetText(std::string_view text) { m_text = text; m_textSet = true; }
    bool enabled() const { return m_enabled; }
    bool enableSet() const { return m_enableSet; }
    int check() const { return m_check; }
    bool checkSet() const { return m_checkSet; }
    const std::string& text() const { return m_text; }
    bool textSet() const { return m_textSet; }

private:
    int m_id;
    bool m_enabled = true, m_enableSet = false;
    int m_check = 0;
    bool m_checkSet = false;
    std::string m_text;
    bool m_textSet = false;
};

// A command target that also has update handlers; views and frames are these.
class CmdUITarget : public CmdTarget {
public:
    using UpdateHandler = std::function<void(CmdUI&)>;
    void OnUpdateCommandUI(int id, UpdateHandler handler) { m_updates[id] = std::move(handler); }
    // Runs the update handler for the command; false when there is none.
    bool OnUpdateCmdUI(CmdUI& ui);

private:
    std::map<int, UpdateHandler> m_updates;
};

// A menu (menu bar or popup) with the menu calls code makes on it.
class Menu {
public:
    Menu() = default;
    explicit Menu(QMenu* m) : m_menu(m) {}
    explicit Menu(QMenuBar* bar) : m_bar(bar) {}
    bool IsValid() const { return m_menu || m_bar; }
    int GetMenuItemCount() const;
    int GetMenuItemID(int pos) const;  // -1 for a popup, 0 for a separator
    std::string GetMenuString(int idOrPos, unsigned flags) const;
    Menu GetSubMenu(int pos) const;
    bool DeleteMenu(int idOrPos, unsigned flags);
    bool RemoveMenu(int idOrPos, unsigned flags) { return DeleteMenu(idOrPos, flags); }
    // MF_GRAYED sticks: no update handler enables the command again.
    bool EnableMenuItem(int id, unsigned flags);
    bool CheckMenuItem(int id, unsigned flags);
    bool IsEnabled(int id) const;
    bool IsChecked(int id) const;
    bool Contains(int id) const;
    // Shows the popup at a screen point; the chosen command goes to target.
    // Returns the chosen id (0 when dismissed).
    int TrackPopupMenu(Point screen, CmdTarget* target) const;
    QMenu* qmenu() const { return m_menu; }
    QAction* findAction(int id) const;
    std::vector<QAction*> actions() const;

private:
    QMenu* m_menu = nullptr;
    QMenuBar* m_bar = nullptr;
};

// A context menu built from a description: GetSubMenu(0) is what gets shown.
class MenuHolder {
public:
    explicit MenuHolder(const MenuResource& res);
    ~MenuHolder();
    Menu GetSubMenu(int pos) const;
    int TrackPopup(int pos, Point screen, CmdTarget* target, CmdUITarget* updater = nullptr);

private:
    std::vector<std::unique_ptr<QMenu>> m_popups;
};

// A static splitter of rows by columns; a pane holds a widget or another
// splitter.
class SplitterWnd : public Wnd {
public:
    bool CreateStatic(QWidget* parent, int rows, int cols);
    // Nested inside pane (row, col) of another splitter.
    bool CreateStatic(SplitterWnd& parent, int row, int col, int rows, int cols);
    bool SetPane(int row, int col, QWidget* pane);
    QWidget* GetPane(int row, int col) const;
    void SetColumnInfo(int col, int ideal);
    void SetRowInfo(int row, int ideal);
    int GetColumnWidth(int col) const;
    int GetRowHeight(int row) const;
    void RecalcLayout();

private:
    QSplitter* m_outer = nullptr;
    std::vector<QSplitter*> m_inner;  // one per row when cols > 1 and rows > 1
    int m_rows = 0, m_cols = 0;
    std::map<std::pair<int, int>, int> m_ideal;
};

class FrameWnd : public Wnd, public CmdUITarget {
public:
    FrameWnd();
    ~FrameWnd() override;

    QMainWindow* mainWindow() const;
    void SetTitle(std::string_view title);

    // The menu bar from a description; commands route to the frame.
    void LoadMenu(const MenuResource& res);
    Menu GetMenu() const;
    void DrawMenuBar();

    // Toolbar of command ids, ID_SEPARATOR between groups. Buttons share the
    // menu's command; their images come from icons.
    void CreateToolBar(const std::vector<int>& ids, const std::map<int, QIcon>& icons = {});
    bool IsToolButtonEnabled(int id) const;
    // Status bar: the message pane and indicator panes.
    void CreateStatusBar(const std::vector<int>& indicators);
    void SetIdleMessage(std::string_view text);
    void SetMessageText(std::string_view text);
    std::string GetMessageText() const;
    // Shows the status prompt of a command, as hovering its menu item does.
    void ShowCommandPrompt(int id);
    void SetStatusText(int id, std::string_view status);

    // Central widget, e.g. a splitter.
    void SetClient(QWidget* client);

    // Routing: the active view handles commands and updates first.
    void SetActiveView(CmdUITarget* view) { m_activeView = view; }
    CmdUITarget* GetActiveView() const { return m_activeView; }
    bool OnCmdMsg(int id) override;
    // Runs the update handlers of every command in the menus and toolbar;
    // commands without any handler are disabled.
    void UpdateCommandUI();
    void UpdateMenuUI(QMenu* menu);
    // What the update timer runs every 300 ms while the program idles: the
    // toolbar buttons follow their update handlers. Tests run it directly.
    void IdleTick();
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;
    // A command chosen from the menu, as the user does; false when disabled.
    bool UserCommand(int id);

    void Show(int cmd = SW_SHOW);
    void Close();
    bool IsIconic() const;
    bool IsZoomed() const;

protected:
    virtual void OnClose() {}
    virtual void OnDestroy() {}

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    CmdUITarget* m_activeView = nullptr;
    void updateAction(QAction* a);
    friend struct FrameEvents;
};

}  // namespace ui
