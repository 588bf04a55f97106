// The review context of the working drawing and its review references: the
// check at load, the count for a new annotation, the refresh from the
// library and their removal before a new version is checked in.
#include <filesystem>

#include "app.h"
#include "cad/database.h"
#include "cad/editor.h"
#include "cad/xrefs.h"
#include "cad/sds_resbuf.h"
#include "drawing_walk.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
#include "win/paths.h"

namespace tessel {

namespace sds = cad::sds;

namespace {

constexpr const char* kReviewPrefix = "_Strakvel_";

// The number after the prefix, up to the next underscore.
int idAfterPrefix(const std::string& name) { return std::atoi(name.c_str() + 10); }

// "_Strakvel_<id>_<version>": the two numbers between the last underscores.
bool splitReviewName(const std::string& name, int& id, int& version) {
    if (!StartsWithNoCase(name, kReviewPrefix)) return false;
    const size_t last = name.rfind('_');
    // "_Strakvel_57" has its last underscore at index 9, the prefix's own, and is refused because
    // it has no version. "_Strakvel_57_3" has it at 12 and the one before at 9, which gives id 57
    // and version 3.
    if (last == std::string::npos || last < 10) return false;
    const size_t before = name.rfind('_', last - 1);
    if (before == std::string::npos) return false;
    id = std::atoi(name.c_str() + before + 1);
    version = std::atoi(name.c_str() + last + 1);
    return true;
}

// The inverse of splitReviewName: 57 and 999 give "_Strakvel_57_999".
std::string reviewName(long id, int version) {
    return std::string(kReviewPrefix) + std::to_string(id) + "_" + std::to_string(version);
}

bool insertAt(const std::string& block, const cad::Point3d& at) {
    ResBuf l{sds::Item(0, "INSERT"), sds::Item(2, block), sds::Item(10, at), sds::Item(41, 1.0),
             sds::Item(42, 1.0),     sds::Item(43, 1.0),  sds::Item(50, 0.0)};
    return sds::entmake(l) == RTNORM;
}

void message(const char* text) { ui::MessageBox(MainWnd(), text, "提示", ui::MB_OK); }

// A file name of the temp folder that no file has yet.
std::string uniqueBeside(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    // Counts up until a name is free: "a.dxf" gives "a_1.dxf", then "a_2.dxf". The name is not
    // reserved, so a file created in between makes the later copy fail instead of being
    // overwritten.
    for (int n = 1;; ++n) {
        std::filesystem::path candidate = p;
        candidate.replace_filename(p.stem().string() + "_" + std::to_string(n) + p.extension().string());
        if (!std::filesystem::exists(candidate, ec)) return candidate.string();
    }
}

}  // namespace

bool AttachReviewReference(const std::string& path, const std::string& blockName) {
    if (path.empty() || blockName.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    // An external reference block: flag 4 and the file's path in group 1.
    ResBuf block{sds::Item(0, "BLOCK"), sds::Item(2, blockName), sds::Item(70, 4), sds::Item(10, cad::Point3d{}),
                 sds::Item(1, path)};
    // BLOCK opens the definition and ENDBLK closes it; the block exists only after both were
    // accepted.
    if (sds::entmake(block) != RTNORM) return false;
    if (sds::entmake(ResBuf{sds::Item(0, "ENDBLK")}) != RTNORM) return false;
    // The host shows what a reference holds once it is loaded from its file;
    // a file it cannot read leaves the reference empty, as a missing one does.
    if (cad::Editor* ed = cad::Editor::current()) cad::xrefReload(*ed, blockName);
    // True means that the reference is defined, not that its file could be loaded; the result of
    // the reload is not looked at.
    return true;
}

// Finds out what the drawing is, in a fixed order: the dictionary entry gives kind 0, a "_999"
// review insert kind 2, and the design frames kind 1. When nothing matches, reviewId and
// reviewKind keep their earlier values.
bool CTesselApp::FindReviewContext() {
    referenceList.clear();
    // The old selection set is freed and reset before the first return, so no path leaves a set
    // from an earlier scan.
    if (frameInsertSet.id) sds::ssfree(frameInsertSet);
    frameInsertSet = {};
    EntityName nod;
    ResBuf entry;
    if (sds::namedobjdict(nod) == RTNORM && sds::dictsearch(nod, "VOVUZ_ERAVEDEDI", false, entry) == RTNORM) {
        reviewId = std::atoi(TextOf(entry, 2).c_str());
        reviewKind = 0;
        designDrawing = 0;
        return true;
    }
    bool found = false;
    for (EntityName e : Inserts()) {
        ResBuf l;
        if (sds::entget(e, l) != RTNORM) continue;
        const std::string name = TextOf(l, 2);
        if (StartsWithNoCase(name, kReviewPrefix) && EndsWithNoCase(name, "_999")) {
            reviewId = idAfterPrefix(name);
            reviewKind = 2;
            designDrawing = 0;
            // This return ends the scan even if design frames were met before. Their entries stay
            // in referenceList, but with designDrawing at 0 UpdateReviewReferences replaces that
            // list.
            return true;
        }
        if (!StartsWithNoCase(name, "_TOLVA_")) continue;
        designDrawing = 1;
        for (const auto& [tag, value] : AttributesOf(e)) {
            if (!cad::sameName(tag, "FILE")) continue;
            reviewId = std::atoi(value.c_str());
            reviewKind = 1;
            // A frame fresh from BuildSystemFrame carries FILE 0. It still marks a design drawing
            // and joins the set, but adds no reference. With several frames, reviewId ends as the
            // value of the last one read.
            if (reviewId != 0) {
                const sds::Item* at = l.find(10);
                const cad::Point3d p = at ? at->point() : cad::Point3d{};
                referenceList.push_back({reviewId, 1, p.x, p.y, p.z});
                found = true;
            }
            break;
        }
        sds::ssadd(e, frameInsertSet, frameInsertSet);
    }
    return found;
}

// Check mode answers on the first review insert: -1 when a file path in its block record does not
// exist, otherwise 0. The other mode counts the "_999" inserts and leaves the last one's id in
// referenceId, or gives -2 once it meets a design frame.
int CTesselApp::ScanReviewReferences(ScanMode mode, int& referenceId) {
    int count = 0;
    for (EntityName e : Inserts()) {
        const std::string name = BlockNameOf(e);
        if (mode == ScanMode::Check) {
            if (!StartsWithNoCase(name, kReviewPrefix)) continue;
            ResBuf block;
            if (!BlockRecord(name, block)) return 0;
            std::error_code ec;
            for (const sds::Item& it : block)
                if (it.code == 1 && !std::filesystem::exists(it.text(), ec)) return -1;
            return 0;
        }
        if (StartsWithNoCase(name, "_TOLVA_")) return -2;
        if (StartsWithNoCase(name, kReviewPrefix) && EndsWithNoCase(name, "_999")) {
            referenceId = idAfterPrefix(name);
            ++count;
        }
    }
    return count;
}

void CTesselApp::UpdateReviewReferences() {
    VaultdbSlots& v = Vaultdb();
    // A reviewKind of -1 means that the context is not known yet. If it cannot be found either,
    // the first block with a review name is inserted at the origin and becomes the context;
    // nothing is fetched from the library on that path.
    if (reviewKind == -1 && !FindReviewContext()) {
        for (const std::string& name : BlockNames()) {
            int id = 0, version = 0;
            if (!splitReviewName(name, id, version)) continue;
            std::string block = name;
            if (version != 999) {
                int fid = 0;
                // The number in a fixed version's name is translated to a file id, and only a
                // result of 1 counts as found. Otherwise the number itself is used for the "_999"
                // name.
                if (v.GetFidByAuditXrefId(id, fid) == 1) id = fid;
                block = reviewName(id, 999);
            }
            reviewKind = 1;
            reviewId = id;
            insertAt(block, {});
            sds::command(ResBuf{sds::Item(RTSTR, "zoom"), sds::Item(RTSTR, "e")});
            return;
        }
        return;
    }
    if (!v.isDatabaseConnect()) {
        message("无法连接上数据库进行更新参照图档！");
        return;
    }
    if (!v.JudgeForDesProfCheck(reviewId, reviewKind)) {
        message("您不是当前设计图档的相关人员，无法进行当前操作！");
        return;
    }
    std::string temp;
    v.GetZTempPath(260, temp);
    // Outside a design drawing there is just one reference, the drawing under review, placed at
    // the origin.
    if (designDrawing != 1) referenceList = {{reviewId, reviewKind, 0, 0, 0}};
    // The loop runs over a copy, so changes to referenceList during the refresh cannot disturb it.
    for (const ReferenceItem& item : std::vector<ReferenceItem>(referenceList)) {
        std::vector<vaultdb::RefreshItem> due;
        v.GetStrakvelRefshData(item.id, item.kind, due);
        for (const vaultdb::RefreshItem& r : due) {
            const std::string block = reviewName(r.id, r.required);
            // The first insert's point has to be read before DeleteBlock, so that insertAt can put
            // the new reference back in the same place.
            bool hadInsert = false;
            cad::Point3d at;
            for (EntityName e : Inserts(block)) {
                ResBuf l;
                if (!hadInsert && sds::entget(e, l) == RTNORM)
                    if (const sds::Item* p = l.find(10)) at = p->point();
                hadInsert = true;
            }
            DeleteBlock(block);
            std::string path = temp + block + ".dxf";
            char buffer[1024] = {};
            // The buffer goes both ways: it takes the wanted path in, cut to 1023 bytes, and the
            // path read back from it is the one used from here on.
            path.copy(buffer, sizeof buffer - 1);
            if (!v.ReadXrefFromDb(r.id, r.required, buffer)) continue;
            std::string fetched = buffer;
            if (r.required == 999) {
                // The newest version comes under the library's own name: it is
                // kept under a name of its own for this reference and attached
                // from there, never deleted before the attachment.
                std::error_code ec;
                const std::string kept = uniqueBeside(path);
                std::filesystem::copy_file(fetched, kept, ec);
                // The library's file was fetched for this copy alone.
                std::error_code removed;
                // The fetched file is removed even when the copy failed; ec is tested only
                // afterwards.
                if (fetched != kept) std::filesystem::remove(fetched, removed);
                if (ec) continue;
                fetched = kept;
            }
            if (!AttachReviewReference(fetched, block)) continue;
            if (hadInsert) insertAt(block, at);
            // Reached only once the reference is attached, so a failed fetch or attachment is not
            // reported to the library as updated.
            v.UpdateRelationXrefUser(r.id, r.required == 999 ? 1 : 0, 3);
        }
    }
}

// Goes by the prefix alone, so fixed versions are removed as well as the "_999" ones.
void CTesselApp::DeleteReviewReferenceBlocks() {
    for (const std::string& name : BlockNames())
        if (StartsWithNoCase(name, kReviewPrefix)) DeleteBlock(name);
}

}  // namespace tessel
