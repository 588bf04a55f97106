/*
 * Builds and reads the names that tie a drawing's blocks to review files, and handles the review's
 * registration and dictionary marks. ReviewBlockName writes the prefix, id and level; the design
 * reference tests take such names apart again. Two number readers serve them: decimal accepts
 * leading digits and falls back to 0, while wholeNumber refuses anything left over. The functions
 * keep no state between calls.
 */
#include "review/review_marks.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "cad/entities/insert.h"
#include "cad/objects.h"

namespace folio {

namespace {

constexpr std::string_view kReviewPrefix = "_Strakvel_";
constexpr std::string_view kFramePrefix = "_TOLVA_";

bool startsNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    // The casts matter because toupper is undefined for negative char values, which bytes above
    // 0x7F can be.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Decimal text to a number as the C library reads it (leading digits; 0 for none).
long decimal(std::string_view text) { return std::strtol(std::string(text).c_str(), nullptr, 10); }

// A whole decimal number, or nullopt.
std::optional<long> wholeNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // strtol needs a terminated string, which a string_view does not promise.
    const std::string s(text);
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // Text left after the number refuses it: "12x" gives nullopt here, but 12 from decimal.
    if (end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

void RegisterReviewApp(cad::Database& db) {
    if (!db.findRecord(cad::TableKind::AppId, kReviewApp)) db.registerApp(kReviewApp);
}

void RemoveReviewMarks(cad::Database& db) {
    for (const char* key : {kReviewRecordKey, kReviewLevelKey, kReviewerKey}) RemoveReviewMark(db, key);
}

std::string ReviewBlockName(long id, int level) {
    // With a 64-bit long the name takes at most 42 characters, so it is never cut off.
    char buf[64];
    std::snprintf(buf, sizeof buf, "_Strakvel_%ld_%d", id, level);
    return buf;
}

std::string ReviewFileName(const std::string& folder, long id, int level) {
    return folder + ReviewBlockName(id, level) + ".dxf";
}

bool HasReviewPrefix(std::string_view name) { return startsNoCase(name, kReviewPrefix); }

bool IsDesignReference(std::string_view name, long* fid) {
    // The length test keeps the prefix's own last '_' from counting as the one in "_999":
    // "_Strakvel_999" is refused, "_Strakvel_57_999" gives file id 57.
    if (!HasReviewPrefix(name) || !endsWith(name, "_999") || name.size() < kReviewPrefix.size() + 4) return false;
    if (fid) {
        std::string_view rest = name.substr(kReviewPrefix.size());
        *fid = decimal(rest.substr(0, rest.find('_')));
    }
    return true;
}

// "_Strakvel_57_1999" passes here with id 57 but fails IsDesignReference, which wants '_' right
// before 999.
bool IsUpdatableDesignReference(std::string_view name, long* id) {
    if (!HasReviewPrefix(name) || !endsWith(name, "999")) return false;
    const std::string_view rest = name.substr(kReviewPrefix.size());
    const size_t last = rest.rfind('_');
    if (last == std::string_view::npos) return false;
    if (id) *id = decimal(rest.substr(0, last));
    return true;
}

bool IsSystemFrame(std::string_view name) { return startsNoCase(name, kFramePrefix); }

std::optional<long> FrameFileId(const cad::Database& db, const cad::BlockReference& frame) {
    for (const cad::Attribute* a : db.attributes(frame)) {
        std::string tag = a->tag;
        const size_t b = tag.find_first_not_of(" \t\r\n");
        const size_t e = tag.find_last_not_of(" \t\r\n");
        // A blank tag has no first character to cut from, so it becomes empty.
        tag = b == std::string::npos ? std::string() : tag.substr(b, e - b + 1);
        for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Text without leading digits still returns 0, not nullopt; nullopt means that no FILE
        // attribute exists.
        if (tag == "FILE") return decimal(a->text);
    }
    return std::nullopt;
}

bool SplitReviewKey(std::string_view key, long& id, int& number) {
    const size_t last = key.rfind('_');
    // Refusing position 0 also keeps last - 1 below from wrapping round to a search of the whole
    // key.
    if (last == std::string_view::npos || last == 0) return false;
    const size_t before = key.rfind('_', last - 1);
    if (before == std::string_view::npos) return false;
    // For "_Strakvel_57_3" the last two '_' are at 9 and 12, which gives id 57 and number 3.
    const auto i = wholeNumber(key.substr(before + 1, last - before - 1));
    const auto n = wholeNumber(key.substr(last + 1));
    if (!i || !n) return false;
    // Written only after both fields parsed, so a refused key leaves the caller's values alone.
    id = *i;
    number = static_cast<int>(*n);
    return true;
}

}  // namespace folio
