#pragma once
// The window object every control, dialog and frame is built on: a C++ object
// that outlives or precedes its Qt widget, addressed by its control id, with
// the window calls that dialog code makes on its controls.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <QPointer>
#include <QWidget>

#include "ui/types.h"

namespace ui {

class Wnd;

// Command and notification maps: what ON_COMMAND, ON_BN_CLICKED and
// ON_NOTIFY entries did, with std::function.
class CmdTarget {
public:
    using CommandHandler = std::function<void()>;
    using NotifyHandler = std::function<void(NotifyInfo&)>;

    virtual ~CmdTarget() = default;

    void OnCommand(int id, CommandHandler handler) { m_commands[id] = std::move(handler); }
    void OnNotify(int id, int code, NotifyHandler handler) { m_notifies[{id, code}] = std::move(handler); }
    bool HasCommand(int id) const { return m_commands.count(id) != 0; }

    // Runs the command handler of id; false when there is none.
    virtual bool OnCmdMsg(int id);
    // Told before (done false) and after (done true) every command handler
    // (menus, toolbars, shortcuts, context menus, buttons) and notification
    // handler (clicks in controls; notification true) any target runs.
    // Handlers run inside others (a dialog's buttons inside the command that
    // opened it) are told too. A program keeps its per-action state with it.
    using CommandObserver = std::function<void(int id, bool notification, bool done)>;
    static void SetCommandObserver(CommandObserver observer);
    // Runs the notification handler; false when there is none.
    virtual bool OnNotifyMsg(NotifyInfo& info);

protected:
    // Runs a command's built-in handler (a dialog's OK and Cancel) as the
    // observer sees the registered ones.
    static void RunObserved(int id, const CommandHandler& handler);

private:
    std::map<int, CommandHandler> m_commands;
    std::map<std::pair<int, int>, NotifyHandler> m_notifies;
};

class Wnd {
public:
    Wnd() = default;
    virtual ~Wnd();
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;

    QWidget* widget() const { return m_widget.data(); }
    bool IsWindow() const { return !m_widget.isNull(); }
    int GetDlgCtrlID() const { return m_id; }
    Wnd* GetParent() const { return m_parent; }

    virtual void SetWindowText(std::string_view text);
    virtual std::string GetWindowText() const;
    void EnableWindow(bool enable = true);
    bool IsWindowEnabled() const;
    void ShowWindow(int cmd);
    bool IsWindowVisible() const;
    void SetFocus();
    bool HasFocus() const;
    Rect GetWindowRect() const;  // screen coordinates
    virtual Rect GetClientRect() const;  // (0, 0, width, height) of the inner area
    // A control is placed in its parent's client coordinates; one that a
    // layout placed leaves the layout and stays where it is put.
    void MoveWindow(const Rect& r);
    void ScreenToClient(Rect& r) const;
    void ClientToScreen(Rect& r) const;
    void SetFont(const QFont& font);
    void Invalidate();
    void RedrawWindow() { Invalidate(); }
    // Width and height of a text in this window's font.
    Point GetTextExtent(std::string_view text) const;

    int MessageBox(std::string_view text, std::string_view caption = {}, unsigned flags = 0) const;

    // Lets a control hand a notification to the window that owns it.
    void SetNotifySink(CmdTarget* sink) { m_sink = sink; }
    CmdTarget* notifySink() const { return m_sink; }

    // A window's private messages (WM_USER and above) reach the hook it set;
    // SendMessage answers the hook's result, 0 without a hook.
    using MessageHook = std::function<long(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)>;
    void SetMessageHook(MessageHook hook) { m_messageHook = std::move(hook); }
    long SendMessage(unsigned msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const {
        return m_messageHook ? m_messageHook(msg, wParam, lParam) : 0;
    }

    // Binds this object to a widget; an owned widget goes with the object.
    void Attach(QWidget* w, int id, Wnd* parent, bool owns = false);

protected:
    // Sends a notification with this control's id to the owner; returns the
    // handler's result (0 when there is no handler).
    long Notify(NotifyInfo& info) const;
    long Notify(int code) const;
    void Command(int code) const;  // WM_COMMAND style: BN_CLICKED and the like

    QPointer<QWidget> m_widget;
    int m_id = 0;
    Wnd* m_parent = nullptr;
    CmdTarget* m_sink = nullptr;
    bool m_owns = false;
    MessageHook m_messageHook;
};

// The mouse held by one window: every mouse event goes to it, wherever the
// cursor is, until it is released. A null window holds nothing.
void SetCapture(QWidget* w);
void SetCapture(Wnd& w);
void ReleaseCapture();
QWidget* GetCapture();

// Holds the mouse for a window while it lives and releases it on every way
// out of the scope; nothing happens without a window.
class MouseCapture {
public:
    explicit MouseCapture(QWidget* w);
    ~MouseCapture();
    MouseCapture(const MouseCapture&) = delete;
    MouseCapture& operator=(const MouseCapture&) = delete;

private:
    QPointer<QWidget> m_window;
};

// The Delete key pressed in the widget (WM_KEYDOWN with VK_DELETE) runs fn
// instead of reaching the widget; for as long as the widget lives.
void OnDeleteKey(QWidget* w, std::function<void()> fn);

}  // namespace ui
