/*
 * Keeps a length, a SHA-256 and a shown name for each listed BLOB cell and file, so that two
 * states of a catalog or backup can be compared. AddRows, AddCatalog and AddFile fill the entries_
 * map, whose key is three fields joined by tabs. Text writes the map one entry to a line and Parse
 * reads it back. The three Altered methods share differing, which matches entries by key and
 * reports their names.
 */
#include "admin/content_list.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <set>
#include <sstream>

#include "admin/catalogs.h"
#include "admin/digest.h"
#include "dataaccess/variant_text.h"
#include "win/files.h"

namespace helm {

namespace {

// Parse wants exactly this first line, so a change here makes it refuse lists already written.
constexpr const char* kHeader = "zunro-contents 1";
// The first field of a file's entry, where a BLOB's entry has its table; differing, Files and
// HasFile rely on it.
constexpr const char* kFile = "file";

// Names go on one line of the list.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

// How the rows of a table are told apart in the list and named to the user:
// the drawing tables by their keys, any other table by all its columns but
// the BLOBs; the name is the drawing's, the document's or the file's own.
struct TableShape {
    std::vector<std::string> keys;  // empty: every column but the BLOBs
    std::string name;               // an expression over the row (alias t), or ""
};

// For drfilehistory, fid 12 with version 3 and the drfiles name "A.dwg" is shown as "A.dwg (3)".
// Several drfiles rows may share one srcfid, so MIN brings the subquery down to a single name.
TableShape shapeOf(const std::string& table) {
    if (table == "drfilehistory")
        return {{"fid", "version"},
                "(SELECT f.name FROM drfiles f WHERE f.fid = t.fid) || ' (' || CAST(t.version AS VARCHAR(12)) || ')'"};
    if (table == "drsrcfiles") return {{"id"}, "(SELECT MIN(f.name) FROM drfiles f WHERE f.srcfid = t.id)"};
    if (table == "drfilexref") return {{"id"}, "t.filepath"};
    if (table == "docfiles") return {{"fid"}, "t.name"};
    if (table == "intermsg_files") return {{"id"}, "t.filename"};
    if (table == "drtempfiles") return {{"id"}, "t.fname"};
    return {};
}

}  // namespace

// One SELECT brings the keys, the name, a content and length pair for each BLOB column, and the
// row locator, and the loop reads them by position. With two keys and one BLOB column, the keys
// are at 0 and 1, the name at 2, the content at 3, the length at 4 and the locator at 5.
void ContentList::AddRows(adodb::Connection& c, const std::string& table, const std::string& where,
                          const adodb::Params& params) {
    std::vector<std::string> blobs, others;
    SplitColumns(c, table, blobs, others);
    if (blobs.empty()) return;
    const TableShape shape = shapeOf(table);
    std::string select = "SELECT ";
    const std::vector<std::string>& keys = shape.keys.empty() ? others : shape.keys;
    for (const std::string& k : keys) select += "t." + QuoteIdent(k) + ", ";
    // NULL holds the place of the name for tables without one, so the positions after it are
    // counted alike for every table.
    select += (shape.name.empty() ? std::string("NULL") : shape.name) + " AS zunro_name";
    // A content of up to a copy's part comes with its row; a longer one is
    // read in parts once the walk is done.
    const adodb::Engine engine = c.GetEngine();
    for (const std::string& b : blobs)
        select += ", " + ShortBlobItem(engine, "t." + QuoteIdent(b), kBlobCopyChunk) + ", " +
                  BlobLengthItem(engine, "t." + QuoteIdent(b));
    // The condition goes in as text, with the table under the alias t; its values come in params.
    select += ", " + RowLocatorItem(engine, "t.") + " FROM " + QuoteIdent(table) + " t" +
              (where.empty() ? "" : " WHERE " + where);

    // A content longer than kBlobCopyChunk, put aside during the walk with the locator that finds
    // its row again. Its digest stays empty until the parts are read.
    struct Long {
        std::string entry, column;
        Entry e;
        adodb::Variant at;
    };
    std::vector<Long> longs;
    {
        // The rows come as they are walked, one drawing's content at a time.
        const WalkTimeout walk(c);
        auto rs = adodb::Recordset::Create();
        rs->Open(select, c.shared_from_this(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText,
                 params);
        const long nk = static_cast<long>(keys.size());
        const long locator = nk + 1 + 2 * static_cast<long>(blobs.size());
        for (; !rs->adoEOF(); rs->MoveNext()) {
            std::string key;
            // Key values are joined by commas: fid 12 and version 3 give "12,3".
            for (long i = 0; i < nk; ++i) key += (i ? "," : "") + dataaccess::VariantToText(rs->Fields(i).Value());
            const adodb::Variant n = rs->Fields(nk).Value();
            // A row whose name is NULL or empty is shown by table and key, such as "docfiles 12".
            const std::string name = oneLine(n.IsNull() || dataaccess::VariantToText(n).empty()
                                                 ? table + " " + key
                                                 : dataaccess::VariantToText(n));
            for (size_t b = 0; b < blobs.size(); ++b) {
                const long at = nk + 1 + 2 * static_cast<long>(b);
                const adodb::Variant v = rs->Fields(at).TakeValue();
                const adodb::Variant length = rs->Fields(at + 1).Value();
                Entry e;
                e.name = name;
                // A cell that gives neither bytes here nor a length above kBlobCopyChunk gets no
                // entry.
                if (v.vt() == adodb::VT_ARRAY_UI1) {
                    const adodb::Bytes& bytes = v.AsBytes();
                    e.length = static_cast<long long>(bytes.size());
                    Digest d;
                    d.add(bytes.data(), bytes.size());
                    e.digest = d.hex();
                    entries_[table + "\t" + oneLine(key) + "\t" + blobs[b]] = std::move(e);
                } else if (!length.IsNull() && static_cast<size_t>(length.AsI4()) > kBlobCopyChunk) {
                    e.length = length.AsI4();
                    longs.push_back({table + "\t" + oneLine(key) + "\t" + blobs[b], blobs[b], std::move(e),
                                     rs->Fields(locator).Value()});
                }
            }
        }
        rs->Close();
    }
    // Runs after the recordset is closed, as the same connection is used again. SHA-256 may be fed
    // piece by piece, so the digest equals that of the whole content.
    for (Long& l : longs) {
        Digest d;
        ReadBlobInParts(c, table, l.column, l.at, static_cast<size_t>(l.e.length), kBlobCopyChunk,
                        [&](adodb::Bytes part, size_t) { d.add(part.data(), part.size()); });
        l.e.digest = d.hex();
        entries_[l.entry] = std::move(l.e);
    }
}

// The name to skip is compared exactly, case included. AddRows itself passes over tables without
// BLOB columns.
void ContentList::AddCatalog(adodb::Connection& c, const std::string& skip) {
    for (const std::string& t : ListTables(c))
        if (t != skip) AddRows(c, t);
}

// The entry is stored only once the end of the file is reached, so a failed read leaves the list
// as it was.
bool ContentList::AddFile(const std::string& path, const std::string& relative, const std::string& name) {
    // Read as any input (never waiting for a FIFO's peer), a regular file
    // only, and never through a link.
    const win::InputFile in(path, win::InputLinks::kRefuse);
    if (!in.ok()) return false;
    Digest hash;
    std::vector<char> buf(1 << 20);
    long long length = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in.fd(), buf.data(), buf.size());
        // A signal broke off the read before it gave any bytes, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        hash.add(buf.data(), static_cast<size_t>(n));
        // Counts the bytes hashed instead of asking for the file's size, so length and digest
        // describe the same bytes.
        length += n;
    }
    if (!ok) return false;
    // The last tab leaves the column field empty, which gives a file's line six fields like a
    // BLOB's.
    entries_[std::string(kFile) + "\t" + oneLine(relative) + "\t"] = {length, hash.hex(), oneLine(name)};
    return true;
}

