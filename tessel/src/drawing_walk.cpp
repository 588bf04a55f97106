/*
 * Reads the working drawing through result-buffer calls and hands back plain strings and vectors.
 * A selection goes from Inserts to TakeSetMembers, which frees it, while attributes and block
 * contents are walked with entnext, one entity name leading to the next. The walks read their
 * fields with TextOf, so an absent group code comes out as an empty string rather than an error.
 * Only DeleteBlock changes the drawing.
 */
#include "drawing_walk.h"

#include <ctime>

#include "cad/database.h"
#include "cad/sds.h"
#include "cad/sds_resbuf.h"

namespace tessel {

namespace sds = cad::sds;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && cad::sameName(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // The size test must come first: a suffix longer than the text would wrap the unsigned
    // subtraction and make substr throw.
    return text.size() >= suffix.size() && cad::sameName(text.substr(text.size() - suffix.size()), suffix);
}

std::string TextOf(const ResBuf& list, int code) {
    const sds::Item* it = list.find(code);
    return it ? it->text() : std::string();
}

std::string LocalTimeText(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    // The result and its terminator must fit the 64 bytes; otherwise strftime returns 0 and the
    // buffer's contents are unspecified.
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

std::vector<EntityName> Inserts(const std::string& blockName) {
    std::vector<EntityName> out;
    ResBuf filter{sds::Item(0, "INSERT")};
    if (!blockName.empty()) filter.push(sds::Item(2, blockName));
    sds::PickSet ss;
    if (sds::ssget("X", nullptr, nullptr, &filter, ss) != RTNORM) return out;
    return TakeSetMembers(ss);
}

std::string Trimmed(const std::string& text) {
    const size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    // For " A1 " b is 1 and the last kept character is at 2, so the length is 2 - 1 + 1 = 2.
    return text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
}

std::vector<EntityName> TakeSetMembers(sds::PickSet set) {
    std::vector<EntityName> out;
    long n = 0;
    sds::sslength(set, n);
    for (long i = 0; i < n; ++i) {
        EntityName e;
        if (sds::ssname(set, i, e) == RTNORM) out.push_back(e);
    }
    sds::ssfree(set);
    return out;
}

std::string BlockNameOf(EntityName insert) {
    ResBuf l;
    return sds::entget(insert, l) == RTNORM ? TextOf(l, 2) : std::string();
}

std::vector<std::pair<std::string, std::string>> AttributesOf(EntityName insert) {
    std::vector<std::pair<std::string, std::string>> out;
    EntityName e = insert;
    for (;;) {
        EntityName next;
        ResBuf l;
        // Attributes follow their insert directly, so the first entity of another type ends the
        // walk; an insert without attributes gives an empty list.
        if (sds::entnext(e, next) != RTNORM || sds::entget(next, l) != RTNORM) break;
        if (TextOf(l, 0) != "ATTRIB") break;
        out.emplace_back(TextOf(l, 2), TextOf(l, 1));
        e = next;
    }
    return out;
}

std::vector<std::string> BlockNames() {
    std::vector<std::string> out;
    ResBuf l;
    // Passing true rewinds the table, so only the first call does it; otherwise the loop would
    // keep getting the first block.
    for (bool first = true; sds::tblnext("BLOCK", first, l) == RTNORM; first = false) out.push_back(TextOf(l, 2));
    return out;
}

bool BlockRecord(const std::string& blockName, ResBuf& out) {
    return sds::tblsearch("BLOCK", blockName, false, out) == RTNORM;
}

std::vector<EntityName> BlockEntities(const std::string& blockName, bool withParts) {
    std::vector<EntityName> out;
    ResBuf l;
    if (!BlockRecord(blockName, l)) return out;
    // Group -2 names the definition's first entity, where the entnext chain starts.
    const sds::Item* first = l.find(-2);
    if (!first) return out;
    EntityName e = first->name();
    for (;;) {
        ResBuf el;
        sds::entget(e, el);
        // Parts of a complex entity come with it.
        const std::string type = TextOf(el, 0);
        if (withParts || (type != "ATTRIB" && type != "VERTEX" && type != "SEQEND")) out.push_back(e);
        EntityName next;
        if (sds::entnext(e, next) != RTNORM) break;
        e = next;
    }
    return out;
}

void DeleteBlock(const std::string& blockName) {
    // The list is complete before the first deletion, so erasing cannot disturb the selection it
    // came from.
    for (EntityName e : Inserts(blockName)) sds::entdel(e);
    sds::purgeblock(blockName);
}

}  // namespace tessel
