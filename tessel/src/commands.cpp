// The command handlers: each runs its prologue and checks, then its work;
// the commands whose dialogs are built with their own topics return RTNORM
// once their checks passed.
#include "commands.h"

#include <cstring>

#include "app.h"
#include "bookshelf_dlg.h"
#include "catalogue_dlg.h"
#include "messages_dlg.h"
#include "cad/database.h"
#include "cad/sds_resbuf.h"
#include "dbops/settings/registry.h"
#include "dbops/sql/command_reach.h"
#include "drawing_walk.h"
#include "frame_checkin_dlg.h"
#include "modify_frame_attr_dlg.h"
#include "review/review_commands.h"
#include "stamp_frame_dlg.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
#include "wizard/stamp_template_sheet.h"
#include "win/paths.h"
#include "win/processes.h"

namespace tessel {

namespace sds = cad::sds;

namespace {

// Returned when a check stops a command before its work; handlers that get through return RTNORM.
constexpr int kFailed = -1;

// Strips spaces and tabs only. For "  AB " the first kept index is 2 and the last is 3, giving a
// length of 2. Blank text returns early, since there is no first index to count from.
std::string trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Shows the fitting message itself, so callers just return kFailed without another one.
bool loggedIn(const std::string& uid) {
    if (!uid.empty()) return true;
    // A stored login that cannot be checked is no missing login: the catalog is
    // what is missing, and logging in again would not help.
    if (dbops::ReadRegId(dbops::kUidKey) > 0 && !Vaultdb().isDatabaseConnect()) {
        ui::MessageBox(MainWnd(), dbops::kCatalogUnreachableText, dbops::kCatalogUnreachableCaption,
                       ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return false;
    }
    ui::MessageBox(MainWnd(), "在使用此命令之前,需先登陆系统   ", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
    return false;
}

// Follows the current drawing before binding, so the handler's later TheApp() and Vaultdb() calls
// come after both steps.
bool bound() {
    TheApp().FollowDrawing();
    return BindVaultdb(kModuleFile);
}

// Skips both the binding and the login check, and passes on the wizard's own result.
int cStamp() {
    TheApp().FollowDrawing();
    return RunStampTemplateWizard();
}

// Reads the current layer's name from CLAYER, then its flags from group 70 of the layer table. If
// either lookup fails, the layer counts as not locked and the command goes on.
bool currentLayerLocked() {
    ResBuf layer;
    if (sds::getvar("CLAYER", layer) != RTNORM || layer.empty()) return false;
    ResBuf entry;
    if (sds::tblsearch("LAYER", layer.items()[0].text(), false, entry) != RTNORM) return false;
    const sds::Item* flags = entry.find(70);
    return flags && flags->integer() == 68;
}

// Does the steps of CommandPrologue by hand because it also needs the speciality. The login is
// checked before the speciality, so a user who is not logged in gets the login message and not the
// one about a missing speciality.
int stamp() {
    if (!bound()) return kFailed;
    std::string speciality;
    Vaultdb().readSpecial(speciality);
    const std::string uid = ReadUIDText();
    if (!loggedIn(uid)) return kFailed;
    if (trimmed(speciality).empty()) {
        ui::MessageBox(MainWnd(), "您不属于任何专业不能盖图框！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        return kFailed;
    }
    if (currentLayerLocked()) {
        ui::MessageBox(MainWnd(), "当前图层被锁定无法使用此命令！", "提示", ui::MB_OK);
        return kFailed;
    }
    CStampFrameDlg dlg(MainWnd());
    dlg.DoModal();
    // The outline drawn while the frame was placed goes with the dialog.
    sds::redraw({}, 1);
    return RTNORM;
}

int mStamp() {
    if (!CommandPrologue()) return kFailed;
    // The frame list is kept in the application object and loaded only while it is empty; zCopy
    // does the same.
    if (TheApp().frameList.empty()) TheApp().LoadDrawingFrames();
    CModifyFrameAttrDlg dlg(MainWnd());
    dlg.DoModal();
    return RTNORM;
}

int fStamp() {
    if (!CommandPrologue()) return kFailed;
    CFrameCheckinDlg dlg(MainWnd());
    dlg.DoModal();
    return RTNORM;
}

int zCopy() {
    if (!CommandPrologue()) return kFailed;
    CTesselApp& app = TheApp();
    if (app.frameList.empty()) app.LoadDrawingFrames();
    app.CopyFrame();
    return RTNORM;
}

// Looks for the program in the folder of this loaded module, so both must be installed side by
// side. An unknown module path returns 0, which differs from both kFailed and RTNORM.
int startBeside(const char* program) {
    if (!CommandPrologue()) return kFailed;
    const std::string self = LoadedModulePath(kModuleFile);
    if (self.empty()) return 0;
    // Started or not, the command has done its part.
    win::StartProgram(win::FolderOf(self) + program);
    return RTNORM;
}

int zunroer() { return startBeside("Zunroer"); }
int folio() { return startBeside("Folio"); }

// Serves c:ZINTER and c:ZDOC, which succeed without a binding or login check.
int nothing() { return RTNORM; }

int zMsg() { return CommandPrologue() ? ZmsgCommand() : kFailed; }
int zAdd() { return CommandPrologue() ? ZaddCommand() : kFailed; }
int zList() { return CommandPrologue() ? ZlistCommand() : kFailed; }

// The scan result picks the path: 0 lets the user choose a drawing to review, -2 means there is
// nothing to mark up, and 2 or more is refused because a review covers one design drawing. A count
// of 1 passes the three tests and goes on to the annotation.
int mkAudit() {
    if (!CommandPrologue()) return kFailed;
    int referenceId = 0;
    const int count = TheApp().ScanReviewReferences(CTesselApp::ScanMode::Count, referenceId);
    if (count == 0) {
        PickDrawingForReview();
        return RTNORM;
    }
    if (count == -2) {
        ui::MessageBox(MainWnd(), "当前图档是设计图，无需进行红线批注！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
        return kFailed;
    }
    if (count >= 2) {
        ui::MessageBox(MainWnd(), "只能对一张设计图档进行较审，当前图存在多张设计图档请处理后再进行较审", "提示信息",
                       ui::MB_OK | ui::MB_ICONINFORMATION);
        return kFailed;
    }
    ResBuf app;
    // Extended data can be attached only under a registered application name, so this comes before
    // DrawAnnotation. The table search avoids registering a name that is already there.
    if (sds::tblsearch("APPID", "Zunro", false, app) != RTNORM) sds::regapp("Zunro");
    DrawAnnotation();
    return RTNORM;
}

// Lets the user pick entities, requires the last one to be a review mark, and then edits the text
// found among the picks. The "REQUIRED" dictionary entry is tested first, so a drawing without
// marks ends before any selection is asked for.
int mdAudit() {
    if (!CommandPrologue()) return kFailed;
    EntityName nod;
    ResBuf marks;
    if (sds::namedobjdict(nod) != RTNORM || sds::dictsearch(nod, "REQUIRED", false, marks) != RTNORM) {
        ui::MessageBox(MainWnd(), "图中不含批注信息，无法使用该命令！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        return RTNORM;
    }
    sds::PickSet picked;
    if (sds::ssget("", nullptr, nullptr, nullptr, picked) != RTNORM) return RTNORM;
    long n = 0;
    sds::sslength(picked, n);
    // The names are copied out so that the selection set can be freed at once, before the several
    // early returns below.
    std::vector<EntityName> ents;
    for (long i = 0; i < n; ++i) {
        EntityName e;
        if (sds::ssname(picked, i, e) == RTNORM) ents.push_back(e);
    }
    sds::ssfree(picked);
    if (ents.empty()) return RTNORM;
    sds::redraw({}, 4);
    // Mode 3 highlights the last entity, which is the one the next test and its message are about.
    sds::redraw(ents.back(), 3);
    ResBuf last;
    if (sds::entgetx(ents.back(), {"Zunro"}, last) != RTNORM || last.xdata("Zunro").empty()) {
        ui::MessageBox(MainWnd(), "您选中的最后一个实体不是红线批注实体", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        return RTNORM;
    }
    // Searches from the last pick backwards, so picks of MTEXT a, LINE, MTEXT b, LINE give b.
    // Without an MTEXT the first pick remains and is refused by the type test below.
    EntityName text = ents.front();
    for (auto it = ents.rbegin(); it != ents.rend(); ++it) {
        ResBuf l;
        if (sds::entget(*it, l) == RTNORM && cad::sameName(TextOf(l, 0), "MTEXT")) {
            text = *it;
            break;
        }
    }
    ResBuf mtext;
    // Read again with the application name, because a plain entget does not return the extended
    // data.
    const bool read = sds::entgetx(text, {"Zunro"}, mtext) == RTNORM;
    if (!read || TextOf(mtext, 0) != "MTEXT") {
        ui::MessageBox(MainWnd(), "请选取红线批注进行修改！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
        return kFailed;
    }
    ModifyAnnotation(text, mtext);
    return RTNORM;
}

int updateDwg() {
    if (!CommandPrologue()) return kFailed;
    TheApp().UpdateReviewReferences();
    return RTNORM;
}

// Pairs each command name with its handler. A command added here is counted by CommandTable
// without further change.
const CommandEntry kTable[] = {
    {"c:Cstamp", cStamp},   {"c:Stamp", stamp},         {"c:Mstamp", mStamp},        {"c:Fstamp", fStamp},
    {"c:Zlist", zList}, {"c:ZUNROER", zunroer},  {"c:FOLIO", folio},          {"c:ZINTER", nothing},
    {"c:ZMSG", zMsg},  {"c:ZADD", zAdd}, {"c:ZDOC", nothing},       {"c:ZCOPY", zCopy},
    {"c:mkLayers", MkLayersCommand}, {"c:mkAudit", mkAudit}, {"c:mdAudit", mdAudit},     {"c:auStyle", AuStyleCommand},
    {"c:shAudit", ShAuditCommand}, {"c:auStamp", AuStampCommand}, {"c:comXref", ComXrefCommand},
    {"c:updateDwg", updateDwg},
};

}  // namespace

// The count comes from the array's size, and the returned pointer refers to static storage, so the
// caller must not free it.
const CommandEntry* CommandTable(size_t& count) {
    count = sizeof kTable / sizeof kTable[0];
    return kTable;
}

// The binding comes first because the login check may ask Vaultdb() whether the database is
// connected. On false a handler should return without doing its work.
bool CommandPrologue() {
    if (!bound()) return false;
    return loggedIn(ReadUIDText());
}

}  // namespace tessel
