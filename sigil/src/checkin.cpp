// The check-in core: rows, cut, store and rights of each chosen frame in one
// transaction on the check-in's connection.
#include "checkin.h"

#include <algorithm>
#include <cstdio>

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
#include "notices.h"
#include "notification.h"
#include "queries.h"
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

int CheckInFrames(const ui::Wnd* owner, const std::function<void()>& step, int& srcId) {
    srcId = GetMotherSrcId();
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return 0;
    cad::Editor* ed = cad::Editor::current();
    cad::Database* db = ed ? ed->database() : nullptr;
    if (!db) return -1;
    std::string printed;
    const std::string cadVersion = GetDwgVersionName(*db, &printed);
    ed->print(printed);
    SwitchToModelView();
    // Every way out of the run gives the user's view back.
    struct ViewBack {
        ~ViewBack() { RestoreView(); }
    } viewBack;

    const CheckinChoices& choices = CheckinState();
    const int user = ReadUID();
    std::vector<FrameRecord>& frames = FrameList();
    std::vector<StampTemplateEntry>& templates = ModuleTemplateList();
    bool srcReady = false;
    int count = 0;
    std::vector<int> projects;
    StageNotice notice;
    notice.stageId = choices.nextStageId;
    notice.nextUserId = choices.nextUserId;
    notice.nextUserName = choices.nextUserName;
    notice.text = "图纸信息：\r\n\r\n";

    // A frame that fails ends the run: what was stored stays, no notice goes.
    auto fail = [&](dbops::stmt::Transaction& tx, int textId, const std::string* text) {
        tx.rollback();
        if (textId > 0) ShowResMessage(owner, textId, kCaptionMaker);
        if (text) ShowTextMessage(owner, *text, kCaptionMaker);
        return count;
    };

    for (size_t i = 0; i < frames.size(); ++i) {
        FrameRecord& frame = frames[i];
        frame.nextStageId = choices.nextStageId;
        if (frame.flags & kFrameValuesChanged) {
            frame.flags &= ~kFrameValuesChanged;
            WriteFrameAttributeValues(frame);
            WriteFrameTextValues(frame);
        }
        if (!(frame.flags & kFrameChosen)) continue;

        dbops::stmt::Transaction tx(conn);
        if (!tx.begun()) return count;
        const int t = FindTemplateIndex(templates, static_cast<int>(templates.size()), frame.templateId);
        if (t < 0) return fail(tx, 0, nullptr);
        StampTemplateEntry& entry = templates[t];
        const int project = GetFrameProjectId(entry, frame);
        if (project < 0) return fail(tx, 34, nullptr);
        const int status = ReadProjectStatus(project);
        if (status < 0) return fail(tx, 5, nullptr);
        if (status == 1) return fail(tx, 27, nullptr);
        frame.projectId = project;
        std::string server;
        const int dbsn = GetProjectDbSn(project, server);
        if (dbsn < 0) return fail(tx, 5, nullptr);
        if (IsUserInProject(project, user) < 1) return fail(tx, 22, nullptr);
        int storedId = 0;
        if (frame.fid > 0 && IsFidInDrFiles(static_cast<int>(frame.fid)) > 0) {
            if (CallGetWriteDwgRight(static_cast<int>(frame.fid), user) <= 0) {
                char text[128];
                std::snprintf(text, sizeof text, "图档安全：您无权写入库列表中的第 %d 个图档", static_cast<int>(i) + 1);
                const std::string message = text;
                return fail(tx, 0, &message);
            }
            storedId = static_cast<int>(frame.fid);
        }
        const int current = getVersionFromFileHistory(storedId);
        // The designers are read from the dialog's copy, which holds what the
        // dialog typed there; run without the dialog, from the frame itself.
        const std::vector<FrameRecord>& copies = FrameCopies();
        const FrameRecord copy = i < copies.size() && copies[i].templateId == frame.templateId
                                     ? copies[i]
                                     : BuildFrameCopy(frame, entry, 0);
        if (!CheckFrameDesigner(copy, user)) return fail(tx, 33, nullptr);
        if (std::find(projects.begin(), projects.end(), project) == projects.end()) projects.push_back(project);

        // The rows by mode, all on this frame's transaction.
        const StoreFrame store = storeFrameOf(frame, entry);
        int fid = 0;
        int version = 0;
        const bool update = storedId > 0 && srcId > 0 && (frame.mode == kModeOverwrite || frame.mode == kModeNewVersion);
        if (update) {
            if (!srcReady) {
                std::string srcServer;
                if (GetSrcFileServerIp(srcId, srcServer) < 0) return fail(tx, 0, nullptr);
                srcReady = true;
            }
            fid = storedId;
            version = frame.mode == kModeNewVersion ? current + 1 : current;
            if (UpdateDrAttributes(conn, store, frame.nextStageId, project, fid, version, srcId) != 0)
                return fail(tx, 0, nullptr);
            const int row = frame.mode == kModeNewVersion
                                ? InsertFileHistory(conn, fid, version, choices.nextUserId, user, frame.nextStageId,
                                                    frame.sizeCode, frame.desc)
                                : UpdateFileHistory(conn, fid, version, choices.nextUserId, user, frame.nextStageId);
            if (row != 0) return fail(tx, 0, nullptr);
        } else {
            if (!srcReady) {
                srcId = InsertSrcFileRow(conn, server);
                if (srcId < 0) return fail(tx, 0, nullptr);
                srcReady = true;
            }
            // One id for the drawing row and its version row.
            fid = GetTableNewId(conn, "FID", "DrFiles");
            if (fid < 0) {
                tx.rollback();
                continue;
            }
            if (InsertFileHistory(conn, fid, 0, choices.nextUserId, user, frame.nextStageId, frame.sizeCode,
                                  frame.desc) != 0)
                return fail(tx, 0, nullptr);
            StampTemplateEntry all;
            if (LoadAttributeNameList(all) != 0) return fail(tx, 0, nullptr);
            std::vector<int> attributeList;
            for (int k = 1; k <= all.attributeCount(); ++k) attributeList.push_back(k);
            if (InsertDrFileAndAttributes(conn, fid, store, attributeList, frame.nextStageId, project, srcId,
                                          cadVersion) != fid)
                return fail(tx, 0, nullptr);
            const std::string key = frameKeyText(frame, entry);
            if (!key.empty() && UpdateDrFileName(conn, fid, key + "_" + std::to_string(fid)) != 0)
                return fail(tx, 0, nullptr);
            frame.mode = kModeNewVersion;
        }

        const std::string flagText = std::to_string(frame.flags);
        SetEntityText(frame.flagAttrId, &flagText, nullptr, nullptr, nullptr);
        SetEntityText(frame.descAttrId, &frame.desc, nullptr, nullptr, nullptr);
        setFrameFileId(frame, static_cast<uint32_t>(fid));

        std::vector<std::string> newNames, refPaths;
        if (i == 0 || count == 0) {
            CollectDrawingXrefs(srcId, newNames, refPaths);
            if (!WriteDrawingXrefs(conn, srcId, newNames, refPaths)) return fail(tx, 0, nullptr);
            newNames.clear();
            refPaths.clear();
        }
        if (!WblockFrameToFile(frame, fid, version, newNames, refPaths, srcId, choices.cutOption,
                               choices.bindOption)) {
            setFrameFileId(frame, 0);
            return fail(tx, 0, nullptr);
        }
        const bool stored = dbsn == 0
                                ? WriteFrameDwgToHistory(conn, fid, version, newNames, refPaths, srcId)
                                : WriteFrameDwgToLinkedHistory(conn, server, fid, version, newNames, refPaths, srcId);
        if (!stored) {
            setFrameFileId(frame, 0);
            return fail(tx, 0, nullptr);
        }
        // A new version row on a storage server is not in this transaction:
        // it is taken back by hand when the frame does not commit.
        const bool linkedNew = dbsn != 0 && frame.mode != kModeOverwrite;
        auto undoLinked = [&] {
            if (linkedNew) dbops::RemoveLinkedHistoryRow(conn, server, fid, version);
        };
        notice.projectId = project;
        if (choices.notify) {
            std::string stageName;
            GetDrawingNoticeText(conn, fid, frame.nextStageId, stageName, notice.text);
            notice.text += "\r\n";
            notice.subject = "图纸阶段任务通知";
            SetDrFileMsgId(conn, fid);
            notice.drawings.push_back(fid);
        }
        // The rights go with the frame: a failed write takes the frame back.
        if (CallWriteOneFidRightToDB(conn, frame, fid) < 0 && FindSheetguardExport("writeOneFidRightToDB")) {
            setFrameFileId(frame, 0);
            tx.rollback();
            undoLinked();
            const std::string message =
                "图档安全：第 " + std::to_string(i + 1) + " 个图档的权限写入失败，该图档未入库";
            return fail(tx, 0, &message);
        }
        if (!tx.commit()) {
            setFrameFileId(frame, 0);
            undoLinked();
            return count;
        }
        ++count;
        if (!UpdateFileSizes(fid, version, true)) ShowTextMessage(owner, "刷新子图文件大小字段失败！", kCaptionMaker);
        if (step) step();
    }

    if (choices.notify) SendStageNotice(conn, notice);
    if (choices.reviewNotice) SendReviewNotice(projects);
    return count;
}

}  // namespace sigil
