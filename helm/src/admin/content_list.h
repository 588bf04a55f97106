#pragma once
// The list of stored files kept beside a backup or a moved-out catalog: each
// drawing content (a BLOB cell) and each copied file with its length and
// digest, so that damage the engine itself does not see (bytes changed
// inside a BLOB's pages) is found before the copy is taken back.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adodb/adodb.h"

namespace helm {

class ContentList {
public:
    // The BLOB cells (not NULL) of the rows of table that where picks ("":
    // every row). Throws ComError.
    void AddRows(adodb::Connection& c, const std::string& table, const std::string& where = "",
                 const adodb::Params& params = {});
    // Every table of the catalog that has BLOB columns, but skip.
    void AddCatalog(adodb::Connection& c, const std::string& skip = "");
    // A file of a backup under its path relative to the backup's folder, shown
    // as name; false when it cannot be read.
    bool AddFile(const std::string& path, const std::string& relative, const std::string& name);

    // The entries of other, taken over; an entry of both stays as other has it.
    void Merge(ContentList&& other);

    // The list as it is written, and read back; nothing when the text is no
    // such list.
    std::string Text() const;
    static std::optional<ContentList> Parse(const std::string& text);

    // The names of what differs between this list (as written) and now: a
    // content or file changed, missing or added. Each name once, in order.
    std::vector<std::string> Altered(const ContentList& now) const;
    // Only the entries of the files (AddFile), or only the BLOB cells, against now.
    std::vector<std::string> AlteredFiles(const ContentList& now) const;
    std::vector<std::string> AlteredContents(const ContentList& now) const;
    // The files of the list: relative path and name.
    std::vector<std::pair<std::string, std::string>> Files() const;

    bool HasFile(const std::string& relative) const;
    bool Empty() const { return entries_.empty(); }

private:
    struct Entry {
        long long length = 0;
        std::string digest;
        std::string name;
        bool operator==(const Entry& o) const { return length == o.length && digest == o.digest; }
    };
    // "table\tkey\tcolumn", or "file\trelative\t" for a file.
    std::map<std::string, Entry> entries_;
    enum class Kind { kAll, kFiles, kContents };
    std::vector<std::string> differing(const ContentList& now, Kind kind) const;
};

// How a list beside a copy was found.
enum class ContentCheck {
    kIntact,     // the list is there and everything matches
    kAltered,    // something differs (the names say what), or the list is damaged
    kUnchecked,  // a copy made without a list: taken as it is, unchecked
};

// The names of the altered drawings as the user reads them, at most a screenful.
std::string AlteredNames(const std::vector<std::string>& names);

}  // namespace helm
