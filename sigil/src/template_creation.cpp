/*
 * Turns five title-block drawings and five countersign drawings, one of each per paper size, into
 * a stored stamp template. The texts of the drawings are collected size by size and then grouped,
 * so that a text present in all five sizes gets a number by which attributes can refer to it.
 * Grouping sorts the shared text list and must come before the pairs are made and before
 * AppendGrabTextCopies, which relies on that order to put the copy of group g at place g. Other
 * helpers choose a scale, propose file paths and check parameters. InsertStampTemplate finally
 * writes the database rows in one transaction.
 */
#include "template_creation.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <set>

#include "cad/database.h"
#include "cad/entities.h"
#include "dbops/drawings/rows.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "drawing_ops.h"
#include "drawing_store.h"
#include "template_queries.h"
#include "utilities.h"
#include "win/gbk.h"

namespace sigil {

namespace {

bool iless(const std::string& a, const std::string& b) {
    // The characters are taken as unsigned because tolower is undefined for negative values, which
    // bytes of Chinese text would give where char is signed.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

// Equality comes from the same ordering the sort uses, so texts equal here stand next to each
// other after sorting.
bool iequalText(const std::string& a, const std::string& b) { return !iless(a, b) && !iless(b, a); }

}  // namespace

std::string StripFontSwitches(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // A switch runs from the backslash and a small f to the next semicolon: "\fArial;Title"
        // becomes "Title". Other formatting codes stay in the text.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'f') {
            const size_t end = text.find(';', i + 2);
            // A switch that is not closed drops the rest of the text, so "ab\fArial" gives "ab".
            if (end == std::string::npos) break;
            i = end + 1;
            continue;
        }
        out += text[i++];
    }
    return out;
}

// Adds the plain and multi-line texts of size k to the shared list and grows the box over the
// entities. The list is appended to, so one list can gather all sizes; false means the drawing has
// no model space.
bool CollectGrabTexts(cad::Database& db, int k, std::vector<GrabText>& texts, ExtentsBox& box) {
    auto* model = db.modelSpace();
    if (!model) return false;
    bool first = true, sawReference = false;
    double lastReferenceY = 0;
    for (cad::Handle h : model->entities) {
        auto* e = db.get<cad::Entity>(h);
        if (!e || e->erased) continue;
        // first stays true until an entity has contributed extents, so entities without any cannot
        // start the box.
        if (MergeEntityExtents(box, *e, first)) first = false;
        // The cast alone would also accept classes derived from Text; the class name lets plain
        // text through and nothing else.
        if (auto* t = dynamic_cast<cad::Text*>(e); t && e->className() == "AcDbText") {
            texts.push_back({StripFontSwitches(t->text), k, h, 0, -1});
        } else if (auto* mt = dynamic_cast<cad::MText*>(e)) {
            texts.push_back({StripFontSwitches(mt->contents), k, h, 0, -1});
        } else if (auto* ref = dynamic_cast<cad::BlockReference*>(e)) {
            sawReference = true;
            lastReferenceY = ref->position.y;
        }
    }
    // The lower edge becomes the insertion height of the last block reference in entity order,
    // which need not be the lowest one, and replaces the merged value.
    if (sawReference) box.minY = lastReferenceY;
    return true;
}