void ContentList::Merge(ContentList&& other) {
    // map::merge moves over only the keys that other lacks, which is why other's entry wins.
    // Entries of this list that clash stay behind and go with the assignment below.
    other.entries_.merge(entries_);
    entries_ = std::move(other.entries_);
}

// The map is sorted by key, so the same entries give the same text whatever order they were added
// in.
std::string ContentList::Text() const {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [where, e] : entries_)
        out += where + "\t" + std::to_string(e.length) + "\t" + e.digest + "\t" + e.name + "\n";
    return out;
}

// One malformed line refuses the whole list; a part of it is never returned.
std::optional<ContentList> ContentList::Parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return std::nullopt;
    ContentList list;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> f;
        // Empty fields are kept, since a file's line has one between its path and its length.
        for (size_t at = 0;;) {
            const size_t tab = line.find('\t', at);
            f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        // Eighteen digits fit a long long, so std::stoll below cannot overflow. A SHA-256 has 32
        // bytes, hence 64 hex digits.
        if (f.size() != 6 || f[3].empty() || f[3].find_first_not_of("0123456789") != std::string::npos ||
            f[3].size() > 18 || f[4].size() != 64)
            return std::nullopt;
        list.entries_[f[0] + "\t" + f[1] + "\t" + f[2]] = {std::stoll(f[3]), f[4], f[5]};
    }
    return list;
}

