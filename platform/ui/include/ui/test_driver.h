#pragma once
// Headless driving of the user interface, one per process. While a driver is
// active, message boxes are recorded and answered from a queue, a modal
// dialog runs the handler registered for its class instead of an event loop,
// and context menus take their chosen command from a queue. Code that shows
// the dialogs does not know whether it is driven.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/types.h"

namespace ui {

class Dialog;

struct MessageRecord {
    std::string text;
    std::string caption;
    unsigned flags = 0;
    int answer = 0;
    // The window the box stands in front of (its owner's top-level widget);
    // null when the program had no window to give it.
    const void* owner = nullptr;
    unsigned buttons() const { return flags & MB_TYPEMASK; }
    unsigned icon() const { return flags & MB_ICONMASK; }
};

struct DialogRecord {
    std::string className;
    std::string caption;
    int result = 0;
};

struct HelpRecord {
    std::string helpFile;
    std::string topic;
    std::string page;  // the page that would show; empty when none
};

struct MenuRecord {
    std::vector<std::string> items;  // texts of the enabled and disabled items shown
    int chosen = 0;
    std::vector<int> enabled;  // the commands that could be chosen
};

class TestDriver {
public:
    using DialogHandler = std::function<void(Dialog&)>;

    // Activates the driver for the process; only one may be active.
    TestDriver();
    ~TestDriver();
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    static TestDriver* Active();

    // Message boxes.
    void Answer(int result);              // the next box's answer
    void Answers(std::initializer_list<int> results);
    const std::vector<MessageRecord>& Messages() const { return m_messages; }
    std::vector<std::string> MessageTexts() const;
    std::size_t PendingAnswers() const { return m_answers.size(); }
    void ClearAnswers() { m_answers.clear(); }  // answers queued for boxes that never came
    void ClearMessages() { m_messages.clear(); }
    // Called with each box as it is shown, before it is answered: what the
    // program holds while it asks.
    void OnMessage(std::function<void(const MessageRecord&)> watcher) { m_messageWatcher = std::move(watcher); }
    // Boxes asked for again while the same box was still open (a click
    // repeated behind it): none of them was shown.
    const std::vector<MessageRecord>& Repeats() const { return m_repeats; }

    // Dialogs: OnDialog stays registered; QueueDialog runs once, before the
    // standing handler of that class.
    void OnDialog(const std::string& className, DialogHandler handler);
    void QueueDialog(const std::string& className, DialogHandler handler);
    const std::vector<DialogRecord>& Dialogs() const { return m_dialogs; }
    // Runs for every modal dialog, shown, before its own handler (a check of
    // each window a walk opens).
    void OnEveryDialog(DialogHandler hook) { m_everyDialog = std::move(hook); }
    // Runs for a dialog no handler is registered for, instead of the fault.
    void OnUnhandledDialog(DialogHandler handler) { m_unhandled = std::move(handler); }

    // Context menus: the command chosen from the next menu (0: dismissed).
    void ChooseMenuCommand(int id);
    const std::vector<MenuRecord>& Menus() const { return m_menus; }

    // Help requests (F1), in order.
    const std::vector<HelpRecord>& HelpRequests() const { return m_help; }

    // Everything that went wrong in driving: an unanswered message box, an
    // answer the box does not offer, a dialog without a handler or left open.
    const std::vector<std::string>& Faults() const { return m_faults; }
    void Fault(std::string what);

    // Used by the UI layer.
    int RunMessageBox(std::string_view text, std::string_view caption, unsigned flags, const void* owner = nullptr);
    void RecordRepeat(std::string_view text, std::string_view caption, unsigned flags, const void* owner);
    int RunDialog(Dialog& dlg);
    int RunMenu(const std::vector<std::string>& items, const std::vector<int>& ids);
    void RecordHelp(std::string helpFile, std::string topic, std::string page);

private:
    std::deque<int> m_answers;
    std::vector<MessageRecord> m_messages;
    std::vector<MessageRecord> m_repeats;
    std::map<std::string, DialogHandler> m_standing;
    std::map<std::string, std::deque<DialogHandler>> m_once;
    std::vector<DialogRecord> m_dialogs;
    std::deque<int> m_menuChoices;
    std::vector<MenuRecord> m_menus;
    std::vector<HelpRecord> m_help;
    std::vector<std::string> m_faults;
    std::function<void(const MessageRecord&)> m_messageWatcher;
    DialogHandler m_everyDialog;
    DialogHandler m_unhandled;
    int m_depth = 0;
};

}  // namespace ui
