// The check-in core: rows, cut, store and rights of each chosen frame in one
// transaction on the check-in's connection.
#include "checkin.h"

#include <algorithm>
#include <cstdio>

#include "build.h"
#include "cad/database.h"
#include "cad/editor.h"
#include "cad/tables.h"
#include "dbops/drawings/store.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "drawing_ops.h"
#include "drawing_store.h"
#include "frame_cut.h"
#include "messages.h"
#include "module.h"
#include "notices.h"
#include "notification.h"
#include "queries.h"
#include "release2004.h"
#include "sheetguard_binding.h"
#include "source_drawing.h"
#include "template_queries.h"
#include "utilities.h"
#include "workstation.h"

namespace sigil {

namespace {

StoreFrame storeFrameOf(const FrameRecord& frame, const StampTemplateEntry& entry) {
    StoreFrame s;
    s.templateId = frame.templateId;
    s.attributeIds = entry.attributeIds;
    s.values = frame.values;
    s.values.resize(entry.attributeIds.size());
    if (frame.hasFileState) {
        s.hasFileState = true;
        s.fileState.name = frame.fileStateName;
        s.fileState.id = frame.fileStateId;
        s.fileState.englishName = frame.englishName;
    }
    return s;
}

void setFrameFileId(FrameRecord& frame, uint32_t fid) {
    frame.fid = fid;
    const std::string text = std::to_string(fid);
    SetEntityText(frame.fileAttrId, &text, nullptr, nullptr, nullptr);
}

// "<project>_<type>_<name>" of the frame, empty parts left out.
std::string frameKeyText(const FrameRecord& frame, const StampTemplateEntry& entry) {
    std::string text;
    const int codes[] = {1, 6, 8};
    for (int i = 0; i < 3; ++i) {
        const std::string v = FrameValueOf(frame, entry, RequiredAttributeId(codes[i]));
        if (v.empty()) continue;
        text += v;
        if (i < 2) text += "_";
    }
    return text;
}

constexpr const char* kViewConfiguration = "Zunro";
constexpr int kMsgSourceStoreFailed = 41;
constexpr const char* kDrawingNotSaved = "当前图无法保存, 图框未入库!";

bool hasViewConfiguration(const cad::Editor& ed) {
    const cad::Database* db = ed.database();
    return db && db->findRecord(cad::TableKind::VPort, kViewConfiguration) != nullptr;
}

// A layout's model space through its viewport as it stood when the run left
// for the whole model: the tab comes back in paper space, so RestoreView
// turns model space on again.
bool& layoutWasInModelSpace() {
    static bool inside = false;
    return inside;
}

// Runs body in model space: from a paper layout through "Model" and back.
void inModelSpace(cad::Editor& ed, bool toPaperSpaceFirst, const std::function<void()>& body) {
    const std::string tab = ed.sysvars().getString("CTAB").value_or("Model");
    if (tab == "Model") {
        body();
        return;
    }
    if (toPaperSpaceFirst) {
        layoutWasInModelSpace() = ed.sysvars().getInt("CVPORT").value_or(1) != 1;
        ed.command({"pspace"});
    }
    std::string layout;
    GetActiveLayoutName(layout);
    SetCurrentTab("Model");
    body();
    SetCurrentTab(layout);
}

// Runs body with the command echo off.
void quietly(cad::Editor& ed, const std::function<void()>& body) {
    const int echo = ed.sysvars().getInt("CMDECHO").value_or(1);
    ed.sysvars().set("CMDECHO", 0);
    body();
    ed.sysvars().set("CMDECHO", echo);
}

}  // namespace

void SwitchToModelView() {
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    quietly(*ed, [&] {
        inModelSpace(*ed, true, [&] {
            if (hasViewConfiguration(*ed)) ed->command({"-vports", "d", kViewConfiguration});
            ed->command({"-vports", "s", kViewConfiguration});
            ed->command({"-vports", "si"});
        });
        ed->command({"zoom", "e"});
    });
}

void RestoreView() {
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    quietly(*ed, [&] {
        inModelSpace(*ed, false, [&] {
            if (!hasViewConfiguration(*ed)) return;
            ed->command({"-vports", "r", kViewConfiguration});
            ed->command({"-vports", "d", kViewConfiguration});
        });
        if (layoutWasInModelSpace() && ed->sysvars().getString("CTAB").value_or("Model") != "Model")
            ed->command({"mspace"});
        layoutWasInModelSpace() = false;
    });
}

std::string FrameValueOf(const FrameRecord& frame, const StampTemplateEntry& entry, int attributeId) {
    for (int k = 0; k < entry.attributeCount() && k < static_cast<int>(frame.values.size()); ++k)
        if (entry.attributeIds[k] == attributeId) return frame.values[k];
    return {};
}

int RequiredAttributeId(int code) {
    int id = -1;
    return GetAttributeIdByRequired(code, &id) > 0 ? id : -1;
}

CheckinChoices& CheckinState() {
    static CheckinChoices state;
    return state;
}

std::string GetDwgVersionName(const cad::Database& db, std::string* printed) {
    struct Row {
        int version;
        const char* line;
        const char* text;
    };
    static const Row rows[] = {
        {1009, "\nR11 and R12\n", "AutoCAD R11/R12"},
        {1010, "\nR11 and R12\n", "AutoCAD R11/R12"},
        {1011, "\nR11 and R12\n", "AutoCAD R11/R12"},
        {1012, "\nR13\n", "AutoCAD R13"},
        {1013, "\nR14 (mid version).\n", "AutoCAD R14"},
        {1014, "\nR14 (final version).\n", "AutoCAD R14 "},
        {1500, "\nR15 development (Tahoe)\n", "AutoCAD R15"},
        {1015, "\nR15 final version (AutoCAD 2000 or above).\n", "AutoCAD 2000/2002"},
    };
    const char* line = "\nUnknown version.\n";
    const char* text = "AutoCAD未知版本";
    for (const Row& r : rows)
        if (r.version == db.readVersion) {
            line = r.line;
            text = r.text;
        }
    if (printed) *printed = line;
    return text;
}

int GetMotherSrcId() {
    const int id = ReadMotherId();
    return id > 0 && IsIdInDrSrcFiles(id) > 0 ? id : -1;
}

int GetFrameProjectId(StampTemplateEntry& entry, FrameRecord& frame) {
    const int project = GetTemplateProjectId(frame.templateId);
    // The next frame of the template starts with these values, up to its project name.
    for (int k = 0; k < entry.attributeCount() && k < static_cast<int>(frame.values.size()); ++k) {
        if (static_cast<size_t>(k) < entry.attributeValues.size()) entry.attributeValues[k] = frame.values[k];
        RemoveParagraphBreaks(frame.values[k]);
        if (entry.requiredTexts.size() > static_cast<size_t>(k) && entry.requiredTexts[k] == "1") break;
    }
    return project > 0 ? project : -1;
}

FrameRecord BuildFrameCopy(const FrameRecord& frame, const StampTemplateEntry& entry, int count) {
    FrameRecord copy;
    copy.templateId = frame.templateId;
    int slots = std::max(count, 0);
    for (int id : entry.attributeIds) slots = std::max(slots, id);
    copy.values.assign(static_cast<size_t>(slots), std::string());
    for (int k = 0; k < entry.attributeCount() && k < static_cast<int>(frame.values.size()); ++k)
        if (entry.attributeIds[k] > 0) copy.values[static_cast<size_t>(entry.attributeIds[k] - 1)] = frame.values[k];
    return copy;
}

std::string CopyValueOf(const FrameRecord& copy, int attributeId) {
    if (attributeId < 1 || attributeId > static_cast<int>(copy.values.size())) return {};
    return copy.values[static_cast<size_t>(attributeId - 1)];
}

bool CheckFrameDesigner(const FrameRecord& copy, int userId) {
    std::string me;
    if (FetchUserFirstName(userId, me) != 1) return false;
    const std::string value = CopyValueOf(copy, RequiredAttributeId(5));
    std::vector<std::string> names;
    int count = 0;
    if (!IsWordInList(me, value, names, count) || names.empty()) return false;
    for (const std::string& name : names) {
        const int id = GetUserIdByFirstName(name);
        if (id <= 0 || !IsTemplateProjectDesigner(id, copy.templateId)) return false;
    }
    return true;
}

std::function<void(CheckinPoint)>& CheckinWatch() {
    static std::function<void(CheckinPoint)> watch;
    return watch;
}

namespace {

void reach(CheckinPoint point) {
    if (const auto& watch = CheckinWatch()) watch(point);
}

// What a run changes in a frame, given back when the frame's rows go back.
struct FrameBefore {
    size_t index = 0;
    uint32_t fid = 0;
    int mode = 0;
};

// A version row written on a storage server: outside the run's transaction,
// so taken back by hand when the run does not commit.
struct LinkedRow {
    std::string server;
    int fid = 0;
    int version = 0;
};

enum class FrameResult { Stored, Skipped, Failed };

// One run of the check-in. Every frame, the source drawing and the rows they
// need are written in one transaction on one connection, each frame under a
// savepoint of its own: a frame that fails goes back alone and ends the run
// with the frames before it, and a run that is cut off anywhere before its
// commit leaves nothing.
class CheckinRun {
public:
    CheckinRun(const ui::Wnd* owner, dbops::Conn& conn, int& srcId, const std::string& cadVersion)
        : owner_(owner), conn_(conn), srcId_(srcId), cadVersion_(cadVersion) {
        notice_.stageId = choices_.nextStageId;
        notice_.nextUserId = choices_.nextUserId;
        notice_.nextUserName = choices_.nextUserName;
        notice_.text = "图纸信息：\r\n\r\n";
    }

