// The check-in core: rows, cut, store and rights of each chosen frame in one
// transaction on the check-in's connection.
#include "checkin.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "adodb/adodb.h"
#include "build.h"
#include "cad/database.h"
#include "cad/editor.h"
#include "cad/tables.h"
#include "dbops/drawings/checkin.h"
#include "dbops/drawings/lookups.h"
#include "dbops/drawings/store.h"
#include "dbops/review/links.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "dbops/sql/write_refusal.h"
#include "drawing_ops.h"
#include "drawing_store.h"
#include "framekit/source_record.h"
#include "frame_cut.h"
#include "messages.h"
#include "module.h"
#include "notices.h"
#include "notification.h"
#include "queries.h"
#include "release2004.h"
#include "sheetguard_binding.h"
#include "source_drawing.h"
#include "stamp_command.h"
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
    for (size_t k = 0; k < entry.attributeIds.size(); ++k)
        s.carried.push_back(k < frame.textIds.size() && !frame.textIds[k].empty());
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

CheckinReport& lastReport() {
    static CheckinReport report;
    return report;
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

// Why a frame is not stored: a text of the string table or one of its own.
struct FrameStop {
    size_t index = 0;
    int textId = 0;
    std::string text;
    std::string reason() const { return textId > 0 ? LoadResString(textId) : text; }
    void show(const ui::Wnd* owner) const {
        if (textId > 0) ShowResMessage(owner, textId, kCaptionMaker);
        else ShowTextMessage(owner, text, kCaptionMaker);
    }
};

// A frame checked, bound and cut before the run takes the write lock, with
// the ids and the version it was cut for.
struct PreparedFrame {
    FrameBefore before;
    int project = 0;
    int dbsn = 0;
    std::string server;
    bool update = false;
    bool checkSource = false;  // the first update verifies the recorded source row
    bool newSource = false;    // the first new drawing makes the run's source row
    int fid = 0;
    int version = 0;
    StoreFrame store;
    std::vector<int> attributeList;
    std::string key;
    bool numberLetStand = false;  // the user let a number already in the project stand
    std::vector<std::string> newNames, refPaths;
};

// A frame file already cut, kept for the next attempt while its ids hold.
struct Cut {
    int fid = 0;
    int version = 0;
    int srcId = 0;
    std::vector<std::string> newNames, refPaths;
};

constexpr int kMaxAttempts = 8;
constexpr int kMsgProjectMissing = 34;
constexpr int kMsgNoConnection = 5;
constexpr int kMsgProjectFinished = 27;
constexpr int kMsgNotInProject = 22;
constexpr int kMsgNotDesigner = 33;
constexpr const char* kTemplateMissing = "图框的模板不在模板列表中，图框未入库";
constexpr const char* kSourceRowUnreadable = "读取源图记录失败，图框未入库";
constexpr const char* kSourceRowFailed = "写入源图记录失败，图框未入库";
constexpr const char* kNoNewId = "取新图档编号失败，图框未入库";
constexpr const char* kRowsFailed = "写入图档记录失败，图框未入库";
constexpr const char* kAttributeListFailed = "读取属性列表失败，图框未入库";
constexpr const char* kNumberDeclined = "图号已存在，图框未入库";
constexpr const char* kReferencesFailed = "写入参照文件记录失败，图框未入库";
constexpr const char* kCutFailed = "切割图框失败，图框未入库";
constexpr const char* kFrameFileFailed = "图框文件入库失败，图框未入库";
constexpr const char* kCatalogBusy = "图库正忙（其他工作站正在写入），图框未入库，请稍后再试";
constexpr const char* kLostRace = "其他工作站正在入库同一图档，图框未入库，请稍后再试";
constexpr const char* kCommitFailed = "提交入库失败，图框未入库";
constexpr const char* kOverwriteDeclined = "未覆盖数据库中的最新版本，图框未入库";

// One run of the check-in. Every frame is checked, cut and written to its
// file, and the source drawing and the working drawing are written, before
// the run takes the write lock; under the lock it only writes the rows and
// the files into them and commits, so the catalog is never held while the
// run cuts, asks or shows anything. Every frame's rows are kept together in
// one transaction, each frame under a savepoint: a frame that fails makes
// the run start again with the frames before it (its own "File" value is not
// in the saved drawing), and a run that is cut off anywhere before its
// commit leaves nothing. A version or an id that another workstation took
// meanwhile makes the run cut again for the ones the lock gave.
class CheckinRun {
public:
    CheckinRun(const ui::Wnd* owner, dbops::Conn& conn, int& srcId, const std::string& cadVersion)
        : owner_(owner), conn_(conn), srcId_(srcId), motherSrc_(srcId), cadVersion_(cadVersion) {
        if (cad::Database* db = workingDatabase()) versionsBefore_ = framekit::ReadFrameVersions(*db);
    }

    // Prepares the chosen frames; false when none is left to write.
    bool prepare(const std::function<void()>& step);
    // The source drawing, the rows and the commit; the working drawing takes
    // its file's place on the commit. The run is over when it answers true
    // or again() is false.
    bool write();
    bool again() const { return again_ && attempts_ < kMaxAttempts; }
    // Writes the source drawing and the working drawing beside its file,
    // then write() before the working drawing takes its file's place: true
    // when the run is committed.
    bool store(cad::Editor& ed, const std::string& ownPath);
    // Shows what the run has to say, now that nothing of it is held, and
    // fills the report; a stop that a summary of the report tells after the
    // run is not shown here as well.
    void speak(bool summaryFollows);
    int count() const { return committed_ ? static_cast<int>(prepared_.size()) : 0; }

private:
    bool prepareFrame(size_t i, int& nextFid, const std::function<void()>& step);
    // The frame's rows and file under the open transaction; false with the
    // reason recorded.
    bool writeFrame(PreparedFrame& p, bool first);
    void stop(size_t index, int textId, const std::string& text, bool endsRun);
    // What the catalog itself refused of this attempt's writes (a moved-out
    // project, a read-only or a busy catalog), else the run's own text.
    std::string named(const std::string& text) const {
        const char* refusal = dbops::WriteRefusalText(writeMark_);
        return refusal ? refusal : text;
    }
    bool lost(size_t index, int version, int fid, int src);
    static void putBack(FrameRecord& frame, const FrameBefore& before) {
        frame.mode = before.mode;
        if (frame.fid != before.fid) setFrameFileId(frame, before.fid);
    }
    void takeBackLinked() {
        for (const LinkedRow& row : linked_)
            dbops::RemoveLinkedHistoryRow(conn_, row.server, row.fid, row.version);
        linked_.clear();
    }
    // Nothing of the attempt stays: its rows on storage servers and what it
    // wrote into the frames and the drawing.
    void undo();
    static cad::Database* workingDatabase() {
        cad::Editor* ed = cad::Editor::current();
        return ed ? ed->database() : nullptr;
    }
    // The version an overwrite of the stored drawing rewrites: the one the
    // drawing came from, or for a drawing that names none the newest once
    // the user agrees; -1 with the frame refused.
    int overwrittenVersion(size_t i, int fid);

    const ui::Wnd* owner_;
    dbops::Conn& conn_;
    int& srcId_;
    const int motherSrc_;
    const std::string& cadVersion_;
    const CheckinChoices& choices_ = CheckinState();
    const int user_ = ReadUID();
    int motherBefore_ = -1;
    int attempts_ = 0;
    uint64_t writeMark_ = 0;  // adodb::FailureMark() as the attempt's writes began
    bool again_ = false;
    bool lostRace_ = false;
    bool committed_ = false;
    bool committing_ = false;
    size_t limit_ = SIZE_MAX;  // frames from here on are not attempted
    std::optional<FrameStop> end_;
    std::optional<FrameStop> failure_;  // the whole run's
    std::map<size_t, FrameStop> skipped_;
    std::map<size_t, int> fidSeen_, versionSeen_;
    int srcSeen_ = -1;
    std::map<size_t, Cut> cuts_;
    std::map<size_t, bool> numberAnswers_;  // by frame: let a repeated drawing number stand
    std::map<size_t, bool> overwriteAnswers_;  // by frame: overwrite the newest of a drawing naming no version
    framekit::FrameVersions versionsBefore_;   // what the working drawing said it came from
    std::set<size_t> barCoded_;             // frames given a bar code of their own
    // The working drawing's boxes, walked once for every cut of the run.
    std::optional<FrameCutIndex> cutIndex_;
    std::set<size_t> stepped_;
    std::vector<PreparedFrame> prepared_;
    std::vector<std::string> xrefNames_, xrefPaths_;
    // The stored copy of each reference path, as this run's rows name it.
    dbops::ReferenceCopies xrefCopies_;
    std::vector<int> projects_;
    StageNotice notice_;
    std::vector<LinkedRow> linked_;
    std::vector<std::string> notes_;
};

void CheckinRun::stop(size_t index, int textId, const std::string& text, bool endsRun) {
    FrameStop s{index, textId, text};
    // Refused under the lock: the run starts again without the frame.
    if (committing_) again_ = true;
    if (endsRun) {
        end_ = s;
        limit_ = index;
    } else {
        skipped_[index] = s;
    }
}

// An id or a version the lock gave differs from the one the frame was cut
// for: the attempt goes back and the next one cuts for what the lock gave.
bool CheckinRun::lost(size_t index, int version, int fid, int src) {
    if (version >= 0) versionSeen_[index] = version;
    if (fid > 0) fidSeen_[index] = fid;
    if (src > 0) srcSeen_ = src;
    again_ = true;
    lostRace_ = true;
    return false;
}

bool CheckinRun::prepare(const std::function<void()>& step) {
    ++attempts_;
    again_ = false;
    lostRace_ = false;
    failure_.reset();
    prepared_.clear();
    projects_.clear();
    xrefNames_.clear();
    xrefPaths_.clear();
    srcId_ = motherSrc_;
    int nextFid = -1;
    std::vector<FrameRecord>& frames = FrameList();
    for (size_t i = 0; i < frames.size() && i < limit_; ++i) {
        if (!(frames[i].flags & kFrameChosen) || skipped_.count(i)) continue;
        if (!prepareFrame(i, nextFid, step)) break;
    }
    return !prepared_.empty();
}

bool CheckinRun::prepareFrame(size_t i, int& nextFid, const std::function<void()>& step) {
    std::vector<FrameRecord>& frames = FrameList();
    std::vector<StampTemplateEntry>& templates = ModuleTemplateList();
    FrameRecord& frame = frames[i];
    PreparedFrame p;
    p.before = {i, frame.fid, frame.mode};
    auto refuse = [&](int textId, const std::string& text) {
        putBack(frame, p.before);
        stop(i, textId, text, true);
        return false;
    };
    const int t = FindTemplateIndex(templates, static_cast<int>(templates.size()), frame.templateId);
    if (t < 0) return refuse(0, kTemplateMissing);
    StampTemplateEntry& entry = templates[t];
    const int project = GetFrameProjectId(entry, frame);
    if (project < 0) return refuse(kMsgProjectMissing, {});
    const int status = ReadProjectStatus(project);
    if (status < 0) return refuse(kMsgNoConnection, {});
    if (status == 1) return refuse(kMsgProjectFinished, {});
    frame.projectId = project;
    p.project = project;
    p.dbsn = GetProjectDbSn(project, p.server);
    if (p.dbsn < 0) return refuse(kMsgNoConnection, {});
    if (IsUserInProject(project, user_) < 1) return refuse(kMsgNotInProject, {});
    int storedId = 0;
    if (frame.fid > 0 && IsFidInDrFiles(static_cast<int>(frame.fid)) > 0) {
        if (CallGetWriteDwgRight(static_cast<int>(frame.fid), user_) <= 0) {
            char text[128];
            std::snprintf(text, sizeof text, "图档安全：您无权写入库列表中的第 %d 个图档", static_cast<int>(i) + 1);
            return refuse(0, text);
        }
        storedId = static_cast<int>(frame.fid);
    }
    const int current = getVersionFromFileHistory(storedId);
    // The designers are read from the dialog's copy, which holds what the
    // dialog typed there; run without the dialog, from the frame itself.
    const std::vector<FrameRecord>& copies = FrameCopies();
    const FrameRecord copy =
        i < copies.size() && copies[i].templateId == frame.templateId ? copies[i] : BuildFrameCopy(frame, entry, 0);
    if (!CheckFrameDesigner(copy, user_)) return refuse(kMsgNotDesigner, {});

    p.store = storeFrameOf(frame, entry);
    bool srcReady = !prepared_.empty();
    const bool updating = storedId > 0 && (frame.mode == kModeOverwrite || frame.mode == kModeNewVersion);
    // A drawing that names no source drawing (one stored before its checker
    // wrote the record) goes on with the source row of the frame's own
    // stored drawing: a version of it, never a second drawing.
    if (updating && srcId_ <= 0 && !srcReady) {
        const int stored = GetDrFileSrcFid(storedId);
        if (stored > 0 && IsIdInDrSrcFiles(stored) > 0) srcId_ = stored;
    }
    p.update = updating && srcId_ > 0;
    if (p.update) {
        if (!srcReady) {
            std::string srcServer;
            if (GetSrcFileServerIp(srcId_, srcServer) < 0) return refuse(0, kSourceRowUnreadable);
            p.checkSource = true;
        }
        p.fid = storedId;
        if (frame.mode == kModeOverwrite) {
            p.version = overwrittenVersion(i, storedId);
            if (p.version < 0) {
                putBack(frame, p.before);
                return true;
            }
        } else {
            p.version = current + 1;
            if (auto seen = versionSeen_.find(i); seen != versionSeen_.end())
                p.version = std::max(p.version, seen->second);
        }
    } else {
        if (!srcReady) {
            const int src = std::max(PeekTableNewId("id", "DrSrcFiles"), srcSeen_);
            if (src < 0) return refuse(0, kSourceRowFailed);
            srcId_ = src;
            p.newSource = true;
        }
        if (nextFid < 0) nextFid = PeekTableNewId("FID", "DrFiles");
        if (auto seen = fidSeen_.find(i); seen != fidSeen_.end()) nextFid = std::max(nextFid, seen->second);
        if (nextFid < 0) {
            // The source row goes with the frame that would have made it.
            if (p.newSource) srcId_ = motherSrc_;
            putBack(frame, p.before);
            stop(i, 0, kNoNewId, false);
            return true;
        }
        // A frame that names a stored drawing and goes in as a drawing of its
        // own is a second sheet: it takes a bar code of its own, once a run.
        if (frame.fid > 0 && barCoded_.insert(i).second) {
            GiveNewBarCode(frame);
            WriteFrameAttributeValues(frame);
            WriteFrameTextValues(frame);
        }
        p.store = storeFrameOf(frame, entry);
        p.fid = nextFid++;
        p.version = 0;
        StampTemplateEntry all;
        if (LoadAttributeNameList(all) != 0) return refuse(0, kAttributeListFailed);
        for (int k = 1; k <= all.attributeCount(); ++k) p.attributeList.push_back(k);
        // Asked now, with nothing held, and once a run: an attempt that starts
        // again takes the answer given before. The rows take the answer.
        auto numbers = dbops::Conn::PerCall();
        const int number = CheckFrameDrawingNumber(numbers, p.store, p.attributeList, project, [&](const std::string& n) {
            auto answer = numberAnswers_.find(i);
            if (answer == numberAnswers_.end()) answer = numberAnswers_.emplace(i, AskRepeatedDrawingNumber(n)).first;
            p.numberLetStand = answer->second;
            return p.numberLetStand;
        });
        if (number < 0) return refuse(0, kRowsFailed);
        if (number == 0) return refuse(0, kNumberDeclined);
        p.key = frameKeyText(frame, entry);
        frame.mode = kModeNewVersion;
    }
    if (std::find(projects_.begin(), projects_.end(), project) == projects_.end()) projects_.push_back(project);

    const std::string flagText = std::to_string(frame.flags);
    SetEntityText(frame.flagAttrId, &flagText, nullptr, nullptr, nullptr);
    SetEntityText(frame.descAttrId, &DescText(frame), nullptr, nullptr, nullptr);
    setFrameFileId(frame, static_cast<uint32_t>(p.fid));

    if (prepared_.empty()) CollectDrawingXrefs(srcId_, xrefNames_, xrefPaths_);
    // A cut made for the same ids in an earlier attempt still holds: the
    // drawing is as it was then.
    auto cut = cuts_.find(i);
    if (cut == cuts_.end() || cut->second.fid != p.fid || cut->second.version != p.version ||
        cut->second.srcId != srcId_ || !std::filesystem::exists(FrameFilePath(p.fid, p.version))) {
        Cut made{p.fid, p.version, srcId_, {}, {}};
        cad::Editor* ed = cad::Editor::current();
        if (!cutIndex_ && ed && ed->database()) cutIndex_.emplace(*ed->database());
        if (!WblockFrameToFile(frame, p.fid, p.version, made.newNames, made.refPaths, srcId_, choices_.cutOption,
                               choices_.bindOption, cutIndex_ ? &*cutIndex_ : nullptr)) {
            cuts_.erase(i);
            return refuse(0, kCutFailed);
        }
        cut = cuts_.insert_or_assign(i, std::move(made)).first;
    }
    p.newNames = cut->second.newNames;
    p.refPaths = cut->second.refPaths;
    reach(CheckinPoint::FrameCut);
    if (stepped_.insert(i).second && step) step();
    prepared_.push_back(std::move(p));
    return true;
}

int CheckinRun::overwrittenVersion(size_t i, int fid) {
    cad::Database* db = workingDatabase();
    const int cameFrom = db ? framekit::ReadFrameVersion(*db, fid) : -1;
    auto c = dbops::Conn::PerCall();
    int newest = -1;
    std::string text;
    const int checked = dbops::CheckOverwriteVersion(c, fid, cameFrom, newest, text);
    if (checked == 0) return cameFrom;
    if (checked == 2) {
        auto answer = overwriteAnswers_.find(i);
        if (answer == overwriteAnswers_.end())
            answer = overwriteAnswers_
                         .emplace(i, ShowTextMessage(owner_, text, kCaptionMaker, ui::MB_YESNO | ui::MB_ICONQUESTION) ==
                                         ui::IDYES)
                         .first;
        if (answer->second) return newest;
        text = kOverwriteDeclined;
    }
    stop(i, 0, checked < 0 ? kRowsFailed : text, false);
    return -1;
}

bool CheckinRun::writeFrame(PreparedFrame& p, bool first) {
    FrameRecord& frame = FrameList()[p.before.index];
    const size_t i = p.before.index;
    auto fail = [&](const std::string& text) {
        stop(i, 0, named(text), true);
        return false;
    };
    dbops::stmt::Savepoint sp(conn_, "checkin_frame");
    if (!sp.begun()) return fail(kRowsFailed);
    if (p.update) {
        if (p.checkSource) {
            std::string srcServer;
            if (dbops::GetSrcFileServerIp(conn_, srcId_, srcServer) < 0) return fail(kSourceRowUnreadable);
        }
        // The drawing's row is held from here to the commit: a version
        // another workstation stored meanwhile is seen, never written over.
        if (frame.mode == kModeOverwrite) {
            std::string refusal;
            const int version = dbops::TakeOverwriteVersion(conn_, p.fid, p.version, &refusal);
            if (version == dbops::kNewerVersionStored) return fail(refusal);
            if (version != p.version) return lost(i, -1, 0, 0);
        } else {
            const int current = dbops::LockLastVersion(conn_, p.fid);
            if (current < 0) return lost(i, -1, 0, 0);
            if (current + 1 != p.version) return lost(i, current + 1, 0, 0);
        }
        if (UpdateDrAttributes(conn_, p.store, frame.nextStageId, p.project, p.fid, p.version, srcId_) != 0)
            return fail(kRowsFailed);
        const int row = frame.mode == kModeNewVersion
                            ? InsertFileHistory(conn_, p.fid, p.version, choices_.nextUserId, user_,
                                                frame.nextStageId, frame.sizeCode, frame.desc)
                            : UpdateFileHistory(conn_, p.fid, p.version, choices_.nextUserId, user_,
                                                frame.nextStageId);
        if (row != 0) return fail(kRowsFailed);
    } else {
        if (p.newSource) {
            const int src = InsertSrcFileRow(conn_, p.server);
            if (src < 0) return fail(kSourceRowFailed);
            if (src != srcId_) return lost(i, -1, 0, src);
        }
        // One id for the drawing row and its version row.
        const int fid = GetTableNewId(conn_, "FID", "DrFiles");
        if (fid < 0) {
            // Refused by the catalog, no later frame gets an id either.
            if (const std::string text = named(kNoNewId); text != kNoNewId) return fail(text);
            stop(i, 0, kNoNewId, false);
            return false;
        }
        if (fid != p.fid) return lost(i, -1, fid, 0);
        if (InsertFileHistory(conn_, p.fid, 0, choices_.nextUserId, user_, frame.nextStageId, frame.sizeCode,
                              frame.desc) != 0)
            return fail(kRowsFailed);
        std::string numberTaken;
        const auto letStand = [&](const std::string& number) {
            if (!p.numberLetStand) numberTaken = number;
            return p.numberLetStand;
        };
        if (InsertDrFileAndAttributes(conn_, p.fid, p.store, p.attributeList, frame.nextStageId, p.project, srcId_,
                                      cadVersion_, letStand) != p.fid)
            return fail(numberTaken.empty() ? kRowsFailed : "该项目中已经存在图号： " + numberTaken + "，图框未入库");
        if (!p.key.empty() && UpdateDrFileName(conn_, p.fid, p.key + "_" + std::to_string(p.fid)) != 0)
            return fail(kRowsFailed);
    }
    reach(CheckinPoint::FrameRows);
    if (first) {
        xrefCopies_.clear();
        if (!WriteDrawingXrefs(conn_, srcId_, xrefNames_, xrefPaths_, &xrefCopies_)) return fail(kReferencesFailed);
    }
    const bool stored = p.dbsn == 0 ? WriteFrameDwgToHistory(conn_, p.fid, p.version, p.newNames, p.refPaths, srcId_,
                                                             &xrefCopies_)
                                    : WriteFrameDwgToLinkedHistory(conn_, p.server, p.fid, p.version, p.newNames,
                                                                   p.refPaths, srcId_, &xrefCopies_);
    if (!stored) return fail(kFrameFileFailed);
    // A stored drawing changed: whoever has it as a reference (a reviewer's
    // copy) is flagged and told, and brings it in at the next refresh.
    if (p.update && dbops::NoteDrawingChanged(conn_, p.fid, user_) != 1) return fail(kRowsFailed);
    // A new version row on a storage server stays there whatever this run does.
    if (p.dbsn != 0 && frame.mode != kModeOverwrite) linked_.push_back({p.server, p.fid, p.version});
    notice_.projectId = p.project;
    if (choices_.notify) {
        std::string stageName;
        GetDrawingNoticeText(conn_, p.fid, frame.nextStageId, stageName, notice_.text);
        notice_.text += "\r\n";
        notice_.subject = "图纸阶段任务通知";
        SetDrFileMsgId(conn_, p.fid);
        notice_.drawings.push_back(p.fid);
    }
    // The rights go with the frame: a failed write takes the frame back.
    if (CallWriteOneFidRightToDB(conn_, frame, p.fid) < 0 && FindSheetguardExport("writeOneFidRightToDB"))
        return fail("图档安全：第 " + std::to_string(i + 1) + " 个图档的权限写入失败，该图档未入库");
    // A frame stored here has its size with its content; one on a storage
    // server has it written here now.
    if (p.dbsn != 0 && !UpdateFileSizes(conn_, p.fid, p.version, true)) notes_.push_back("刷新子图文件大小字段失败！");
    if (!sp.keep()) return fail(kRowsFailed);
    reach(CheckinPoint::FrameStored);
    return true;
}

bool CheckinRun::write() {
    notice_ = StageNotice{};
    notice_.stageId = choices_.nextStageId;
    notice_.nextUserId = choices_.nextUserId;
    notice_.nextUserName = choices_.nextUserName;
    notice_.text = "图纸信息：\r\n\r\n";
    notes_.clear();
    writeMark_ = adodb::FailureMark();
    dbops::stmt::Transaction tx(conn_);
    if (!tx.begun()) {
        failure_ = FrameStop{0, 0, named(kCatalogBusy)};
        return false;
    }
    reach(CheckinPoint::Locked);
    for (size_t k = 0; k < prepared_.size(); ++k)
        if (!writeFrame(prepared_[k], k == 0)) return false;
    std::string server;
    const int where = dbops::GetSrcFileServerIp(conn_, srcId_, server);
    bool ok = where >= 0;
    if (where == 0) {
        ok = UpdateSrcDwgBlob(conn_, srcId_);
    } else if (where > 0) {
        // The storage server's copy is committed before the run's rows, which wait for it.
        ok = InsertSrcDwgBlob(server, srcId_);
        if (ok && !UpdateFileSizes(conn_, srcId_, 0, false)) notes_.push_back("刷新母图文件大小字段失败！");
    }
    if (!ok) {
        const std::string refusal = named({});
        failure_ = refusal.empty() ? FrameStop{0, kMsgSourceStoreFailed, {}} : FrameStop{0, 0, refusal};
        return false;
    }
    reach(CheckinPoint::SourceStored);
    committed_ = tx.commit();
    if (!committed_) failure_ = FrameStop{0, 0, named(kCommitFailed)};
    return committed_;
}

bool CheckinRun::store(cad::Editor& ed, const std::string& ownPath) {
    motherBefore_ = ReadMotherId(*ed.database());
    // The drawing saved with the run, and its source copy, say which version
    // each of its drawings now stands as; the preparation left it as it was.
    for (const PreparedFrame& p : prepared_) framekit::WriteFrameVersion(*ed.database(), p.fid, p.version);
    std::vector<std::string> names;
    const bool sourceWritten = WriteSourceFile(srcId_, names);
    reach(CheckinPoint::SourceFile);
    if (!sourceWritten) {
        failure_ = FrameStop{0, kMsgSourceStoreFailed, {}};
        undo();
        return false;
    }
    bool written = false;
    SetSaveAsFlag(1);
    committing_ = true;
    const int saved = ed.saveAs(ownPath, [&] {
        written = true;
        reach(CheckinPoint::DrawingStaged);
        return write();
    });
    committing_ = false;
    if (!committed_) {
        SetSaveAsFlag(0);
        // A drawing that cannot be saved would not name what is stored.
        if (!written) failure_ = FrameStop{0, 0, kDrawingNotSaved};
        undo();
        return false;
    }
    if (saved != cad::RTNORM) SaveWorkingDrawingAs(ownPath);
    return true;
}

void CheckinRun::undo() {
    takeBackLinked();
    std::vector<FrameRecord>& frames = FrameList();
    for (auto it = prepared_.rbegin(); it != prepared_.rend(); ++it)
        if (it->before.index < frames.size()) putBack(frames[it->before.index], it->before);
    if (cad::Database* db = workingDatabase()) {
        WriteMotherId(*db, motherBefore_);
        framekit::WriteFrameVersions(*db, versionsBefore_);
    }
}

void CheckinRun::speak(bool summaryFollows) {
    CheckinReport& report = lastReport();
    report = CheckinReport{};
    report.stored = count();
    if (lostRace_ && !committed_) failure_ = FrameStop{0, 0, kLostRace};
    for (const std::string& note : notes_) ShowTextMessage(owner_, note, kCaptionMaker);
    std::set<size_t> stored;
    if (committed_)
        for (const PreparedFrame& p : prepared_) stored.insert(p.before.index);
    const std::vector<FrameRecord>& frames = FrameList();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!(frames[i].flags & kFrameChosen) || stored.count(i)) continue;
        std::string reason;
        if (failure_) reason = failure_->reason();
        else if (auto s = skipped_.find(i); s != skipped_.end()) reason = s->second.reason();
        else if (end_ && end_->index == i) reason = end_->reason();
        else if (end_ && i > end_->index)
            reason = "入库在第 " + std::to_string(end_->index + 1) + " 个图框处中止，图框未入库";
        else continue;
        report.notStored.push_back("第 " + std::to_string(i + 1) + " 个图框：" + reason);
    }
    const bool summaryTells = summaryFollows && !report.notStored.empty();
    if (!summaryTells) {
        if (failure_) failure_->show(owner_);
        else if (end_) end_->show(owner_);
    }
    if (committed_ && !end_) {
        if (choices_.notify) SendStageNotice(conn_, notice_);
        if (choices_.reviewNotice) SendReviewNotice(projects_);
    }
}

