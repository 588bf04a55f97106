/*
 * Holds the module's single application object and main window, and drops the state kept for a
 * drawing, through Reset, once FollowDrawing finds that the current drawing's folder and name
 * differ from those it saw last.
 */
#include "app.h"

#include "cad/sds_resbuf.h"

namespace tessel {

namespace sds = cad::sds;

namespace {
CTesselApp g_app;
ui::Wnd g_mainWnd;
}  // namespace

CTesselApp& TheApp() { return g_app; }

// Null until SetMainWindow has attached a host widget.
ui::Wnd* MainWnd() { return g_mainWnd.widget() ? &g_mainWnd : nullptr; }

void SetMainWindow(void* hostWindow) {
    g_mainWnd.Attach(static_cast<QWidget*>(hostWindow), 0, nullptr, false);
}

CTesselApp::CTesselApp() = default;
CTesselApp::~CTesselApp() = default;

void CTesselApp::Reset() {
    hasFrames = 0;
    templateEntry = FrameEntry{};
    frameList.clear();
    catalogueBlocks.clear();
    reviewId = -1;
    reviewKind = -1;
    designDrawing = -1;
    referenceList.clear();
    frameInsertSet = {};
}

void CTesselApp::FollowDrawing() {
    sds::ResBuf folder, name;
    std::string key;
    if (sds::getvar("DWGPREFIX", folder) == RTNORM && !folder.empty()) key = folder.items()[0].text();
    if (sds::getvar("DWGNAME", name) == RTNORM && !name.empty()) key += name.items()[0].text();
    if (key == drawingKey_) return;
    // Reset leaves this key alone, so further calls on the same drawing keep what has been
    // gathered since.
    drawingKey_ = key;
    Reset();
}

}  // namespace tessel