// Sorts the caller's list, then handles each run of equal texts. With "Name" in all five sizes and
// "Note" in four, "Name" becomes group 0, "Note" gets -1, and the result is 1.
int GroupGrabTexts(std::vector<GrabText>& texts) {
    std::sort(texts.begin(), texts.end(), [](const GrabText& a, const GrabText& b) { return iless(a.text, b.text); });
    int group = 0;
    for (size_t start = 0; start < texts.size();) {
        size_t end = start + 1;
        while (end < texts.size() && iequalText(texts[end].text, texts[start].text)) ++end;
        bool marked[5] = {false, false, false, false, false};
        for (size_t i = start; i < end; ++i) {
            const int k = texts[i].sizeIndex;
            // A text repeated within one size keeps its group, but only its first occurrence in
            // the sorted list is marked. A complete group therefore has exactly one marked text
            // per size.
            const bool fresh = k >= 0 && k < 5 && !marked[k];
            if (fresh) marked[k] = true;
            texts[i].firstInSize = fresh ? 1 : 0;
            texts[i].group = group;
        }
        if (std::all_of(std::begin(marked), std::end(marked), [](bool m) { return m; })) {
            // The number rises for complete runs alone, so groups are numbered from 0 without
            // gaps, in text order.
            ++group;
        } else {
            // The run misses a size, so the marks set above are taken back.
            for (size_t i = start; i < end; ++i) {
                texts[i].group = -1;
                texts[i].firstInSize = 0;
            }
        }
        start = end;
    }
    return group;
}

std::vector<GrabPair> MakeGrabPairs(const std::vector<GrabText>& texts, int groups) {
    std::vector<GrabPair> pairs;
    for (int g = 0; g < groups; ++g) {
        // Members may differ in letter case; the first in list order gives the pair its text. The
        // label is the group number in decimal, as ComposeAttrValue looks it up.
        auto it = std::find_if(texts.begin(), texts.end(), [g](const GrabText& t) { return t.group == g; });
        if (it != texts.end()) pairs.push_back({it->text, std::to_string(g)});
    }
    return pairs;
}

bool TemplateFitsPapers(long q, const std::array<ExtentsBox, 5>& stamps, const std::array<ExtentsBox, 5>& seals) {
    static constexpr double kShort[5] = {841, 594, 420, 297, 210};
    static constexpr double kLong[5] = {1184, 841, 594, 420, 297};
    for (int k = 0; k < 5; ++k) {
        // Paper sides in millimetres times q: for the last size and q = 100 the limits are 21000
        // and 29700.
        const double s = kShort[k] * q, l = kLong[k] * q;
        const ExtentsBox& seal = seals[k];
        const ExtentsBox& stamp = stamps[k];
        // Seal and stamp are tested separately, height against the short side and width against
        // the long one. The negated comparisons also reject a box whose extent is not a number.
        if (!(s >= seal.maxY - seal.minY) || !(l >= seal.maxX - seal.minX)) return false;
        if (!(stamp.maxY - stamp.minY <= s) || !(l >= stamp.maxX - stamp.minX)) return false;
    }
    return true;
}

// Tries each pair of candidates and keeps the one whose scaled height of the first title block
// goes into 84100 closest to five times. With a height of 160 and all boxes fitting, 1:100 gives
// 16000, which goes in 5 whole times: distance 0.
TemplateScale ChooseTemplateScale(const std::array<ExtentsBox, 5>& stamps, const std::array<ExtentsBox, 5>& seals) {
    static constexpr long kCandidates[] = {1, 2, 5, 10, 20, 25, 30, 50, 100, 150, 200, 250, 300, 500, 1000};
    const double h = stamps[0].maxY - stamps[0].minY;
    TemplateScale best{1, 1};
    double bestDistance = -1;
    for (long a : kCandidates) {
        for (long b : kCandidates) {
            // The quotient is a whole number, rounded down: 25 over 10 is tested as 2, so the fit
            // is never judged on larger paper than the scale gives.
            if (!TemplateFitsPapers(b / a, stamps, seals)) continue;
            const double frame = static_cast<double>(b) * h / static_cast<double>(a);
            // A title block of no height says nothing of the scale.
            if (!(frame > 0)) continue;
            const double d = std::fabs(std::trunc(84100.0 / frame) - 5);
            // Strictly smaller, so on a tie the earlier pair stays, the one with the smaller a and
            // then the smaller b. If no pair qualifies, the result is 1:1.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = {a, b};
            }
        }
    }
    return best;
}

