#include "admin/catalog_reach.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <vector>

#include "adodb/adodb.h"
#include "dataaccess/connection_settings.h"
#include "dbops/projects/moved_out.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/wnd.h"

namespace helm {

namespace {
int g_depth = 0;
uint64_t g_done = 0;  // commands done
// The handler depth at which the clicks of each running modal dialog begin,
// innermost last.
std::vector<int> g_modalBases;
// The actions now running: the outermost command and, inside it, a click in
// each modal dialog it opened. Each knows where it began and at which depth.
struct Action {
    uint64_t mark;
    int depth;
};
std::vector<Action> g_actions;
// The failure count when the user was last told that the catalog was busy.
uint64_t g_toldBusy = 0;
// The user's action in which the outage was last told.
uint64_t g_toldLostIn = 0;

void tellLostOnce(uint64_t action) {
    if (action != 0 && g_toldLostIn == action) return;
    g_toldLostIn = action;
    ui::MessageBox(nullptr, kCatalogUnreachable, "管理工具", ui::MB_OK | ui::MB_ICONINFORMATION);
}

void beginHandler() {
    const size_t modal = static_cast<size_t>(std::max(ui::Dialog::ModalDepth(), 0));
    if (g_modalBases.size() > modal) g_modalBases.resize(modal);
    while (g_modalBases.size() < modal) g_modalBases.push_back(g_depth);
    const int base = g_modalBases.empty() ? 0 : g_modalBases.back();
    // The first handler of a click (or a command) is the user's action: what
    // an earlier click met does not refuse this one.
    if (g_depth == base) {
        adodb::BeginUserAction();
        g_actions.push_back({adodb::FailureMark(), g_depth});
    }
    ++g_depth;
}

// The busy text, once for the action that began at mark.
int tellBusyOnce(uint64_t mark, const ui::Wnd* owner, std::string_view caption, unsigned icon) {
    if (g_toldBusy > mark) return 0;
    g_toldBusy = adodb::FailureMark();
    return ui::MessageBox(owner, kCatalogBusyWrite, caption, ui::MB_OK | icon);
}

// A writer that met a lock and said nothing: the user hears it at the end of
// the action, so a swallowed failure never passes for success.
void endHandler() {
    if (g_depth > 0) --g_depth;
    if (g_actions.empty() || g_actions.back().depth != g_depth) return;
    const Action a = g_actions.back();
    g_actions.pop_back();
    if (adodb::BusySince(a.mark)) tellBusyOnce(a.mark, nullptr, "提示", ui::MB_ICONEXCLAMATION);
}

void resetActions() {
    g_depth = 0;
    g_modalBases.clear();
    g_actions.clear();
}
}  // namespace

uint64_t CommandsDone() { return g_done; }

void WatchCatalogReach() {
    adodb::BeginUserAction();
    resetActions();
    // A command among the user's actions may have changed what the user may do.
    ui::CmdTarget::SetCommandObserver([](int, bool notification, bool done) {
        static bool command = false;
        if (!done) {
            if (g_depth == 0) command = false;
            command = command || !notification;
            beginHandler();
            return;
        }
        endHandler();
        if (g_depth == 0 && command) {
            command = false;
            ++g_done;
        }
    });
    // Only the program's own catalog: a storage server or another catalog
    // that cannot be reached is told by the operation that reached it.
    adodb::SetCatalogLostHandler([](const std::string& connectionString) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [connectionString, action = adodb::UserAction()] {
                if (!dataaccess::IsMainConnectString(connectionString)) return;
                tellLostOnce(action);
            },
            Qt::QueuedConnection);
    });
}

void StopWatching() {
    adodb::EndUserActions();
    ui::CmdTarget::SetCommandObserver(nullptr);
    adodb::SetCatalogLostHandler(nullptr);
    resetActions();
    ++g_done;
}

uint64_t FailureMark() { return adodb::FailureMark(); }

const char* WriteFailureText(uint64_t mark, const char* otherwise) {
    // The outage is the cause, and the caller's box says it in place of the watch's.
    if (dataaccess::MainCatalogLostSince(mark)) {
        g_toldLostIn = adodb::UserAction();
        return kCatalogUnreachable;
    }
    if (dbops::RefusedAsMovedOut()) return dbops::kMovedOutRefusal;
    if (!adodb::BusySince(mark)) return otherwise;
    g_toldBusy = adodb::FailureMark();
    return kCatalogBusyWrite;
}

int TellWriteFailure(const ui::Wnd* owner, std::string_view text, std::string_view caption,
                     unsigned flags) {
    const uint64_t mark = g_actions.empty() ? adodb::FailureMark() : g_actions.back().mark;
    // A write that found the catalog gone has the outage for its text, said once.
    if (ToldCatalogLost(mark)) return 0;
    if (dbops::RefusedAsMovedOut()) return ui::MessageBox(owner, dbops::kMovedOutRefusal, caption, flags);
    if (!adodb::BusySince(mark)) return ui::MessageBox(owner, text, caption, flags);
    return tellBusyOnce(mark, owner, caption, flags & ui::MB_ICONMASK);
}

void TellRecordChanged(const ui::Wnd* owner, std::string_view caption, const std::function<void()>& showStored,
                       std::string_view more) {
    ui::MessageBox(owner, std::string(kRecordChanged).append(more), caption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    if (showStored) showStored();
}

bool ReadRefusedSince(uint64_t mark) {
    if (dataaccess::MainCatalogLostSince(mark)) return true;
    if (!adodb::BusySince(mark)) return false;
    static uint64_t toldIn = 0;
    const uint64_t action = adodb::UserAction();
    if (toldIn != action) {
        toldIn = action;
        g_toldBusy = adodb::FailureMark();
        ui::MessageBox(nullptr, kCatalogBusyRead, "提示", ui::MB_OK | ui::MB_ICONEXCLAMATION);
    }
    return true;
}

bool ToldCatalogLost(uint64_t mark) {
    if (!dataaccess::MainCatalogLostSince(mark)) return false;
    tellLostOnce(adodb::UserAction());
    return true;
}

bool EndedByLostCatalog(ui::Dialog& dialog, uint64_t mark) {
    if (!ToldCatalogLost(mark)) return false;
    dialog.EndDialog(ui::IDCANCEL);
    return true;
}

}  // namespace helm
