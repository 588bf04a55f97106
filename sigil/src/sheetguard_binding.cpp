/*
 * Loads the rights library at run time, wraps its exports and keeps the list of rights records the
 * dialogs work on. LoadSheetguard must have succeeded before the exports can be found; until then
 * each wrapper returns early. BuildFileRightsList matches the records to the current frames by a
 * key made from the block reference. The dialog call and the database write find their records by
 * that key, and a stored drawing's real id stands in its place only while the library needs it.
 */
#include "sheetguard_binding.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdint>

#include "build.h"
#include "dbops/drawings/rows.h"
#include "dbops/rights/drawing_rights.h"
#include "checkin.h"
#include "drawing_store.h"
#include "module.h"
#include "queries.h"
#include "template_list.h"
#include "template_queries.h"
#include "workstation.h"

namespace sigil {

namespace {

void* g_library = nullptr;
// The list owns its records through plain pointers: whoever takes one out must delete it, as
// BuildFileRightsList and FreeSheetguard do.
std::vector<sheetguard::FileRightsRecord*> g_rights;

template <class F>
F exportOf(const char* name) {
    return reinterpret_cast<F>(FindSheetguardExport(name));
}

// x of corner 0, x of corner 2, y of corner 0, y of corner 2, toward zero.
void rectOf(const std::vector<cad::Point3d>& corners, int32_t (&r)[4]) {
    r[0] = static_cast<int32_t>(std::trunc(corners[0].x));
    r[1] = static_cast<int32_t>(std::trunc(corners[2].x));
    r[2] = static_cast<int32_t>(std::trunc(corners[0].y));
    r[3] = static_cast<int32_t>(std::trunc(corners[2].y));
}

}  // namespace

void* LoadSheetguard() {
    // A loaded library is reused. After a failed load the handle stays null, so the next call
    // tries again.
    if (g_library) return g_library;
    if (State().fileNamePos == 0) return nullptr;  // no folder: no full path to load from
    g_library = ::dlopen(BesideModule(CurrentBuild().sheetguardFile).c_str(), RTLD_NOW | RTLD_LOCAL);
    return g_library;
}

void FreeSheetguard() {
    // Pointers taken earlier from RightsList, and functions from FindSheetguardExport, must not be
    // used after this.
    for (auto* r : g_rights) delete r;
    g_rights.clear();
    if (g_library) ::dlclose(g_library);
    g_library = nullptr;
}

void* FindSheetguardExport(const char* name) { return g_library ? ::dlsym(g_library, name) : nullptr; }

std::vector<sheetguard::FileRightsRecord*>& RightsList() { return g_rights; }

void CallGetCADString(std::string& result, const std::string& templateName) {
    if (auto fn = exportOf<GetCADString_t>("GetCADString")) fn(result, templateName);
}

void CallGetIntersectionRect(const std::vector<cad::Point3d>& first, std::vector<cad::Point3d>& second) {
    auto fn = exportOf<GetIntersectionRect_t>("GetIntersectionRect");
    if (!fn || first.size() < 4 || second.size() < 4) return;
    // r starts as zeros, so if the library writes nothing the result is the zero rectangle that
    // IntersectBoxes takes for no intersection.
    int32_t a[4], b[4], r[4] = {0, 0, 0, 0};
    rectOf(first, a);
    rectOf(second, b);
    // The rectangles are laid out as x low, x high, y low, y high for corners in BoxCorners order;
    // the lines below spread r over four corners in that same order.
    fn(b, a, r);
    second[0] = {static_cast<double>(r[0]), static_cast<double>(r[2]), 0};
    second[1] = {static_cast<double>(r[1]), static_cast<double>(r[2]), 0};
    second[2] = {static_cast<double>(r[1]), static_cast<double>(r[3]), 0};
    second[3] = {static_cast<double>(r[0]), static_cast<double>(r[3]), 0};
}

namespace {

// The frame's value of the attribute; empty when its template is not listed.
std::string frameValueOf(const FrameRecord& frame, int attributeId) {
    const int t = FindTemplateIndexById(frame.templateId);
    return t < 0 || attributeId <= 0 ? std::string() : FrameValueOf(frame, ModuleTemplateList()[t], attributeId);
}

}  // namespace

int32_t FrameRightsKey(const FrameRecord& frame) {
    // The mask leaves 0 to 1073741823, so keys run from -2 down to -1073741825: a block reference
    // of value 42 gets -44. They cannot equal a positive drawing id, 0 or -1. References that
    // differ only in the masked-off bits would share a key.
    return -2 - static_cast<int32_t>(frame.blockRefId.value & 0x3fffffff);
}

int FindRightsIndexByFid(int32_t key) {
    for (size_t i = 0; i < g_rights.size(); ++i)
        if (g_rights[i]->fid == key) return static_cast<int>(i);
    return -1;
}

void BuildFileRightsList(std::vector<FrameRecord>& frames) {
    auto getExisting = exportOf<getExistFidRight_t>("getExistFidRight");
    if (!getExisting) return;
    // Records whose frame has gone are deleted inside the test itself. That works because erase_if
    // asks once per element and then drops the pointer from the list.
    std::erase_if(g_rights, [&](sheetguard::FileRightsRecord* r) {
        for (const FrameRecord& f : frames)
            if (FrameRightsKey(f) == r->fid) return false;
        delete r;
        return true;
    });
    const int speciality = ReadSpecialty();
    int designerIndex = -1;
    GetDesignerAttrIndex(&designerIndex);
    const bool withProject = RequiredAttributeId(1) > 0;
    for (FrameRecord& frame : frames) {
        const int32_t key = FrameRightsKey(frame);
        const int found = FindRightsIndexByFid(key);
        const bool stored = frame.fid > 0 && IsFidInDrFiles(static_cast<int>(frame.fid)) > 0;
        if (stored && speciality > 0 && designerIndex >= 0) {
            // The index counts from 0 and attribute ids from 1, hence the + 1. The comparison is
            // skipped when no designer attribute was found or the station has no specialty.
            const std::string designer = frameValueOf(frame, designerIndex + 1);
            if (CompareStoredDrawing(static_cast<int>(frame.fid), designer, speciality, designerIndex) > 0)
                frame.fid = 0;
        }
        // Checked again because the comparison above may have set the frame's fid to 0. That
        // change stays in the caller's frame, which from then on counts as a new drawing.
        const bool isStored = stored && frame.fid > 0;
        const int projectId = withProject ? GetTemplateProjectId(frame.templateId) : -1;
        sheetguard::FileRightsRecord* record = found >= 0 ? g_rights[found] : nullptr;
        if (!record) {
            record = new sheetguard::FileRightsRecord;
            record->projectId = projectId;
            if (isStored) {
                // The library looks up existing rights by the real id, so the record carries it
                // during the call and gets its key further down, before it joins the list.
                record->fid = static_cast<int32_t>(frame.fid);
                getExisting(record);
            } else {
                // What every host stores a new drawing with, until the user chooses otherwise.
                auto c = dbops::Conn::PerCall();
                dbops::DrawingRights rights;
                dbops::NewDrawingRights(c, projectId, 0, ReadUID(), rights);
                record->userIds = std::move(rights.users);
                record->flags = std::move(rights.flags);
            }
            record->fid = key;
            g_rights.push_back(record);
        }
        // The descriptive fields are refreshed for old and new records alike, while the users and
        // flags of an existing record stay, so choices already made survive a rebuild.
        record->drawingType = frameValueOf(frame, RequiredAttributeId(6));
        record->drawingName = frameValueOf(frame, RequiredAttributeId(8));
        record->drawingNumber = frameValueOf(frame, RequiredAttributeId(7));
        record->projectId = projectId;
    }
}

int CallSetUnExistFidDwgRights(const std::vector<FrameRecord>& frames) {
    auto fn = exportOf<setUnExistFidDwgRights_t>("setUnExistFidDwgRights");
    if (!fn) return -1;
    // By key, not by position: records of frames that left the list are gone.
    std::vector<std::pair<sheetguard::FileRightsRecord*, int32_t>> lent;
    for (const FrameRecord& frame : frames) {
        const int i = FindRightsIndexByFid(FrameRightsKey(frame));
        if (i < 0 || frame.fid == 0 || IsFidInDrFiles(static_cast<int>(frame.fid)) <= 0) continue;
        // The key is noted before the real id overwrites it. A record lent with key -44 for
        // drawing 17 shows 17 to the library and is -44 again after the call, whatever the answer;
        // otherwise later lookups by key would miss it.
        lent.emplace_back(g_rights[i], g_rights[i]->fid);
        g_rights[i]->fid = static_cast<int32_t>(frame.fid);
    }
    const int answer = fn(&g_rights);
    for (auto& [record, key] : lent) record->fid = key;
    return answer == 1 ? 0 : -1;
}

int CallWriteOneFidRightToDB(dbops::Conn& conn, const FrameRecord& frame, int fid) {
    const int i = FindRightsIndexByFid(FrameRightsKey(frame));
    // No record means there is nothing to write, which is answered with 0, apart from 1 for
    // written and -1 for failed.
    if (i < 0) return 0;
    // The export is only tested for, not called: the rows themselves are written by dbops on the
    // caller's connection.
    if (!FindSheetguardExport("writeOneFidRightToDB")) return -1;
    if (!conn.ok() || dbops::CountDrFileRows(conn, fid) <= 0) return -1;
    const sheetguard::FileRightsRecord& r = *g_rights[i];
    std::vector<dbops::DrawingRights> entries;
    // The record's users, flags and limits are passed on only when security is 1; otherwise the
    // replacement is made with an empty list.
    if (r.security == 1) {
        dbops::DrawingRights e;
        e.fid = fid;
        e.users = r.userIds;
        e.flags = r.flags;
        e.limits = r.timeLimits;
        entries.push_back(std::move(e));
    }
    return dbops::ReplaceDrawingRights(conn, {fid}, entries, true) ? 1 : -1;
}

int CallGetWriteDwgRight(int fid, int userId) {
    auto fn = exportOf<getWriteDwgRight_t>("getWriteDwgRight");
    // The library is asked only about drawings that have a stored row; otherwise, or without the
    // export, the answer is -1.
    if (!fn || IsFidInDrFiles(fid) <= 0) return -1;
    return fn(fid, userId);
}

}  // namespace sigil