void ProposeSiblingPaths(const std::string& chosen, int row, std::array<std::string, 5>& rows) {
    if (row < 0 || row > 4) return;
    rows[static_cast<size_t>(row)] = chosen;
    // The letter is found in either case, but only the digit changes: on
    // this platform file names keep their case.
    std::string upper = chosen;
    for (char& c : upper)
        if (c == 'a') c = 'A';
    // upper has the same length as chosen, so a position found in it holds for both. For row 1,
    // "block_a1.dxf" matches at the "a" and leads to "block_a0.dxf", "block_a2.dxf" and so on.
    const size_t at = upper.find("A" + std::to_string(row));
    if (at == std::string::npos) return;
    for (int j = 0; j < 5; ++j) {
        // Rows that already have a path are left alone, and a proposal is entered only if its file
        // exists.
        if (j == row || !rows[static_cast<size_t>(j)].empty()) continue;
        std::string candidate = chosen;
        candidate[at + 1] = static_cast<char>('0' + j);
        if (FileExists(candidate)) rows[static_cast<size_t>(j)] = candidate;
    }
}

std::string ComposeAttrValue(const std::string& grabList, const std::vector<GrabPair>& pairs) {
    std::vector<std::string> labels;
    for (size_t pos = 0; pos <= grabList.size();) {
        const size_t comma = grabList.find(',', pos);
        const size_t end = comma == std::string::npos ? grabList.size() : comma;
        // Empty parts are passed over, so "0,,2" gives the labels 0 and 2.
        if (end > pos) labels.push_back(grabList.substr(pos, end - pos));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    std::string value;
    bool firstPart = true;
    for (const std::string& label : labels) {
        auto it = std::find_if(pairs.begin(), pairs.end(), [&](const GrabPair& p) { return p.label == label; });
        // A label without a pair adds nothing to the value.
        if (it == pairs.end()) continue;
        // One label gives the bare text, several give bracketed ones: with 0 for "Name" and 2 for
        // "Date", "0" yields "Name" and "0,2" yields "[Name],[Date]". The number of labels
        // decides, so "0,9" with 9 unknown still yields "[Name]".
        if (labels.size() == 1) {
            value = it->text;
            break;
        }
        value += (firstPart ? "[" : ",[") + it->text + "]";
        firstPart = false;
    }
    return win::gbkTruncate(value, 511);
}

// The result packs column and size into one number: 13 is column 2, size 3, recovered by dividing
// by 5 and taking the remainder.
int FindLongParamText(const TemplateParams& params) {
    for (int column = 0; column < kParamColumns; ++column)
        for (int k = 0; k < 5; ++k)
            if (win::gbkLength(params.texts[static_cast<size_t>(column)][static_cast<size_t>(k)]) > kParamTextLimit)
                return column * 5 + k;
    return -1;
}

int TemplatePositionCode(const std::string& text) {
    if (text == "原来位置") return 1;
    if (text == "另一边位置") return 2;
    // Any other text, an empty one included, is stored as 0.
    return 0;
}

bool AppendGrabTextCopies(TemplateDrawings& drawings) {
    std::array<std::vector<cad::Handle>, 5> copies;
    auto copyOne = [&](const GrabText& t) {
        // A negative size index turns into a huge size_t and fails the range test below, so it
        // ends as false.
        const auto k = static_cast<size_t>(t.sizeIndex);
        cad::Database* db = k < 5 ? drawings.stamps[k].get() : nullptr;
        auto* e = db ? db->get<cad::Entity>(t.entity) : nullptr;
        if (!e || !db->modelSpace()) return false;
        std::unique_ptr<cad::DbObject> object = e->clone();
        auto* entity = dynamic_cast<cad::Entity*>(object.get());
        if (!entity) return false;
        // The cast gave a bare pointer to the same object, so ownership is released here and taken
        // up again by the new unique_ptr; until then the first one still frees it on the failing
        // return.
        object.release();
        cad::Entity* added = db->appendEntity(db->modelSpace(), std::unique_ptr<cad::Entity>(entity));
        if (!added) return false;
        copies[k].push_back(added->handle);
        return true;
    };
    // The marked texts go first. The list is sorted by group, so within each size the copies line
    // up as group 0, 1, 2 and so on; the second pass adds the remaining texts behind them. A
    // failure returns with the copies made so far still in the drawings.
    for (const GrabText& t : drawings.texts)
        if (t.group >= 0 && t.firstInSize == 1 && !copyOne(t)) return false;
    for (const GrabText& t : drawings.texts)
        if (!(t.group >= 0 && t.firstInSize == 1) && !copyOne(t)) return false;
    // Every text now has its copy, so the drawn originals go: left in, each
    // text of a placed frame would stand twice, a placeholder under its value.
    for (const GrabText& t : drawings.texts)
        if (t.sizeIndex >= 0 && t.sizeIndex < 5 && drawings.stamps[t.sizeIndex]->get<cad::Entity>(t.entity))
            drawings.stamps[t.sizeIndex]->erase(t.entity);
    // The copies lead the model space: a frame block counts its texts from
    // its start, so group g's copy is text g whatever else the drawing holds.
    for (size_t k = 0; k < 5; ++k) {
        // A drawing without copies keeps its entity order.
        if (copies[k].empty()) continue;
        auto& order = drawings.stamps[k]->modelSpace()->entities;
        const std::set<cad::Handle> moved(copies[k].begin(), copies[k].end());
        std::vector<cad::Handle> rest;
        for (cad::Handle h : order)
            if (!moved.count(h)) rest.push_back(h);
        order = copies[k];
        order.insert(order.end(), rest.begin(), rest.end());
    }
    return true;
}

namespace {

bool run(dbops::Conn& c, const std::string& sql, const adodb::Params& params) {
    return dbops::stmt::Run(c, sql, params);
}

// A parameter as the INTEGER columns take it: blanks around it are no fault,
// an empty text is 0, and anything else that is no whole number fails the
// insert on every engine (SQLite alone would store the text).
std::optional<int> whole(const std::string& text) {
    // TrimBlanks works in place, so it is given a copy.
    std::string t = text;
    TrimBlanks(t);
    if (t.empty()) return 0;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // The whole text must be used up: " 12 " gives 12, while "12mm" gives no value.
    if (*end != '\0' || v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

// Returns the new template id, kTemplateNameTaken when the name exists, or -1 on any other
// failure. Returns ahead of the commit leave the transaction uncommitted, but attribute ids
// already written into entry stay there.
int InsertStampTemplate(StampTemplateEntry& entry, TemplateDrawings& drawings, const TemplateParams& params,
                        const TemplateScale& scale) {
    if (entry.attributeCount() == 0) return -1;
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return -1;
    dbops::stmt::Transaction tx(c);
    if (!tx.begun()) return -1;
    // The name was free when the dialog took it; under the templates' writer
    // lock a template stored or renamed to it since is seen.
    const int taken =
        dbops::NameTakenForWriting(c, "stemplates", "SELECT sid FROM stemplates WHERE sname = ?", {entry.label});
    // A positive answer means the name is in use, a negative one that the check itself failed.
    if (taken != 0) return taken > 0 ? kTemplateNameTaken : -1;
    const int sid = GetTableNewId(c, "SID", "STemplates");
    // Asked for once and then counted up in the loop, so with 41 as the first free id two new
    // attributes get 41 and 42.
    int nextAttr = GetTableNewId(c, "ID", "Attributes");
    if (sid < 1 || nextAttr < 1) return -1;
    if (!run(c, "INSERT INTO STemplates (SID, sname, Description, tag) VALUES (?, ?, ?, 0)",
             {sid, entry.label, entry.description}))
        return -1;
    for (int i = 0; i < entry.attributeCount(); ++i) {
        const std::string& name = entry.attributeNames[static_cast<size_t>(i)];
        std::string value = entry.attributeValues[static_cast<size_t>(i)];
        // An empty value is stored as one blank.
        if (value.empty()) value = " ";
        // An attribute already known by this name is reused. A new one needs both its row and its
        // own column in DrAttributes.
        int id = LookupAttributeId(c.db(), name);
        if (id < 1) {
            id = nextAttr++;
            if (!run(c,
                     "INSERT INTO Attributes (ID, Name, DValue, AType, ReQuired, Length) VALUES (?, ?, ?, 3, 0, 100)",
                     {id, name, value}))
                return -1;
            // The column name is made from the id alone, never from the name.
            if (!run(c, "ALTER TABLE DrAttributes ADD " + dbops::AttributeColumn(id) + " char(100)", {})) return -1;
        }
        entry.attributeIds[static_cast<size_t>(i)] = id;
        const std::string& grabList = entry.handleTexts[static_cast<size_t>(i)];
        // The whole grab list is kept: a value grabbed from several texts
        // must find all of them again when the template list is reloaded.
        if (!grabList.empty() &&
            !run(c, "INSERT INTO STAttribute (SID, AID, Handle, DValue) VALUES (?, ?, ?, ?)", {sid, id, grabList, value}))
            return -1;
    }
    // This has to precede SaveTemplateFilesToDb below, which stores the files under the same sid.
    for (int k = 0; k < 5; ++k) {
        WriteTemplateFiles(sid, TemplateFileKind::TitleBlock, k, *drawings.stamps[static_cast<size_t>(k)],
                           drawings.stampBoxes[static_cast<size_t>(k)], scale);
        WriteTemplateFiles(sid, TemplateFileKind::Countersign, k, *drawings.seals[static_cast<size_t>(k)],
                           drawings.sealBoxes[static_cast<size_t>(k)], scale);
    }
    // Five rows are inserted with consecutive ids from here: starting at 7, they take 7 to 11.
    // They share one filesId.
    int configId = GetTableNewId(c, "ID", "stConfig");
    const int filesId = GetTableNewId(c, "ID", "STFiles");
    if (configId < 1 || filesId < 1) return -1;
    for (int k = 0; k < 5; ++k, ++configId) {
        const auto at = static_cast<size_t>(k);
        // The numeric columns come before kParamPosition, which is itself a text and is turned
        // into a code in the insert.
        std::array<int, kParamPosition> v{};
        for (int column = 0; column < kParamPosition; ++column) {
            const auto n = whole(params.texts[static_cast<size_t>(column)][at]);
            // One parameter that is no whole number gives up the entire template.
            if (!n) return -1;
            v[static_cast<size_t>(column)] = *n;
        }
        if (!run(c,
                 "INSERT INTO stConfig (id, sfid, dwgFlag, stLeft, stRight, stTop, stBottom, stInside, stOutside, "
                 "stPosition, sttexttype) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                 {configId, filesId, k, v[kParamLeft], v[kParamRight], v[kParamTop], v[kParamBottom],
                  v[kParamInside], v[kParamOutside], TemplatePositionCode(params.texts[kParamPosition][at])}))
            return -1;
    }
    if (!run(c, "INSERT INTO STFiles (id) VALUES (?)", {filesId})) return -1;
    if (!SaveTemplateFilesToDb(c.db(), sid, filesId)) return -1;
    // The template row was inserted without its sfid and is linked here, once the files row and
    // its contents are stored.
    if (!run(c, "UPDATE STemplates SET sfid = ? WHERE SID = ?", {filesId, sid})) return -1;
    if (!tx.commit()) return -1;
    // Set after the commit, so a failed insert leaves the entry's previous id in place.
    entry.templateId = sid;
    return sid;
}

}  // namespace sigil
