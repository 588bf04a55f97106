// The run of dialog 136: every ticked frame checked in, its contents written
// out by the host's write-block, the referenced drawings packed and the whole
// drawing exported as the source, all before the catalog is written; then the
// rows and those files stored as one transaction.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/sds_resbuf.h"
#include "dbops/settings/workstation.h"
#include "drawing_walk.h"
#include "frame_checkin_dlg.h"
#include "framekit/frame_reading.h"
#include "framekit/source_record.h"
#include "modify_frame_attr_dlg.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
#include "win/files.h"
#include "win/paths.h"
#include "zip/zip_utility.h"

namespace tessel {

namespace sds = cad::sds;
namespace fs = std::filesystem;

namespace {

// Whole kilobytes of a regular file; -1 when it cannot be read.
double sizeInKB(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<double>(st.st_size / 1024);
}

bool question(const char* text) {
    ui::MessageBox(MainWnd(), text, "提示", ui::MB_OK | ui::MB_ICONQUESTION);
    return false;
}

// Why a run stored a frame (or anything) not: the first reason is told once the run is over.
constexpr const char* kSourceRowUnreadable = "读取源图记录失败，图框未入库！";
constexpr const char* kSourceRowFailed = "写入源图记录失败，图框未入库！";
constexpr const char* kReferencesFailed = "写入参照文件记录失败，图框未入库！";
constexpr const char* kRowsFailed = "写入图档记录失败，图框未入库！";
constexpr const char* kNumberUnreadable = "读取图号失败，图框未入库！";
constexpr const char* kCutFailed = "切割图框失败，图框未入库！";
constexpr const char* kFrameFileFailed = "图框文件入库失败，图框未入库！";
constexpr const char* kNoNewId = "取新图档编号失败，图框未入库！";
constexpr const char* kSourceFailed = "源图入库失败，图框未入库！";
// Stored, but the drawing's file could not take the saved copy naming the
// stored drawings: the drawing open holds the names until it is saved.
constexpr const char* kStoredNotSaved = "图框已入库，但当前图未能保存，图中记下的入库图号尚未写入图形文件，请保存当前图！";
constexpr const char* kCatalogBusy = "图库正忙（其他工作站正在写入），图框未入库，请稍后再试！";
// Preparations of one run at most: each further one follows an id another
// workstation took or a frame the catalog refused.
constexpr int kMaxAttempts = 8;

// What the check-in stores as the CAD release of a new drawing.
constexpr const char* kReleaseName = "IntelliCAD";

// The FILE attribute following the insert; null name when it has none.
EntityName fileAttribute(EntityName insert, std::string& value) {
    EntityName e = insert;
    for (;;) {
        EntityName next;
        ResBuf l;
        if (sds::entnext(e, next) != RTNORM || sds::entget(next, l) != RTNORM || TextOf(l, 0) != "ATTRIB") return {};
        if (cad::sameName(TextOf(l, 2), "FILE")) {
            value = TextOf(l, 1);
            return next;
        }
        e = next;
    }
}

void setText(EntityName e, const std::string& value) {
    ResBuf l;
    if (!e || sds::entget(e, l) != RTNORM) return;
    l.set(sds::Item(1, value));
    sds::entmod(l);
    sds::entupd(e);
}

// What a run stores of an attribute: the value without the blanks around it.
FrameEntry storedEntry(const FrameEntry& entry) {
    FrameEntry out = entry;
    for (FrameAttribute& a : out.attributes) a.value = Trimmed(a.value);
    return out;
}

// What an update of a stored drawing writes: only the values the frame
// carries, never the template's in place of those stored before; an empty
// bar code leaves the stored one.
FrameEntry updateEntry(const FrameEntry& entry) {
    FrameEntry out = entry;
    std::erase_if(out.attributes,
                  [](const FrameAttribute& a) { return !a.carried || (a.kind == 90 && a.value.empty()); });
    return out;
}

// The review references of the drawing: a check-in leaves them out of what it writes.
bool isReviewReference(EntityName e) { return StartsWithNoCase(BlockNameOf(e), "_Strakvel_"); }

}  // namespace

void ComputeFrameExtents(const cad::Point3d& p, int baseCorner, int orientation, const FrameGeometry& g,
                         cad::Point3d& corner1, cad::Point3d& corner2) {
    const bool lying = orientation == 1;
    const double w = lying ? g[0] : g[1], h = lying ? g[1] : g[0];
    struct Move {
        double upright[2], lying[2];
        int sx, sy;  // direction of the opposite corner
    };
    // By base corner 1..4: the move onto the inner border and the way to the opposite corner.
    const Move moves[4] = {
        {{-g[4], +g[3]}, {-g[3], +g[5]}, -1, +1},
        {{-g[4], -g[2]}, {-g[3], -g[4]}, -1, -1},
        {{+g[5], +g[3]}, {+g[2], +g[5]}, +1, +1},
        {{+g[5], -g[2]}, {+g[2], -g[4]}, +1, -1},
    };
    const Move& m = moves[baseCorner >= 1 && baseCorner <= 4 ? baseCorner - 1 : 0];
    const double* d = lying ? m.lying : m.upright;
    corner1 = {p.x + d[0], p.y + d[1], p.z};
    corner2 = {corner1.x + m.sx * w, corner1.y + m.sy * h, p.z};
}

std::string CheckinFileName(const std::string& folder, char kind, int id, const std::string& time,
                            const std::string& suffix) {
    return folder + kind + std::to_string(id) + "_" + time + suffix + ".dxf";
}

void CFrameCheckinDlg::RunCheckin() {
    sds::command(ResBuf{sds::Item(sds::RTSTR, "zoom"), sds::Item(sds::RTSTR, "e")});
    m_packedCopies.clear();
    packedFile.clear();
    m_failure.clear();
    checkedInCount = 0;
    CTesselApp& app = TheApp();
    // Every file of the run is made in the private folder: without it nothing
    // is asked or written.
    const std::string folder = CheckinFolder();
    if (folder.empty()) {
        m_failure = dbops::NoCheckinFolderText();
        return;
    }

    // First every ticked frame's checks and questions: nothing is written yet.
    std::vector<FrameWork> ready;
    for (int row : checkedRows) {
        const size_t index = static_cast<size_t>(row);
        if (index >= frameSet.size() || index >= frames.size()) continue;
        ResBuf insert;
        if (sds::entget(frameSet[index], insert) != RTNORM) continue;
        FrameWork w;
        w.index = index;
        w.blockName = TextOf(insert, 2);
        int templateId = 0, running = 0, third = 0, fourth = 0;
        if (!SplitFrameBlockName(w.blockName, templateId, running, third, fourth)) continue;
        designerName.clear();
        if (running >= 0 && static_cast<size_t>(running) < app.frameList.size())
            for (const FrameAttribute& a : app.frameList[static_cast<size_t>(running)].attributes)
                if (a.kind == 5) {
                    designerName = a.value;
                    break;
                }
        w.titleBlockName = TitleBlockOf(w.blockName);
        // A template without a project ends the run: the frames after it are not checked in.
        if (GetPidBySidText(templateId) == "-1") break;
        // A frame not read whole is refused by name: nothing of it is stored.
        framekit::FrameReading reading;
        ReadFrameOf(frameSet[index], reading);
        if (reading.problem == framekit::FrameProblem::None && !FrameValuesWhole(frames[index]))
            reading.problem = framekit::FrameProblem::Values;
        if (reading.problem != framekit::FrameProblem::None) {
            question(framekit::RefusalText(w.blockName, reading.problem).c_str());
            continue;
        }
        if (reading.descLayout) {
            const sds::Item* at = insert.find(10);
            ComputeFrameExtents(at ? at->point() : cad::Point3d{}, frames[index].baseCorner,
                                frames[index].orientation, frameGeometry[index], w.corner1, w.corner2);
        } else {
            // A frame that does not say how it lies is cut by its border.
            w.corner1 = reading.border.min;
            w.corner2 = reading.border.max;
        }
        ui::WaitCursor wait;
        if (PrepareFrame(w)) ready.push_back(std::move(w));
    }
    if (ready.empty()) return;

    // Then every file, before the catalog is written: each frame's, cut with
    // the id its rows will take in its FILE attribute, the source drawing and
    // the working drawing naming them. Under the write lock only the rows and
    // the files into them go, one transaction committed as the working
    // drawing takes its file's place. An id another workstation took
    // meanwhile, or a frame refused under the lock, makes the run prepare
    // again (without that frame); nothing of a run that fails stays.
    PackReferences(folder);
    const int sourceBefore = sourceFileId;
    std::map<size_t, int> idSeen;  // a frame's index -> the id the catalog gave it
    bool committed = false;
    int sourceSeen = -1;  // the source id the catalog gave a run that expected another
    cad::Editor* ed = cad::Editor::current();
    cad::Database* working = ed ? ed->database() : nullptr;
    const int motherBefore = working ? framekit::ReadMotherId(*working) : -1;
    const framekit::FrameVersions versionsBefore =
        working ? framekit::ReadFrameVersions(*working) : framekit::FrameVersions{};
    for (int attempt = 0; attempt < kMaxAttempts && !ready.empty(); ++attempt) {
        sourceFileId = sourceBefore;
        firstFrameOfRun = true;
        checkedInCount = 0;
        if (!AssignFileIds(ready, idSeen)) {
            m_failure = kNoNewId;
            break;
        }
        // The source row the run's files name: the stored one, or the one
        // its first frame makes (checked when it is made).
        m_runSourceId = sourceFileId;
        if (sourceFileId <= 0 || mode == 0) {
            m_runSourceId = std::max(Vaultdb().getNewTableID("id", "DrSrcFiles"), sourceSeen);
            if (m_runSourceId < 0) {
                ClearFileIds(ready);
                m_failure = kSourceRowFailed;
                break;
            }
        }
        // The drawing saved with the run names its source drawing, as the
        // frames' files and the source file do.
        if (working) {
            framekit::WriteMotherId(*working, m_runSourceId);
            // ... and the version each of its stored drawings stands as.
            for (const FrameWork& w : ready)
                framekit::WriteFrameVersion(*working, w.update ? frames[w.index].fileId : w.fileId, storedVersion(w));
        }
        bool cut = true;
        for (size_t k = 0; k < ready.size() && cut; ++k)
            if (!CutFrame(folder, ready[k])) {
                // Refuse kept the reason; the others are cut again without it.
                ClearFileIds(ready);
                GiveBack(ready[k]);
                ready.erase(ready.begin() + static_cast<std::ptrdiff_t>(k));
                cut = false;
            }
        if (!cut) continue;
        SourceFile source;
        if (!ExportSource(folder, source)) {
            ClearFileIds(ready);
            m_failure = kSourceFailed;
            break;
        }
        RunOutcome out;
        bool asked = false;
        const int saved = sds::savedrawing([&] {
            asked = true;
            out = StoreRun(ready, source);
            return out.kind == RunOutcome::Committed;
        });
        if (saved == RTREJ) {
            // A drawing never saved under a name has no file to name the drawings.
            asked = true;
            out = StoreRun(ready, source);
        }
        std::error_code ec;
        fs::remove(source.copy, ec);
        if (out.kind == RunOutcome::Committed) {
            committed = true;
            // The commit came before the saved copy took the file's place:
            // when that failed, one more save, and the user is told if it fails too.
            if (saved == RTERROR && sds::savedrawing({}) != RTNORM) m_failure = kStoredNotSaved;
            break;
        }
        ClearFileIds(ready);
        if (!asked) {
            m_failure = "当前图无法保存，图框未入库！";
            break;
        }
        if (out.kind == RunOutcome::IdTaken) {
            idSeen[ready[out.frame].index] = out.id;
            continue;
        }
        if (out.kind == RunOutcome::SourceTaken) {
            sourceSeen = out.id;
            continue;
        }
        if (out.kind == RunOutcome::VersionTaken) {
            ready[out.frame].version = out.id - 1;
            continue;
        }
        if (out.kind == RunOutcome::FrameRefused) {
            GiveBack(ready[out.frame]);
            ready.erase(ready.begin() + static_cast<std::ptrdiff_t>(out.frame));
            continue;
        }
        break;  // the run refused as a whole, its reason kept
    }
    if (!committed) {
        if (working) {
            framekit::WriteFrameVersions(*working, versionsBefore);
            if (motherBefore > 0) framekit::WriteMotherId(*working, motherBefore);
            else framekit::RemoveMotherId(*working);
        }
        for (auto it = ready.rbegin(); it != ready.rend(); ++it) GiveBack(*it);
        hasStoredDrawings = false;
        checkedInCount = 0;
        sourceFileId = sourceBefore;
        if (m_failure.empty() && !ready.empty()) m_failure = kCatalogBusy;
        return;
    }
    for (const FrameWork& w : ready) {
        if (w.update) continue;
        frames[w.index].fileId = w.fileId;
        int templateId = 0, running = 0, third = 0, fourth = 0;
        SplitFrameBlockName(w.blockName, templateId, running, third, fourth);
        if (running >= 0 && static_cast<size_t>(running) < app.frameList.size())
            app.frameList[static_cast<size_t>(running)].fileId = w.fileId;
    }
    hasStoredDrawings = true;
}

bool CFrameCheckinDlg::AssignFileIds(std::vector<FrameWork>& ready, const std::map<size_t, int>& idSeen) {
    int next = -1;
    for (FrameWork& w : ready) {
        if (w.update) continue;
        // What the catalog would give now; nothing is taken until the run writes.
        if (next < 0) next = Vaultdb().getNewTableID("FID", "DrFiles");
        if (next < 0) return false;
        if (auto seen = idSeen.find(w.index); seen != idSeen.end()) next = std::max(next, seen->second);
        w.fileId = next++;
        currentBlockName = w.blockName;
        const EntityName insert = frameInsert(w.index);
        const EntityName file = insert ? fileAttribute(insert, w.oldFile) : EntityName{};
        setText(file, std::to_string(w.fileId));
        w.fileWritten = true;
    }
    return true;
}

void CFrameCheckinDlg::ClearFileIds(std::vector<FrameWork>& ready) {
    for (FrameWork& w : ready) {
        if (!w.fileWritten) continue;
        // The write-block and its undo make the frame's entities anew: found again by name.
        const std::vector<EntityName> inserts = Inserts(w.blockName);
        std::string now;
        if (!inserts.empty()) setText(fileAttribute(inserts.front(), now), w.oldFile);
        w.fileWritten = false;
    }
}

CFrameCheckinDlg::RunOutcome CFrameCheckinDlg::StoreRun(std::vector<FrameWork>& ready, const SourceFile& source) {
    HoldFrameRows(2);
    struct Release {
        ~Release() { HoldFrameRows(0); }
    } release;
    checkedInCount = 0;
    for (size_t k = 0; k < ready.size(); ++k) {
        FrameWork& w = ready[k];
        const FrameEntry entry = storedEntry(frames[w.index]);
        if (!beginSource(entry)) {
            if (sourceFileId > 0 && sourceFileId != m_runSourceId) return {RunOutcome::SourceTaken, k, sourceFileId};
            return {RunOutcome::Refused};
        }
        const bool overwrite = w.update && mode == IDC_CHECKIN_OVERWRITE;
        const int version = storedVersion(w);
        if (w.update) {
            // A drawing whose source drawing is gone takes the run's new one.
            const int sourceId = w.sourceId > 0 ? w.sourceId : sourceFileId;
            if (Vaultdb().upDateDrfileAndDrattAndDrhis(entry.fileId, sourceId, version, overwrite ? 1 : 0, m_userId,
                                                       updateEntry(entry)) != 1) {
                // An overwrite refused for a version stored meanwhile says so.
                int newest = -1;
                std::string why;
                if (overwrite && CheckOverwriteVersion(entry.fileId, version, newest, why) == 1) Refuse(why.c_str());
                else Refuse(kRowsFailed);
                return {RunOutcome::FrameRefused, k};
            }
            // A version another workstation stored meanwhile comes first: this
            // frame is cut again for the number its rows took, so its file and
            // the drawing name the version stored.
            if (const int taken = HeldFrameVersion(entry.fileId); !overwrite && taken >= 0 && taken != version)
                return {RunOutcome::VersionTaken, k, taken};
        } else {
            const int fileId =
                Vaultdb().fileToDB(entry, FirstWorkStage(), m_userId, kReleaseName, sourceFileId, MainWnd());
            if (fileId == -1) {
                Refuse(kRowsFailed);
                return {RunOutcome::FrameRefused, k};
            }
            // The frame's file and the drawings name the id it was cut with.
            if (fileId != w.fileId) return {RunOutcome::IdTaken, k, fileId};
        }
        const int fileId = w.update ? entry.fileId : w.fileId;
        if (Vaultdb().writeFileToDb(overwrite ? 4 : 1, fileId, w.path, w.kb, m_userId, version, 0) != 1) {
            Refuse(kFrameFileFailed);
            return {RunOutcome::FrameRefused, k};
        }
        ++checkedInCount;
    }
    if (sourceFileId <= 0 ||
        Vaultdb().writeFileToDb(2, sourceFileId, source.copy, source.kb, m_userId, 0, 1) != 1) {
        m_failure = kSourceFailed;
        return {RunOutcome::Refused};
    }
    if (CommitFrameRows() != 1) {
        m_failure = "提交入库失败，图框未入库！";
        return {RunOutcome::Refused};
    }
    return {RunOutcome::Committed};
}

std::string CFrameCheckinDlg::CheckinFolder() {
    std::string folder;
    if (Vaultdb().GetZTempPath(260, folder) == 0) return {};
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // A folder the run cannot write into is none.
    if (folder.empty() || ::access(folder.c_str(), W_OK | X_OK) != 0) return {};
    return folder;
}

bool CFrameCheckinDlg::ExportSource(const std::string& folder, SourceFile& source) {
    if (folder.empty()) return false;
    const std::string time = LocalTimeText("%Y-%m-%d %H-%M-%S");
    const int id = std::max(m_runSourceId, 0);
    const std::string path = CheckinFileName(folder, 'S', id, time);
    source.copy = CheckinFileName(folder, 'S', id, time, "_bak");
    std::error_code ec;
    fs::remove(path, ec);
    sds::command(ResBuf{sds::Item(sds::RTSTR, "_EXPORT"), sds::Item(sds::RTSTR, path)});
    finishWritten(path);
    fs::copy_file(path, source.copy, fs::copy_options::overwrite_existing, ec);
    source.kb = sizeInKB(path);
    return !ec && source.kb >= 0;
}

bool CFrameCheckinDlg::PrepareFrame(FrameWork& w) {
    FrameEntry& entry = frames[w.index];
    const std::string project = entry.projectKey;
    const int status = Vaultdb().GetPrjStatus(IdOfText(project));
    if (status < 0) return question("连接数据库失败！");
    if (status == 10) return question("不能归档已完成项目！");
    m_userId = ReadUIDText();
    std::string login;
    userName.clear();
    Vaultdb().getUserInformation(m_userId, login, userName, 0);
    if (Vaultdb().checkUIDinPrj(IdOfText(project), IdOfText(m_userId)) < 1) return question("您不属于此项目！");
    const bool update = entry.fileId != -1 && mode != 0;
    // A new version or an overwrite writes into a stored drawing: the
    // drawing's own rights decide, as they do in the other host.
    if (update && WriteRight(entry.fileId) <= 0) {
        char text[128];
        std::snprintf(text, sizeof text, "图档安全：您无权写入库列表中的第 %d 个图档", static_cast<int>(w.index) + 1);
        return question(text);
    }
    if (designerName != userName) return question("您不是此图的设计人员！");
    w.before = entry;
    if (update) {
        w.update = true;
        w.sourceId = Vaultdb().GetSrcFidByFid(entry.fileId);
        w.version = Vaultdb().getVersionFromFileHistory(entry.fileId);
        if (w.sourceId == -1 || w.version < 0) return question(kSourceRowUnreadable);
        if (mode != IDC_CHECKIN_OVERWRITE) return true;
        // An overwrite rewrites the version its drawing came from, and only
        // while no other is newer.
        cad::Editor* ed = cad::Editor::current();
        const int cameFrom = ed && ed->database() ? framekit::ReadFrameVersion(*ed->database(), entry.fileId) : -1;
        int newest = -1;
        std::string text;
        const int checked = CheckOverwriteVersion(entry.fileId, cameFrom, newest, text);
        if (checked < 0) return question(kRowsFailed);
        if (checked == 1) return question(text.c_str());
        if (checked == 2 &&
            ui::MessageBox(MainWnd(), text, "提示", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
            return false;
        w.version = checked == 2 ? newest : cameFrom;
        return true;
    }
    // A new drawing: its bar code, then the question on its number.
    int templateId = 0, running = 0, third = 0, fourth = 0;
    SplitFrameBlockName(w.blockName, templateId, running, third, fourth);
    auto& list = TheApp().frameList;
    FrameEntry* appEntry =
        running >= 0 && static_cast<size_t>(running) < list.size() ? &list[static_cast<size_t>(running)] : nullptr;
    titleBlockName = w.titleBlockName;
    for (FrameAttribute& a : entry.attributes)
        if (a.kind == 90) {
            std::string code = "0000000000000";
            Vaultdb().GetBarCodeString(std::atoi(entry.paperCode.substr(0, 1).c_str()), 1, code);
            // A title block without a text for the code stores it all the same.
            const bool shown = HasTitleText(titleBlockName, a.textPosition);
            if (shown && !WriteBarCodeText(code, a.textPosition)) return question("修改条形码失败！");
            w.barCodeWritten = shown;
            w.barCodePosition = a.textPosition;
            w.oldBarCode = a.value;
            a.value = code;
            if (appEntry) *appEntry = entry;
            break;
        }
    // Declined, the user knows why; unreadable, he is told.
    if (const int number = CheckFrameDrawingNumber(storedEntry(entry)); number != 1) {
        GiveBack(w);
        if (number < 0) question(kNumberUnreadable);
        return false;
    }
    return true;
}

int CFrameCheckinDlg::WriteRight(int fileId) const {
    // The rights library's answer; without it no stored drawing is writable.
    using WriteRightFn = int (*)(int, int);
    auto fn = sheetguardModule ? reinterpret_cast<WriteRightFn>(::dlsym(sheetguardModule, "getWriteDwgRight")) : nullptr;
    return fn ? fn(fileId, IdOfText(m_userId)) : -1;
}

bool CFrameCheckinDlg::Refuse(const char* why) {
    if (m_failure.empty()) m_failure = why;
    return false;
}

EntityName CFrameCheckinDlg::frameInsert(size_t index) const {
    // The insert the dialog found, while it stands; a write-block of another
    // frame over it makes it anew, and then it is looked up by its block.
    if (index < frameSet.size() && BlockNameOf(frameSet[index]) == currentBlockName) return frameSet[index];
    const std::vector<EntityName> inserts = Inserts(currentBlockName);
    return inserts.empty() ? EntityName{} : inserts.front();
}

bool CFrameCheckinDlg::CutFrame(const std::string& folder, FrameWork& w) {
    currentBlockName = w.blockName;
    titleBlockName = w.titleBlockName;
    frameCorner1 = w.corner1;
    frameCorner2 = w.corner2;
    const int fileId = w.update ? frames[w.index].fileId : w.fileId;
    w.path = WblockFrame(folder, fileId, w.index);
    w.kb = w.path.empty() ? -1 : sizeInKB(w.path);
    if (w.kb < 0) return Refuse(kCutFailed);
    return true;
}

void CFrameCheckinDlg::GiveBack(const FrameWork& w) {
    // The write-block and its undo make the frame's entities anew: found again by name.
    if (w.fileWritten) {
        const std::vector<EntityName> inserts = Inserts(w.blockName);
        std::string now;
        if (!inserts.empty()) setText(fileAttribute(inserts.front(), now), w.oldFile);
    }
    if (w.barCodeWritten) WriteTitleText(w.titleBlockName, w.barCodePosition, w.oldBarCode, nullptr);
    frames[w.index] = w.before;
    int templateId = 0, running = 0, third = 0, fourth = 0;
    SplitFrameBlockName(w.blockName, templateId, running, third, fourth);
    auto& list = TheApp().frameList;
    if (running >= 0 && static_cast<size_t>(running) < list.size()) list[static_cast<size_t>(running)] = w.before;
}

// The run's first frame that passed its own checks gives the source row and
// stores the packed references with it.
bool CFrameCheckinDlg::beginSource(const FrameEntry& entry) {
    if (!firstFrameOfRun) return true;
    // No source drawing, or one whose record is gone: the run makes one.
    if (sourceFileId <= 0 || mode == 0) {
        const int made = Vaultdb().createDrSrcFile(m_userId, entry.projectKey, entry.text1);
        if (made == -1) return Refuse(kSourceRowFailed);
        sourceFileId = made;
        // The files were written naming another id: they are written again.
        if (made != m_runSourceId) return false;
    }
    const double kb = packedFile.empty() ? 0 : std::max(0.0, sizeInKB(packedFile));
    // The references go with the run or the run goes: a source drawing stored
    // without them could not be opened as it was drawn.
    if (Vaultdb().writeFileToDb(3, sourceFileId, packedFile, kb, m_userId, 0, 1) != 1) {
        m_failure = kReferencesFailed;
        return false;
    }
    firstFrameOfRun = false;
    return true;
}

bool CFrameCheckinDlg::WriteBarCodeText(const std::string& value, int textPosition) {
    return WriteTitleText(titleBlockName, textPosition, value, nullptr);
}

std::string CFrameCheckinDlg::WblockFrame(const std::string& folder, int fileId, size_t index) {
    const EntityName insert = frameInsert(index);
    sds::PickSet set;
    const bool selected = sds::ssadd({}, {}, set) == RTNORM;
    sds::PickSet window;
    // A frame with nothing drawn inside it yet is still a drawing of its own.
    if (selected && sds::ssget("W", &frameCorner1, &frameCorner2, nullptr, window) == RTNORM) {
        // Review references stay in the drawing and out of the frame's file.
        for (EntityName e : TakeSetMembers(window))
            if (!isReviewReference(e)) sds::ssadd(e, set, set);
    }
    if (selected && insert) sds::ssadd(insert, set, set);
    const std::string path = CheckinFileName(folder, 'F', fileId, LocalTimeText("%Y-%m-%d %H-%M-%S"));
    long n = 0;
    if (selected) sds::sslength(set, n);
    std::error_code ec;
    fs::remove(path, ec);
    if (n > 0 && !folder.empty()) {
        // The frame's file goes into its version row in this run and is cut
        // again by the next: not worth a flush per frame.
        win::ScratchWrites scratch;
        // The host asks nothing after the selection, so no further reply is given
        // (one more would be read as a selection keyword, "*Invalid selection*").
        sds::command(ResBuf{sds::Item(sds::RTSTR, "-wblock"), sds::Item(sds::RTSTR, path), sds::Item(sds::RTSTR, ""),
                            sds::Item(sds::RT3DPOINT, frameCorner1), sds::Item(sds::RTPICKS, set),
                            sds::Item(sds::RTSTR, "")});
        // The write-block takes the entities out of the drawing; they come back at once.
        sds::command(ResBuf{sds::Item(sds::RTSTR, "oops")});
        finishWritten(path);
    }
    if (selected) sds::ssfree(set);
    return sizeInKB(path) >= 0 ? path : std::string();
}

void CFrameCheckinDlg::PackReferences(const std::string& folder) {
    packedFile.clear();
    m_packedCopies.clear();
    if (folder.empty()) return;
    const std::string stamp = LocalTimeText("%y%m%d%H%M%S");
    ziputil::ZipUtility zip;
    zip.SetFolder(folder);
    zip.SetTempFolder(folder);
    zip.SetZipPath(folder + stamp + ".zip");
    int copied = 0;
    std::set<std::string> seen;
    for (EntityName e : Inserts()) {
        const std::string block = BlockNameOf(e);
        if (!seen.insert(block).second) continue;
        ResBuf record;
        if (!BlockRecord(block, record)) continue;
        const std::string reference = Trimmed(TextOf(record, 1));
        if (reference.empty()) continue;
        if (!fs::is_regular_file(reference)) {
            // Reported, never taken out of the user's drawing.
            sds::printf("\n参照文件不存在：%s\n", reference.c_str());
            continue;
        }
        const std::string base = win::SafeFileName(block);
        if (base.empty()) continue;
        const std::string name = base + "_" + stamp + "_" + std::to_string(copied) + ".dxf";
        std::error_code ec;
        fs::copy_file(reference, folder + name, fs::copy_options::overwrite_existing, ec);
        if (ec) return;
        zip.AddFile(name, name);
        m_packedCopies[block] = name;
        ++copied;
    }
    if (copied > 0 && zip.Write()) packedFile = folder + stamp + ".zip";
}

int CFrameCheckinDlg::storedVersion(const FrameWork& w) const {
    return !w.update ? 0 : mode == IDC_CHECKIN_OVERWRITE ? w.version : w.version + 1;
}

void CFrameCheckinDlg::finishWritten(const std::string& path) const {
    try {
        auto db = cad::readDxfFile(path);
        for (const auto& [block, copy] : m_packedCopies)
            if (cad::BlockTableRecord* b = db->block(block); b && b->isXref()) b->xrefPath = copy;
        framekit::WriteMotherId(*db, m_runSourceId);
        // The versions the working drawing's stored drawings stand as, fetched with any of them.
        if (cad::Editor* ed = cad::Editor::current(); ed && ed->database())
            framekit::WriteFrameVersions(*db, framekit::ReadFrameVersions(*ed->database()));
        cad::writeDxfFile(*db, path, [] { return true; });
    } catch (const std::exception&) {
        // A file that cannot be read again is stored as written.
    }
}

}  // namespace tessel
