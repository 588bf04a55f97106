// The run of dialog 136: every ticked frame checked in, its contents written
// out by the host's write-block and stored with its rows as one step, the
// referenced drawings packed, and the whole drawing stored as the source.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/sds_resbuf.h"
#include "drawing_walk.h"
#include "frame_checkin_dlg.h"
#include "modify_frame_attr_dlg.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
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

// The FILE attribute following the insert; null name when it has none.
EntityName fileAttribute(EntityName insert, std::string& value) {
    EntityName e = insert;
    for (;;) {
        EntityName next;
        ResBuf l;
        if (sds::entnext(e, next) != RTNORM || sds::entget(next, l) != RTNORM || TextOf(l, 0) != "ATTRIB") return {};
        if (StartsWithNoCase(TextOf(l, 2), "FILE") && TextOf(l, 2).size() == 4) {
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
    m_sourceMade = false;
    // Each frame's rows wait for its file: a frame goes in whole or not at all.
    HoldFrameRows(true);
    struct Release {
        ~Release() { HoldFrameRows(false); }
    } release;
    CTesselApp& app = TheApp();
    bool ended = false;
    for (int row : checkedRows) {
        const size_t index = static_cast<size_t>(row);
        if (index >= frameSet.size() || index >= frames.size()) continue;
        ResBuf insert;
        if (sds::entget(frameSet[index], insert) != RTNORM) continue;
        currentBlockName = TextOf(insert, 2);
        int templateId = 0, running = 0, third = 0, fourth = 0;
        if (!SplitFrameBlockName(currentBlockName, templateId, running, third, fourth)) continue;
        designerName.clear();
        if (running >= 0 && static_cast<size_t>(running) < app.frameList.size())
            for (const FrameAttribute& a : app.frameList[static_cast<size_t>(running)].attributes)
                if (a.kind == 5) {
                    designerName = a.value;
                    break;
                }
        titleBlockName = TitleBlockOf(currentBlockName);
        if (GetPidBySidText(templateId) == "-1") {
            // The run ends here and the source drawing is not stored.
            ended = true;
            break;
        }
        const sds::Item* at = insert.find(10);
        ComputeFrameExtents(at ? at->point() : cad::Point3d{}, frames[index].baseCorner, frames[index].orientation,
                            frameGeometry[index], frameCorner1, frameCorner2);
        ui::WaitCursor wait;
        CheckInFrame(index);
    }
    // The source drawing goes with the frames it holds, never alone.
    if (sourceFileId != -1 && hasStoredDrawings && !ended) storeSourceDrawing(CheckinFolder());
    if (m_sourceMade && !hasStoredDrawings) {
        DropUnusedSourceRow(sourceFileId);
        sourceFileId = -1;
    }
}

std::string CFrameCheckinDlg::CheckinFolder() {
    std::string folder;
    Vaultdb().GetZTempPath(260, folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

void CFrameCheckinDlg::storeSourceDrawing(const std::string& folder) {
    if (folder.empty()) return;
    const std::string time = LocalTimeText("%Y-%m-%d %H-%M-%S");
    const std::string path = CheckinFileName(folder, 'S', sourceFileId, time);
    const std::string copy = CheckinFileName(folder, 'S', sourceFileId, time, "_bak");
    sds::command(ResBuf{sds::Item(sds::RTSTR, "_EXPORT"), sds::Item(sds::RTSTR, path)});
    repointReferences(path);
    std::error_code ec;
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
    const double kb = sizeInKB(path);
    if (!ec && kb >= 0) Vaultdb().writeFileToDb(2, sourceFileId, copy, kb, m_userId, 0, 1);
    fs::remove(copy, ec);
}

void CFrameCheckinDlg::CheckInFrame(size_t index) {
    FrameEntry entry = frames[index];
    const std::string project = entry.projectKey;
    const int status = Vaultdb().GetPrjStatus(IdOfText(project));
    const std::string folder = CheckinFolder();
    if (status < 0) {
        question("连接数据库失败！");
        return;
    }
    if (status == 10) {
        question("不能归档已完成项目！");
        return;
    }
    m_userId = ReadUIDText();
    std::string login;
    userName.clear();
    Vaultdb().getUserInformation(m_userId, login, userName, 0);
    if (Vaultdb().checkUIDinPrj(IdOfText(project), IdOfText(m_userId)) < 1) {
        question("您不属于此项目！");
        return;
    }
    if (designerName != userName) {
        question("您不是此图的设计人员！");
        return;
    }
    int templateId = 0, running = 0, third = 0, fourth = 0;
    SplitFrameBlockName(currentBlockName, templateId, running, third, fourth);
    auto& list = TheApp().frameList;
    FrameEntry* appEntry =
        running >= 0 && static_cast<size_t>(running) < list.size() ? &list[static_cast<size_t>(running)] : nullptr;

    if (entry.fileId != -1 && mode != 0) {
        const int fileId = entry.fileId;
        const int sourceId = Vaultdb().GetSrcFidByFid(fileId);
        const int version = Vaultdb().getVersionFromFileHistory(fileId);
        if (sourceId == -1) return;
        if (!beginSource(folder, entry)) return;
        const bool overwrite = mode == IDC_CHECKIN_OVERWRITE;
        const int written = overwrite ? version : version + 1;
        if (Vaultdb().upDateDrfileAndDrattAndDrhis(fileId, sourceId, written, overwrite ? 1 : 0, m_userId, entry) != 1)
            return;
        if (WblockFrame(folder, fileId, written, overwrite)) hasStoredDrawings = true;
        return;
    }

    // A new drawing: its bar code first, then its rows, FILE and its file.
    FrameAttribute* barCode = nullptr;
    for (FrameAttribute& a : entry.attributes)
        if (a.kind == 90) {
            barCode = &a;
            break;
        }
    const FrameEntry before = frames[index];
    std::string oldBarCode;
    if (barCode) {
        std::string code = "0000000000000";
        Vaultdb().GetBarCodeString(std::atoi(entry.paperCode.substr(0, 1).c_str()), 1, code);
        oldBarCode = barCode->value;
        barCode->value = code;
        // A title block without a text for the code stores it all the same.
        if (HasTitleText(titleBlockName, barCode->textPosition) && !WriteBarCodeText(code, barCode->textPosition)) {
            question("修改条形码失败！");
            return;
        }
        frames[index] = entry;
        if (appEntry) *appEntry = entry;
    }
    const auto undoBarCode = [&] {
        if (!barCode) return;
        if (HasTitleText(titleBlockName, barCode->textPosition)) WriteBarCodeText(oldBarCode, barCode->textPosition);
        frames[index] = before;
        if (appEntry) *appEntry = before;
    };
    if (!beginSource(folder, entry) || sourceFileId == -1) {
        undoBarCode();
        return;
    }
    const int fileId = Vaultdb().fileToDB(entry, FirstWorkStage(), m_userId, entry.text10.substr(0, 511).c_str(), sourceFileId,
                                          MainWnd());
    if (fileId == -1) {
        undoBarCode();
        return;
    }
    const std::vector<EntityName> inserts = Inserts(currentBlockName);
    std::string oldFile;
    const EntityName file = inserts.empty() ? EntityName{} : fileAttribute(inserts.front(), oldFile);
    setText(file, std::to_string(fileId));
    if (WblockFrame(folder, fileId, 0, false)) {
        frames[index].fileId = fileId;
        if (appEntry) appEntry->fileId = fileId;
        hasStoredDrawings = true;
        return;
    }
    // Not stored: the library has let the frame's rows go, the drawing follows
    // (the write-block and its undo have made the frame's entities anew).
    const std::vector<EntityName> again = Inserts(currentBlockName);
    std::string written;
    if (!again.empty()) setText(fileAttribute(again.front(), written), oldFile);
    undoBarCode();
}

// The run's first frame that passed its own checks packs the references and
// gives the source row: a run whose frames are all refused leaves none.
bool CFrameCheckinDlg::beginSource(const std::string& folder, const FrameEntry& entry) {
    if (!firstFrameOfRun) return true;
    PackReferences(folder);
    if (sourceFileId == -1 || mode == 0) {
        sourceFileId = Vaultdb().createDrSrcFile(m_userId, entry.projectKey, entry.text1);
        if (sourceFileId == -1) return false;
        m_sourceMade = true;
    }
    const double kb = packedFile.empty() ? 0 : std::max(0.0, sizeInKB(packedFile));
    Vaultdb().writeFileToDb(3, sourceFileId, packedFile, kb, m_userId, 0, 1);
    firstFrameOfRun = false;
    return true;
}

bool CFrameCheckinDlg::WriteBarCodeText(const std::string& value, int textPosition) {
    return WriteTitleText(titleBlockName, textPosition, value, nullptr);
}

bool CFrameCheckinDlg::WblockFrame(const std::string& folder, int fileId, int version, bool overwrite) {
    const std::vector<EntityName> inserts = Inserts(currentBlockName);
    sds::PickSet set;
    const bool selected = sds::ssadd({}, {}, set) == RTNORM;
    sds::PickSet window;
    // A frame with nothing drawn inside it yet is still a drawing of its own.
    if (selected && sds::ssget("W", &frameCorner1, &frameCorner2, nullptr, window) == RTNORM) {
        // Review references stay in the drawing and out of the frame's file.
        for (EntityName e : TakeSetMembers(window))
            if (!isReviewReference(e)) sds::ssadd(e, set, set);
    }
    if (selected && !inserts.empty()) sds::ssadd(inserts.front(), set, set);
    const std::string path = CheckinFileName(folder, 'F', fileId, LocalTimeText("%Y-%m-%d %H-%M-%S"));
    long n = 0;
    if (selected) sds::sslength(set, n);
    std::error_code ec;
    fs::remove(path, ec);
    if (n > 0 && !folder.empty()) {
        sds::command(ResBuf{sds::Item(sds::RTSTR, "-wblock"), sds::Item(sds::RTSTR, path), sds::Item(sds::RTSTR, " "),
                            sds::Item(sds::RT3DPOINT, frameCorner1), sds::Item(sds::RTPICKS, set),
                            sds::Item(sds::RTSTR, "s"), sds::Item(sds::RTSTR, " ")});
        // The write-block takes the entities out of the drawing; they come back at once.
        sds::command(ResBuf{sds::Item(sds::RTSTR, "oops")});
        repointReferences(path);
    }
    const double kb = sizeInKB(path);
    // Called whatever was written: a frame whose file is missing lets its rows go.
    const bool stored = Vaultdb().writeFileToDb(overwrite ? 4 : 1, fileId, kb >= 0 ? path : std::string(),
                                                std::max(0.0, kb), m_userId, version, 0) == 1 &&
                        kb >= 0;
    if (stored) ++checkedInCount;
    if (selected) sds::ssfree(set);
    return stored;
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

void CFrameCheckinDlg::repointReferences(const std::string& path) const {
    if (m_packedCopies.empty()) return;
    try {
        auto db = cad::readDxfFile(path);
        bool changed = false;
        for (const auto& [block, copy] : m_packedCopies)
            if (cad::BlockTableRecord* b = db->block(block); b && b->isXref()) {
                b->xrefPath = copy;
                changed = true;
            }
        if (changed) cad::writeDxfFile(*db, path, [] { return true; });
    } catch (const std::exception&) {
        // A file that cannot be read again is stored as written.
    }
}

}  // namespace tessel
