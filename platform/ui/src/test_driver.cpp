/*
 * Plays the user's part for message boxes, dialogs and context menus, so that a program can run
 * unattended. Answers, dialog handlers and menu choices are queued beforehand; each Run method
 * takes the next one, records what was shown and returns the result. Anything unexpected is noted
 * through Fault and settled with a fallback, so that the run goes on. One driver at most is active
 * in the process, found through Active.
 */
#include "ui/test_driver.h"

#include <atomic>
#include <stdexcept>

#include "ui/dialog.h"

namespace ui {

namespace {
std::atomic<TestDriver*> g_active{nullptr};

// Tells whether a box with these flags has a button for the answer. An unlisted type offers
// nothing.
bool offers(unsigned flags, int answer) {
    switch (flags & MB_TYPEMASK) {
    case MB_OK: return answer == IDOK;
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    default: return false;
    }
}
}  // namespace

TestDriver::TestDriver() {
    TestDriver* expected = nullptr;
    // The exchange succeeds only while no driver is registered, so a second one throws instead of
    // replacing the first.
    if (!g_active.compare_exchange_strong(expected, this))
        throw std::logic_error("a TestDriver is already active in this process");
}

TestDriver::~TestDriver() {
    TestDriver* expected = this;
    g_active.compare_exchange_strong(expected, nullptr);
}

TestDriver* TestDriver::Active() { return g_active.load(); }

void TestDriver::Answer(int result) { m_answers.push_back(result); }

void TestDriver::Answers(std::initializer_list<int> results) {
    for (int r : results) m_answers.push_back(r);
}

std::vector<std::string> TestDriver::MessageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : m_messages) out.push_back(m.text);
    return out;
}

void TestDriver::OnDialog(const std::string& className, DialogHandler handler) {
    m_standing[className] = std::move(handler);
}

void TestDriver::QueueDialog(const std::string& className, DialogHandler handler) {
    m_once[className].push_back(std::move(handler));
}

void TestDriver::ChooseMenuCommand(int id) { m_menuChoices.push_back(id); }

void TestDriver::RecordHelp(std::string helpFile, std::string topic, std::string page) {
    m_help.push_back({std::move(helpFile), std::move(topic), std::move(page)});
}

void TestDriver::Fault(std::string what) { m_faults.push_back(std::move(what)); }

void TestDriver::RecordRepeat(std::string_view text, std::string_view caption, unsigned flags, const void* owner) {
    // Only records the box, with IDOK as its answer; no queued answer is used up.
    m_repeats.push_back({std::string(text), std::string(caption), flags, IDOK, owner});
}

int TestDriver::RunMessageBox(std::string_view text, std::string_view caption, unsigned flags, const void* owner) {
    MessageRecord rec{std::string(text), std::string(caption), flags, IDCANCEL, owner};
    // Runs before the queue is read, so the watcher can still queue the answer for this very box.
    // The record it sees holds IDCANCEL as a placeholder.
    if (m_messageWatcher) m_messageWatcher(rec);
    if (m_answers.empty()) {
        Fault("message box without a queued answer: \"" + rec.text + "\" (" + rec.caption + ")");
        // A box with only OK cannot be cancelled: it still answers OK.
        rec.answer = (flags & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    } else {
        rec.answer = m_answers.front();
        m_answers.pop_front();
        if (!offers(flags, rec.answer)) {
            Fault("answer " + std::to_string(rec.answer) + " is not offered by \"" + rec.text + "\"");
            rec.answer = (flags & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
        }
    }
    m_messages.push_back(rec);
    return rec.answer;
}

// A handler queued for the class is used once and goes first, then the standing one for the class,
// then the general fallback. The dialog has always ended by the time this returns.
int TestDriver::RunDialog(Dialog& dlg) {
    DialogHandler handler;
    if (auto it = m_once.find(dlg.className()); it != m_once.end() && !it->second.empty()) {
        handler = std::move(it->second.front());
        it->second.pop_front();
    } else if (auto st = m_standing.find(dlg.className()); st != m_standing.end()) {
        handler = st->second;
    } else {
        handler = m_unhandled;
    }
    // An index and not a reference is kept, because a handler may open further dialogs, which
    // append to m_dialogs and can move its elements.
    std::size_t index = m_dialogs.size();
    m_dialogs.push_back({dlg.className(), dlg.GetWindowText(), IDCANCEL});
    if (m_everyDialog) {
        ++m_depth;
        m_everyDialog(dlg);
        --m_depth;
    }
    if (dlg.isEnded()) {
        // The hook ended it: nothing is left for a handler.
    } else if (!handler) {
        Fault("no handler for dialog " + dlg.className());
        dlg.EndDialog(IDCANCEL);
    } else {
        ++m_depth;
        handler(dlg);
        --m_depth;
        if (!dlg.isEnded()) {
            Fault("dialog " + dlg.className() + " was left open by its handler");
            dlg.EndDialog(IDCANCEL);
        }
    }
    m_dialogs[index].result = dlg.result();
    return dlg.result();
}

int TestDriver::RunMenu(const std::vector<std::string>& items, const std::vector<int>& ids) {
    MenuRecord rec{items, 0, ids};
    if (m_menuChoices.empty()) {
        Fault("context menu without a queued choice");
    } else {
        int choice = m_menuChoices.front();
        m_menuChoices.pop_front();
        // A choice of 0 closes the menu without a command and is always accepted. Any other must
        // be among the ids; if it is not, chosen stays 0.
        bool found = choice == 0;
        for (int id : ids) found = found || id == choice;
        if (!found) Fault("command " + std::to_string(choice) + " is not an enabled item of the menu");
        else rec.chosen = choice;
    }
    m_menus.push_back(rec);
    return rec.chosen;
}

}  // namespace ui