// The process's hold on the turn: the lock file's descriptor, how many
// holders share it, and the process that took it (a child forked meanwhile
// holds a copy of the descriptor, not the turn).
struct TurnHold {
    int fd = -1;
    int holders = 0;
    pid_t taker = 0;
};
TurnHold& turnHold() {
    static TurnHold hold;
    return hold;
}

}  // namespace

CheckinTurn::CheckinTurn() {
    TurnHold& hold = turnHold();
    held_ = true;
    if (hold.holders > 0 && hold.taker == ::getpid()) {
        ++hold.holders;
        counted_ = true;
        return;
    }
    if (hold.holders > 0) {
        ::close(hold.fd);
        hold = TurnHold{};
    }
    std::string temp;
    // Without the folder there is nothing to share: the check-in fails on its own files.
    if (GetZTempPath(1024, temp) <= 0) return;
    const int fd = ::open((temp + "checkin.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        held_ = errno != EWOULDBLOCK;
        ::close(fd);
        return;
    }
    hold = TurnHold{fd, 1, ::getpid()};
    counted_ = true;
}

CheckinTurn::~CheckinTurn() { release(); }

void CheckinTurn::release() {
    held_ = false;
    if (!counted_) return;
    counted_ = false;
    TurnHold& hold = turnHold();
    if (hold.holders > 0 && --hold.holders == 0) {
        ::close(hold.fd);
        hold = TurnHold{};
    }
}

const CheckinReport& LastCheckinReport() { return lastReport(); }

std::string CheckinSummary(const CheckinReport& report) {
    constexpr int kMsgFramesStored = 15;
    std::string text = std::to_string(report.stored) + " " + LoadResString(kMsgFramesStored);
    if (!report.notStored.empty()) {
        text += "\n" + std::to_string(report.notStored.size()) + " 个图框未入库：";
        for (const std::string& line : report.notStored) text += "\n" + line;
    }
    return text;
}

int CheckInFrames(const ui::Wnd* owner, const std::function<void()>& step, int& srcId, bool summaryFollows) {
    lastReport() = CheckinReport{};
    CheckinTurn turn;
    if (!turn.held()) {
        ShowTextMessage(owner, kCheckinTurnTaken, kCaptionMaker);
        return 0;
    }
    srcId = GetMotherSrcId();
    auto conn = dbops::Conn::PerCall();
    if (!conn.ok()) return 0;
    cad::Editor* ed = cad::Editor::current();
    cad::Database* db = ed ? ed->database() : nullptr;
    if (!db) return -1;
    // The 2004 build stores the release the user works in; the others store
    // the drawing's format and say it on the command line.
    std::string cadVersion, formatLine;
    if (CurrentBuild().release2004Extras) {
        cadVersion = GetAcadReleaseName();
    } else {
        cadVersion = GetDwgVersionName(*db, &formatLine);
        ed->print(formatLine);
    }
    // Every way out of the run gives the user's view back; the drawing is
    // saved with it given back.
    struct ViewBack {
        bool back = true;
        void away() {
            if (back) SwitchToModelView();
            back = false;
        }
        void now() {
            if (!back) RestoreView();
            back = true;
        }
        ~ViewBack() { now(); }
    } viewBack;
    viewBack.away();
    reach(CheckinPoint::Begun);

    const CheckinChoices& choices = CheckinState();
    std::vector<FrameRecord>& frames = FrameList();
    for (FrameRecord& frame : frames) {
        frame.nextStageId = choices.nextStageId;
        if (frame.flags & kFrameValuesChanged) {
            frame.flags &= ~kFrameValuesChanged;
            WriteFrameAttributeValues(frame);
            WriteFrameTextValues(frame);
        }
    }
    CheckinRun run(owner, conn, srcId, cadVersion);
    const std::string ownPath = SourceOwnPath();
    for (;;) {
        viewBack.away();
        if (!run.prepare(step)) break;
        viewBack.now();
        if (run.store(*ed, ownPath) || !run.again()) break;
    }
    viewBack.now();
    const int count = run.count();
    if (count > 0) {
        State().currentDrawingPath = ownPath;
        reach(CheckinPoint::Committed);
    }
    turn.release();
    run.speak(summaryFollows);
    return count;
}

}  // namespace sigil
