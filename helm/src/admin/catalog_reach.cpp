#include "admin/catalog_reach.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "adodb/adodb.h"
#include "ui/message_box.h"
#include "ui/wnd.h"

namespace helm {

namespace {
int g_depth = 0;
uint64_t g_done = 0;  // commands done
}  // namespace

uint64_t CommandsDone() { return g_done; }

void WatchCatalogReach() {
    adodb::BeginUserAction();
    g_depth = 0;
    // The outermost handler is the user's action; a command among them may
    // have changed what the user may do.
    ui::CmdTarget::SetCommandObserver([](int, bool notification, bool done) {
        static bool command = false;
        if (!done) {
            if (g_depth++ == 0) {
                adodb::BeginUserAction();
                command = false;
            }
            command = command || !notification;
            return;
        }
        if (g_depth > 0 && --g_depth == 0 && command) ++g_done;
    });
    adodb::SetCatalogLostHandler([] {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app, [] { ui::MessageBox(nullptr, kCatalogUnreachable, "管理工具", ui::MB_OK | ui::MB_ICONINFORMATION); },
            Qt::QueuedConnection);
    });
}

void StopWatching() {
    adodb::EndUserActions();
    ui::CmdTarget::SetCommandObserver(nullptr);
    adodb::SetCatalogLostHandler(nullptr);
    g_depth = 0;
    ++g_done;
}

uint64_t FailureMark() { return adodb::FailureMark(); }

const char* WriteFailureText(uint64_t mark, const char* otherwise) {
    return adodb::BusySince(mark) ? kCatalogBusyWrite : otherwise;
}

bool ReadRefusedSince(uint64_t mark) {
    if (adodb::LostSince(mark)) return true;
    if (!adodb::BusySince(mark)) return false;
    static uint64_t toldIn = 0;
    const uint64_t action = adodb::UserAction();
    if (toldIn != action) {
        toldIn = action;
        ui::MessageBox(nullptr, kCatalogBusyRead, "提示", ui::MB_OK | ui::MB_ICONEXCLAMATION);
    }
    return true;
}

}  // namespace helm
