/*
 * Attaches, counts and refreshes the external references of a review. The refresh reads the
 * inserts into pairs of id and mode, asks the query functions which files each pair needs, and
 * passes each one to AttachReviewReference. That function fetches the file before it touches the
 * drawing, so a failed fetch leaves the old reference in place.
 */
#include "review/review_references.h"

#include <vector>

#include "cad/references.h"
#include "cad/xrefs.h"
#include "query/review_fetch.h"
#include "query/review_records.h"
#include "review/review_marks.h"

namespace folio {

namespace {

// Selects the inserts of the whole drawing without asking the user; rc tells the caller whether
// the set can be used.
cad::SelectionSet allInserts(cad::Editor& ed, int& rc) {
    const cad::SelectionFilter filter{cad::Group::str(0, "INSERT")};
    cad::SelectionSet s;
    rc = ed.ssget("A", nullptr, nullptr, &filter, s);
    return s;
}

}  // namespace

bool AttachReviewReference(cad::Editor& ed, long id, int level, bool onWhenNew) {
    cad::Database* db = ed.database();
    if (!db) return false;
    std::string path;
    if (!FetchReviewFile(id, level, path)) return false;
    const std::string name = ReviewBlockName(id, level);
    // Must be read before the attach, which brings in the block and would make every reference
    // look old.
    const bool existed = db->block(name) != nullptr;
    if (cad::xrefAttach(ed, path, name) != cad::RTNORM) return false;
    // A new reference that should stay off loses the newest entity, taken to be the insert that
    // the attach just made.
    if (!existed && !onWhenNew)
        if (cad::Entity* last = ed.lastEntity()) db->erase(last->handle);
    return true;
}

// Counts inserts, not distinct designs, so one design inserted twice gives 2. fid holds the id of
// the last one counted and stays untouched when there is none; a failed selection also gives 0.
int CountReviewReferences(long& fid, bool) {
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database()) return 0;
    int rc = 0;
    const cad::SelectionSet refs = allInserts(*ed, rc);
    if (rc != cad::RTNORM) return 0;
    int n = 0;
    for (cad::ObjectId id : refs) {
        auto* ref = ed->database()->get<cad::BlockReference>(id);
        if (!ref) continue;
        long f = 0;
        if (IsDesignReference(ref->name, &f)) {
            ++n;
            fid = f;
        } else if (IsSystemFrame(ref->name)) {
            return -2;
        }
    }
    return n;
}

int RefreshReviewReferences() {
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database()) return 0;
    cad::Database& db = *ed->database();
    int rc = 0;
    const cad::SelectionSet refs = allInserts(*ed, rc);
    if (rc != cad::RTNORM) return 0;
    // Phase 1: what the drawing refers to. A checked-in review copy keys its
    // refresh by its own review record, which the update of mode 0 asks for.
    struct Pair {
        long id;
        int mode;
    };
    // Collected in full before any attach, since attaching adds and erases inserts.
    std::vector<Pair> pairs;
    const std::optional<long> record = ReadReviewMark(db, kReviewRecordKey);
    for (cad::ObjectId oid : refs) {
        auto* ref = db.get<cad::BlockReference>(oid);
        if (!ref) continue;
        long id = 0;
        if (IsUpdatableDesignReference(ref->name, &id)) {
            // With a review record the reference's own id is ignored: record 80 turns a reference
            // to 57 into {80, 0}, without it the pair is {57, 2}.
            pairs.push_back(record ? Pair{*record, 0} : Pair{id, 2});
        } else if (IsSystemFrame(ref->name)) {
            // A frame without a FILE attribute has no id to ask for and is passed over.
            if (auto file = FrameFileId(db, *ref)) pairs.push_back({*file, 1});
        }
    }
    // Phase 2: fetch first, reload only from the fetched file.
    for (const Pair& p : pairs) {
        if (JudgeForDesProfCheck(p.id, p.mode) == 0) continue;
        std::vector<RefreshItem> list;
        if (GetStrakvelRefshData(p.id, p.mode, list) == 0) continue;
        for (const RefreshItem& item : list) {
            const std::string name = ReviewBlockName(item.id, item.required);
            // Looked up before the attach, so that it tells whether the reviewer had the reference
            // in the drawing already.
            const bool shown = !cad::blockReferencesTo(db, name).empty();
            if (!AttachReviewReference(*ed, item.id, item.required, false)) {
                ed->print("参照 " + name + " 更新失败\n");
                // One failed file is reported and the others still go on; the function returns 1
                // even then.
                continue;
            }
            if (shown) UpdateRelationXrefUser(item.id, item.required == kDesignLevel ? 1 : 0, 3);
        }
    }
    return 1;
}

}  // namespace folio