    FrameResult storeFrame(size_t i);
    // Stores the source drawing, commits and saves the working drawing; false
    // when nothing of the run is kept.
    bool finish(dbops::stmt::Transaction& tx, bool ended);
    int count() const { return count_; }

private:
    FrameResult failed(FrameRecord& frame, const FrameBefore& before, int textId, const std::string* text) {
        putBack(frame, before);
        if (textId > 0) ShowResMessage(owner_, textId, kCaptionMaker);
        if (text) ShowTextMessage(owner_, *text, kCaptionMaker);
        return FrameResult::Failed;
    }
    static void putBack(FrameRecord& frame, const FrameBefore& before) {
        frame.mode = before.mode;
        if (frame.fid != before.fid) setFrameFileId(frame, before.fid);
    }
    void takeBackLinked(size_t from) {
        for (size_t k = from; k < linked_.size(); ++k)
            dbops::RemoveLinkedHistoryRow(conn_, linked_[k].server, linked_[k].fid, linked_[k].version);
        linked_.resize(std::min(from, linked_.size()));
    }
    // Nothing of the run stays: its rows, the rows it left on storage
    // servers, and what it wrote into the frames and the drawing.
    void undoAll(int motherBefore, bool motherWritten);

    const ui::Wnd* owner_;
    dbops::Conn& conn_;
    int& srcId_;
    const std::string& cadVersion_;
    const CheckinChoices& choices_ = CheckinState();
    const int user_ = ReadUID();
    bool srcReady_ = false;
    int count_ = 0;
    std::vector<int> projects_;
    StageNotice notice_;
    std::vector<FrameBefore> stored_;
    std::vector<LinkedRow> linked_;
};

FrameResult CheckinRun::storeFrame(size_t i) {
    std::vector<FrameRecord>& frames = FrameList();
    std::vector<StampTemplateEntry>& templates = ModuleTemplateList();
    FrameRecord& frame = frames[i];
    dbops::stmt::Savepoint sp(conn_, "checkin_frame");
    if (!sp.begun()) return FrameResult::Failed;
    const FrameBefore before{i, frame.fid, frame.mode};
    const int t = FindTemplateIndex(templates, static_cast<int>(templates.size()), frame.templateId);
    if (t < 0) return failed(frame, before, 0, nullptr);
    StampTemplateEntry& entry = templates[t];
    const int project = GetFrameProjectId(entry, frame);
    if (project < 0) return failed(frame, before, 34, nullptr);
    const int status = ReadProjectStatus(project);
    if (status < 0) return failed(frame, before, 5, nullptr);
    if (status == 1) return failed(frame, before, 27, nullptr);
    frame.projectId = project;
    std::string server;
    const int dbsn = GetProjectDbSn(project, server);
    if (dbsn < 0) return failed(frame, before, 5, nullptr);
    if (IsUserInProject(project, user_) < 1) return failed(frame, before, 22, nullptr);
    int storedId = 0;
    if (frame.fid > 0 && IsFidInDrFiles(static_cast<int>(frame.fid)) > 0) {
        if (CallGetWriteDwgRight(static_cast<int>(frame.fid), user_) <= 0) {
            char text[128];
            std::snprintf(text, sizeof text, "图档安全：您无权写入库列表中的第 %d 个图档", static_cast<int>(i) + 1);
            const std::string message = text;
            return failed(frame, before, 0, &message);
        }
        storedId = static_cast<int>(frame.fid);
    }
    const int current = getVersionFromFileHistory(storedId);
    // The designers are read from the dialog's copy, which holds what the
    // dialog typed there; run without the dialog, from the frame itself.
    const std::vector<FrameRecord>& copies = FrameCopies();
    const FrameRecord copy =
        i < copies.size() && copies[i].templateId == frame.templateId ? copies[i] : BuildFrameCopy(frame, entry, 0);
    if (!CheckFrameDesigner(copy, user_)) return failed(frame, before, 33, nullptr);
    if (std::find(projects_.begin(), projects_.end(), project) == projects_.end()) projects_.push_back(project);

    // The rows by mode.
    const StoreFrame store = storeFrameOf(frame, entry);
    int fid = 0;
    int version = 0;
    const bool update = storedId > 0 && srcId_ > 0 && (frame.mode == kModeOverwrite || frame.mode == kModeNewVersion);
    if (update) {
        if (!srcReady_) {
            std::string srcServer;
            if (dbops::GetSrcFileServerIp(conn_, srcId_, srcServer) < 0) return failed(frame, before, 0, nullptr);
            srcReady_ = true;
        }
        fid = storedId;
        version = frame.mode == kModeNewVersion ? current + 1 : current;
        if (UpdateDrAttributes(conn_, store, frame.nextStageId, project, fid, version, srcId_) != 0)
            return failed(frame, before, 0, nullptr);
        const int row = frame.mode == kModeNewVersion
                            ? InsertFileHistory(conn_, fid, version, choices_.nextUserId, user_, frame.nextStageId,
                                                frame.sizeCode, frame.desc)
                            : UpdateFileHistory(conn_, fid, version, choices_.nextUserId, user_, frame.nextStageId);
        if (row != 0) return failed(frame, before, 0, nullptr);
    } else {
        const bool srcWasReady = srcReady_;
        const int srcBefore = srcId_;
        if (!srcReady_) {
            srcId_ = InsertSrcFileRow(conn_, server);
            if (srcId_ < 0) return failed(frame, before, 0, nullptr);
            srcReady_ = true;
        }
        // One id for the drawing row and its version row.
        fid = GetTableNewId(conn_, "FID", "DrFiles");
        if (fid < 0) {
            // The source row goes back with the frame that made it.
            sp.rollback();
            srcReady_ = srcWasReady;
            srcId_ = srcBefore;
            putBack(frame, before);
            return FrameResult::Skipped;
        }
        if (InsertFileHistory(conn_, fid, 0, choices_.nextUserId, user_, frame.nextStageId, frame.sizeCode,
                              frame.desc) != 0)
            return failed(frame, before, 0, nullptr);
        StampTemplateEntry all;
        if (LoadAttributeNameList(all) != 0) return failed(frame, before, 0, nullptr);
        std::vector<int> attributeList;
        for (int k = 1; k <= all.attributeCount(); ++k) attributeList.push_back(k);
        if (InsertDrFileAndAttributes(conn_, fid, store, attributeList, frame.nextStageId, project, srcId_,
                                      cadVersion_) != fid)
            return failed(frame, before, 0, nullptr);
        const std::string key = frameKeyText(frame, entry);
        if (!key.empty() && UpdateDrFileName(conn_, fid, key + "_" + std::to_string(fid)) != 0)
            return failed(frame, before, 0, nullptr);
        frame.mode = kModeNewVersion;
    }
    reach(CheckinPoint::FrameRows);

    const std::string flagText = std::to_string(frame.flags);
    SetEntityText(frame.flagAttrId, &flagText, nullptr, nullptr, nullptr);
    SetEntityText(frame.descAttrId, &frame.desc, nullptr, nullptr, nullptr);
    setFrameFileId(frame, static_cast<uint32_t>(fid));

    std::vector<std::string> newNames, refPaths;
    if (count_ == 0) {
        CollectDrawingXrefs(srcId_, newNames, refPaths);
        if (!WriteDrawingXrefs(conn_, srcId_, newNames, refPaths)) return failed(frame, before, 0, nullptr);
        newNames.clear();
        refPaths.clear();
    }
    if (!WblockFrameToFile(frame, fid, version, newNames, refPaths, srcId_, choices_.cutOption, choices_.bindOption))
        return failed(frame, before, 0, nullptr);
    reach(CheckinPoint::FrameCut);
    const size_t linkedBefore = linked_.size();
    const bool stored = dbsn == 0 ? WriteFrameDwgToHistory(conn_, fid, version, newNames, refPaths, srcId_)
                                  : WriteFrameDwgToLinkedHistory(conn_, server, fid, version, newNames, refPaths,
                                                                 srcId_);
    if (!stored) return failed(frame, before, 0, nullptr);
    // A new version row on a storage server stays there whatever this run does.
    if (dbsn != 0 && frame.mode != kModeOverwrite) linked_.push_back({server, fid, version});
    notice_.projectId = project;
    if (choices_.notify) {
        std::string stageName;
        GetDrawingNoticeText(conn_, fid, frame.nextStageId, stageName, notice_.text);
        notice_.text += "\r\n";
        notice_.subject = "图纸阶段任务通知";
        SetDrFileMsgId(conn_, fid);
        notice_.drawings.push_back(fid);
    }
    // The rights go with the frame: a failed write takes the frame back.
    if (CallWriteOneFidRightToDB(conn_, frame, fid) < 0 && FindSheetguardExport("writeOneFidRightToDB")) {
        sp.rollback();
        takeBackLinked(linkedBefore);
        if (choices_.notify) notice_.drawings.pop_back();
        const std::string message = "图档安全：第 " + std::to_string(i + 1) + " 个图档的权限写入失败，该图档未入库";
        return failed(frame, before, 0, &message);
    }
    if (!UpdateFileSizes(conn_, fid, version, true))
        ShowTextMessage(owner_, "刷新子图文件大小字段失败！", kCaptionMaker);
    if (!sp.keep()) {
        takeBackLinked(linkedBefore);
        putBack(frame, before);
        return FrameResult::Failed;
    }
    stored_.push_back(before);
    ++count_;
    return FrameResult::Stored;
}

void CheckinRun::undoAll(int motherBefore, bool motherWritten) {
    takeBackLinked(0);
    std::vector<FrameRecord>& frames = FrameList();
    for (const FrameBefore& before : stored_)
        if (before.index < frames.size()) putBack(frames[before.index], before);
    stored_.clear();
    count_ = 0;
    if (motherWritten) {
        auto* ed = cad::Editor::current();
        if (ed && ed->database()) WriteMotherId(*ed->database(), motherBefore);
    }
}

bool CheckinRun::finish(dbops::stmt::Transaction& tx, bool ended) {
    cad::Editor* ed = cad::Editor::current();
    cad::Database* db = ed ? ed->database() : nullptr;
    if (!db) return false;
    const int motherBefore = ReadMotherId(*db);
    const std::string ownPath = SourceOwnPath();
    std::vector<std::string> names;
    bool ok = WriteSourceFile(srcId_, names);
    reach(CheckinPoint::SourceFile);
    if (ok) {
        std::string server;
        const int where = dbops::GetSrcFileServerIp(conn_, srcId_, server);
        if (where == 0) {
            ok = UpdateSrcDwgBlob(conn_, srcId_);
        } else if (where > 0) {
            // The storage server's copy is committed before the run's rows, which wait for it.
            ok = InsertSrcDwgBlob(server, srcId_);
            if (ok && !UpdateFileSizes(conn_, srcId_, 0, false))
                ShowTextMessage(owner_, "刷新母图文件大小字段失败！", kCaptionMaker);
        } else {
            ok = false;
        }
    }
    if (!ok) {
        tx.rollback();
        undoAll(motherBefore, true);
        ShowResMessage(owner_, kMsgSourceStoreFailed, kCaptionMaker);
        return false;
    }
    reach(CheckinPoint::SourceStored);
    // The working drawing is written beside its file before the commit and
    // takes the file's place right after it: the file names the stored
    // drawings once they are stored, and never ones that are not.
    bool written = false, committed = false;
    SetSaveAsFlag(1);
    const int saved = ed->saveAs(ownPath, [&] {
        written = true;
        reach(CheckinPoint::DrawingStaged);
        committed = tx.commit();
        return committed;
    });
    if (!committed) {
        SetSaveAsFlag(0);
        tx.rollback();
        undoAll(motherBefore, true);
        // A drawing that cannot be saved would not name what is stored.
        if (!written) ShowTextMessage(owner_, kDrawingNotSaved, kCaptionMaker);
        return false;
    }
    if (saved != cad::RTNORM) SaveWorkingDrawingAs(ownPath);
    State().currentDrawingPath = ownPath;
    reach(CheckinPoint::Committed);
    if (!ended) {
        if (choices_.notify) SendStageNotice(conn_, notice_);
        if (choices_.reviewNotice) SendReviewNotice(projects_);
    }
    return true;
}

}  // namespace

int CheckInFrames(const ui::Wnd* owner, const std::function<void()>& step, int& srcId) {
    srcId = GetMotherSrcId();
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return 0;
    cad::Editor* ed = cad::Editor::current();
    cad::Database* db = ed ? ed->database() : nullptr;
    if (!db) return -1;
    // The version goes into the catalogue only (the 2004 build's is the
    // release the user works in): a line about the file's format among the
    // check-in's messages tells the user nothing.
    const std::string cadVersion = CurrentBuild().release2004Extras ? GetAcadReleaseName() : GetDwgVersionName(*db);
    SwitchToModelView();
    // Every way out of the run gives the user's view back; the drawing is
    // saved with it given back.
    struct ViewBack {
        bool back = false;
        void now() {
            if (!back) RestoreView();
            back = true;
        }
        ~ViewBack() { now(); }
    } viewBack;
    reach(CheckinPoint::Begun);

    dbops::stmt::Transaction tx(conn);
    if (!tx.begun()) return 0;
    CheckinRun run(owner, conn, srcId, cadVersion);
    const CheckinChoices& choices = CheckinState();
    std::vector<FrameRecord>& frames = FrameList();
    bool ended = false;
    for (size_t i = 0; i < frames.size() && !ended; ++i) {
        FrameRecord& frame = frames[i];
        frame.nextStageId = choices.nextStageId;
        if (frame.flags & kFrameValuesChanged) {
            frame.flags &= ~kFrameValuesChanged;
            WriteFrameAttributeValues(frame);
            WriteFrameTextValues(frame);
        }
        if (!(frame.flags & kFrameChosen)) continue;
        switch (run.storeFrame(i)) {
            case FrameResult::Failed: ended = true; break;
            case FrameResult::Skipped: break;
            case FrameResult::Stored:
                if (step) step();
                reach(CheckinPoint::FrameStored);
                break;
        }
    }
    if (run.count() == 0) return 0;
    viewBack.now();
    return run.finish(tx, ended) ? run.count() : 0;
}

}  // namespace sigil
