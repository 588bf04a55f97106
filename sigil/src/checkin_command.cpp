#include "checkin_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/document.h"
#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "checkin.h"
#include "checkin_dialog.h"
#include "dbops/settings/workstation.h"
#include "drawing_ops.h"
#include "drawing_store.h"
#include "frame_copy.h"
#include "frames.h"
#include "local_work.h"
#include "messages.h"
#include "module.h"
#include "queries.h"
#include "sheetguard_binding.h"
#include "source_drawing.h"
#include "ui/message_box.h"
#include "ui/wnd.h"
#include "win/files.h"
#include "workstation.h"

namespace sigil {

namespace {

constexpr int kRightCheckIn = 112;
constexpr int kMsgNoCheckInRight = 40;
// The private folder a check-in prepares its files in cannot be had or written.
constexpr int kMsgUnknownUser = 25;
constexpr int kMsgReadOnlyFile = 43;
constexpr int kMsgOpenedReadOnly = 44;

std::string drawingPath() {
    std::string path;
    GetDwgPathVars(path);
    return path;
}

void reachPoint(CheckinPoint point) {
    if (const auto& watch = CheckinWatch()) watch(point);
}

// The turn goes once nothing more is prepared in the temporary folder: the
// closing box holds nobody else's check-in.
void checkInFrames(CheckinTurn& turn) {
    auto* ed = cad::Editor::current();
    LoadSheetguard();
    if (ShowCheckinDialog(nullptr) != 0) {
        FreeSheetguard();
        return;
    }
    auto progress = CreateCheckinProgressBar(static_cast<int>(FrameList().size()));
    int srcId = -1;
    int count = 0;
    {
        // The user cannot work in the drawing while its frames are stored.
        ui::MouseCapture capture(HostMainWindow());
        ui::WaitCursor wait;
        count = CheckInFrames(nullptr, [&] { if (progress) progress->Step(); }, srcId, true);
    }
    if (count > 0) {
        const std::string name = ed->sysvars().getString("DWGNAME").value_or("");
        CopySrcToProjectWork(srcId, name);
    }
    turn.release();
    // The count stored, and a line for every frame that was not.
    const CheckinReport& report = LastCheckinReport();
    if (count > 0 || !report.notStored.empty()) ShowTextMessage(nullptr, CheckinSummary(report), kCaptionMaker);
    progress.reset();
    FreeSheetguard();
}

void checkInWithoutFrames(CheckinTurn& turn) {
    if (ShowBackupDialog(nullptr) != 0) return;
    const bool stored = StoreDrawingWithoutFrames(CheckinState().backupProjectId);
    turn.release();
    ShowTextMessage(nullptr, stored ? "文件入库成功!\n\r以后可在工作台对应工程项目里找该文件!" : "文件入库失败!",
                    kCaptionMaker);
}

}  // namespace

bool StoreDrawingWithoutFrames(int projectId) {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return false;
    const std::string path = drawingPath();
    std::string temp;
    // Without its private folder the drawing has nowhere to be prepared.
    if (GetZTempPath(260, temp) == 0) return false;
    char name[64];
    std::snprintf(name, sizeof name, "T%d_0.dxf", projectId);
    const std::string tempPath = temp + name;
    // The copy is written with the references named for the row it goes to,
    // before the store takes the lock, for the id the row will most likely
    // get; only when another workstation took that id meanwhile is it
    // written again under the store's transaction.
    std::vector<std::string> refNames;
    SetSaveAsFlag(1);
    ed->saveAs(path);
    const int user = State().currentUserId;
    const int likely = PeekTempDwgId(user, projectId, path);
    const bool ready = likely > 0 && CollectXrefPaths(refNames, tempPath, likely);
    const bool stored = WriteTempDwgToDB(
        user, projectId, tempPath, path, refNames,
        [&](int id) {
            reachPoint(CheckinPoint::TempRowWritten);
            if (ready && id == likely) return true;
            refNames.clear();
            return CollectXrefPaths(refNames, tempPath, id);
        },
        [] {
            reachPoint(CheckinPoint::TempStored);
            return true;
        });
    CopyToLocalTempWork(user, projectId, tempPath, path);
    return stored;
}

CCheckinProgressBar::CCheckinProgressBar(QWidget* mainWindow, int count) {
    m_host.Attach(mainWindow, 0, nullptr);
    m_bar.Create(m_host, IDC_CI_PROGRESS);
    m_bar.SetRange(0, count);
    m_bar.SetStep(1);
    ui::DockAtBottom(m_bar, ui::ScrollArrowHeight());
}

std::unique_ptr<CCheckinProgressBar> CreateCheckinProgressBar(int count) {
    QWidget* main = HostMainWindow();
    if (!main) return nullptr;
    return std::make_unique<CCheckinProgressBar>(main, count);
}

void RemoveReviewReferenceBlocks() {
    auto* ed = cad::Editor::current();
    if (ed && ed->database()) RemoveReviewReferenceBlocks(*ed->database());
}

bool CheckDrawingWritable() {
    auto* ed = cad::Editor::current();
    const std::string path = drawingPath();
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && win::IsReadOnlyMode(st.st_mode)) {
            ShowResMessage(nullptr, kMsgReadOnlyFile, kCaptionMaker, ui::MB_OK | ui::MB_ICONINFORMATION);
            return false;
        }
        if (ed && ed->document() && ed->document()->readOnly()) {
            ShowResMessage(nullptr, kMsgOpenedReadOnly, kCaptionMaker, ui::MB_OK | ui::MB_ICONINFORMATION);
            return false;
        }
        SetSaveAsFlag(1);
        if (ed) ed->save();
    }
    State().currentDrawingPath = path;
    return true;
}

void CheckInCommand() {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    // Frames that could not be collected (their template's files unreadable)
    // are no sign of a drawing without frames: the scan has told why, and
    // nothing is stored.
    if (State().frameScanFailed) return;
    // Every file of a check-in is prepared in the private folder.
    std::string temp;
    if (GetZTempPath(260, temp) == 0 || ::access(temp.c_str(), W_OK | X_OK) != 0) {
        ui::MessageBox(nullptr, dbops::NoCheckinFolderText(), "提示", ui::MB_OK);
        return;
    }
    RemoveReviewReferenceBlocks();
    const int user = State().currentUserId;
    if (UserHasRight(user, kRightCheckIn) < 1) {
        ShowResMessage(nullptr, kMsgNoCheckInRight, kCaptionMaker);
        return;
    }
    std::string name;
    if (ReadUserFirstName(user, name) < 0) {
        ShowResMessage(nullptr, kMsgUnknownUser, kCaptionMaker);
        return;
    }
    if (!CheckDrawingWritable()) return;
    PruneFrameArray();
    // The frames are read in world coordinates; the command frame puts the
    // user's system and the layer locks back however the command ends.
    ed->setUcs(cad::Ucs{});
    ed->sysvars().set("UCSFOLLOW", 0);
    // The turn is taken before the dialogs: a designer never fills one for
    // a check-in that cannot run now.
    CheckinTurn turn;
    if (!turn.held()) {
        ShowTextMessage(nullptr, kCheckinTurnTaken, kCaptionMaker);
        return;
    }
    if (!FrameList().empty()) checkInFrames(turn);
    else checkInWithoutFrames(turn);
}

}  // namespace sigil