// The first pass finds entries that are changed or missing in now, the second those only now has.
// If this list has a and b, and now has a changed b and c, the result is a, b, c. Entry's
// comparison leaves out the name, so a new name alone is no difference.
std::vector<std::string> ContentList::differing(const ContentList& now, Kind kind) const {
    std::vector<std::string> names;
    std::set<std::string> seen;
    auto add = [&](const std::string& where, const Entry& e) {
        const bool file = where.rfind(std::string(kFile) + "\t", 0) == 0;
        if ((kind == Kind::kFiles && !file) || (kind == Kind::kContents && file)) return;
        if (seen.insert(e.name).second) names.push_back(e.name);
    };
    for (const auto& [where, e] : entries_) {
        const auto it = now.entries_.find(where);
        if (it == now.entries_.end() || !(it->second == e)) add(where, e);
    }
    for (const auto& [where, e] : now.entries_)
        if (!entries_.count(where)) add(where, e);
    return names;
}

std::vector<std::string> ContentList::Altered(const ContentList& now) const { return differing(now, Kind::kAll); }

std::vector<std::string> ContentList::AlteredFiles(const ContentList& now) const {
    return differing(now, Kind::kFiles);
}

std::vector<std::string> ContentList::AlteredContents(const ContentList& now) const {
    return differing(now, Kind::kContents);
}

std::vector<std::pair<std::string, std::string>> ContentList::Files() const {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string prefix = std::string(kFile) + "\t";
    // Cuts off the prefix and the closing tab: "file\ta/b.dwg\t" has 13 characters, and 7 of them
    // from position 5 give "a/b.dwg".
    for (const auto& [where, e] : entries_)
        if (where.rfind(prefix, 0) == 0) out.emplace_back(where.substr(prefix.size(), where.size() - prefix.size() - 1), e.name);
    return out;
}

bool ContentList::HasFile(const std::string& relative) const {
    // The path goes through oneLine as in AddFile, or one with a tab would not be found.
    return entries_.count(std::string(kFile) + "\t" + oneLine(relative) + "\t") != 0;
}

std::string AlteredNames(const std::vector<std::string>& names) {
    constexpr size_t kShown = 20;
    std::string out;
    for (size_t i = 0; i < names.size() && i < kShown; ++i) out += "\n    " + names[i];
    // The number is the total, not the rest: 25 names show 20 and then 25.
    if (names.size() > kShown) out += "\n    ...(共" + std::to_string(names.size()) + "个)";
    return out;
}

}  // namespace helm
