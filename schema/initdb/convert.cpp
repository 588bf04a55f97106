// The page-size conversion of an embedded catalog: the catalog copied by
// VACUUM INTO a private file beside it, checked, and renamed over it.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "adodb/sqlite_functions.h"
#include "initdb.h"

namespace initdb {

namespace {

// A failure of the conversion with its exit code.
struct Refusal {
    int code;
    std::string message;
};

class Db {
public:
    Db(const std::string& file, int flags) {
        if (sqlite3_open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw Refusal{kFailed, "cannot open " + file + ": " + why};
        }
        sqlite3_busy_timeout(db_, 2000);
        // The copy's indexes are built in the programs' own text order.
        adodb::AddSqliteCollations(db_);
    }
    ~Db() { close(); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void close() {
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }
    // SQLITE_OK or the engine's code; why gets its words.
    int exec(const std::string& sql, std::string* why = nullptr) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        if (why) *why = err ? err : "";
        sqlite3_free(err);
        return rc;
    }
    void mustExec(const std::string& sql, const std::string& what) {
        std::string why;
        if (exec(sql, &why) != SQLITE_OK) throw Refusal{kFailed, what + ": " + why};
    }
    // The rows of a query, each column as text.
    std::vector<std::vector<std::string>> rows(const std::string& sql, const std::string& what) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw Refusal{kFailed, what + ": " + sqlite3_errmsg(db_)};
        std::vector<std::vector<std::string>> out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* text = sqlite3_column_text(st, i);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw Refusal{kFailed, what + ": " + sqlite3_errmsg(db_)};
        return out;
    }
    std::string scalar(const std::string& sql, const std::string& what) {
        auto r = rows(sql, what);
        return r.empty() || r[0].empty() ? "" : r[0][0];
    }

private:
    sqlite3* db_ = nullptr;
};

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Every table of the catalog with its number of rows.
std::vector<std::pair<std::string, long long>> tableRows(Db& db, const std::string& what) {
    std::vector<std::pair<std::string, long long>> out;
    for (const auto& r : db.rows("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", what))
        out.emplace_back(r[0], std::stoll(db.scalar("SELECT count(*) FROM " + quoted(r[0]), what)));
    return out;
}

// The new file, made here with the catalog's owner group and mode, so the
// copy is never readable by more than the catalog was; removed unless kept.
class NewFile {
public:
    NewFile(std::string path, const struct stat& like) : path_(std::move(path)) {
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) throw Refusal{kUnreachable, "cannot create " + path_};
        made_ = true;
        struct stat now {};
        bool ok = ::fstat(fd, &now) == 0;
        if (ok && now.st_gid != like.st_gid) ok = ::fchown(fd, static_cast<uid_t>(-1), like.st_gid) == 0;
        // Set after the group: a change of group may take bits away.
        if (ok) ok = ::fchmod(fd, like.st_mode & 07777) == 0;
        ::close(fd);
        if (!ok) throw Refusal{kUnreachable, "cannot give " + path_ + " the catalog's group and mode"};
    }
    ~NewFile() {
        if (!made_) return;
        for (const char* suffix : {"-wal", "-shm", "-journal", ""}) ::unlink((path_ + suffix).c_str());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    const std::string& path() const { return path_; }
    void kept() { made_ = false; }

private:
    std::string path_;
    bool made_ = false;
};

bool syncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string folderOf(const std::string& file) {
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

int ConvertSqlitePageSize(const std::string& file, int pageSize, ConvertResult& result, std::string& error) {
    error.clear();
    result = {};
    try {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) throw Refusal{kUnreachable, "there is no catalog " + file};
        if (!S_ISREG(st.st_mode)) throw Refusal{kUsage, file + " is not a regular file"};
        // The copy would be this user's: the owner converts.
        if (st.st_uid != ::geteuid()) throw Refusal{kUsage, file + " belongs to another user; its owner converts it"};

        Db old(file, SQLITE_OPEN_READWRITE);
        result.oldPageSize = std::stoi(old.scalar("PRAGMA page_size", "cannot read " + file));
        result.newPageSize = pageSize;
        auto tally = [&result](const std::vector<std::pair<std::string, long long>>& tables) {
            result.tables = static_cast<int>(tables.size());
            for (const auto& t : tables) result.rows += t.second;
        };
        if (result.oldPageSize == pageSize) {
            tally(tableRows(old, "cannot count the rows of " + file));
            return kCreated;
        }
        // Out of WAL only when no one else has the catalog open; the lock
        // kept from here on holds every other program off until the new
        // file has taken the name, so no write of theirs can be lost.
        std::string why;
        if (old.exec("PRAGMA journal_mode=DELETE", &why) != SQLITE_OK ||
            old.scalar("PRAGMA journal_mode", "cannot read " + file) != "delete")
            throw Refusal{kBusy, "catalog " + file + " is in use; close the programs that have it open" +
                                     (why.empty() ? std::string() : " (" + why + ")")};
        // Back to WAL when the old file stays, as every other opener expects.
        struct Restore {
            Db& db;
            bool on = true;
            ~Restore() {
                if (on) db.exec("PRAGMA locking_mode=NORMAL; PRAGMA journal_mode=WAL");
            }
        } restore{old};
        old.mustExec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", "cannot lock " + file);
        const auto before = tableRows(old, "cannot count the rows of " + file);

        NewFile copy(file + ".convert-" + std::to_string(::getpid()), st);
        old.mustExec("PRAGMA page_size=" + std::to_string(pageSize), "cannot set the page size");
        sqlite3_str* into = sqlite3_str_new(nullptr);
        sqlite3_str_appendf(into, "VACUUM INTO %Q", copy.path().c_str());
        char* vacuum = sqlite3_str_finish(into);
        const std::string statement = vacuum ? vacuum : "";
        sqlite3_free(vacuum);
        old.mustExec(statement, "cannot copy " + file);

        {
            Db fresh(copy.path(), SQLITE_OPEN_READWRITE);
            const std::string check = "cannot check the copy " + copy.path();
            const std::string integrity = fresh.scalar("PRAGMA integrity_check", check);
            if (integrity != "ok") throw Refusal{kFailed, "the copy fails the integrity check: " + integrity};
            if (fresh.scalar("PRAGMA page_size", check) != std::to_string(pageSize))
                throw Refusal{kFailed, "the copy did not take the page size " + std::to_string(pageSize)};
            if (tableRows(fresh, check) != before)
                throw Refusal{kFailed, "the copy does not hold the rows of every table of " + file};
            fresh.mustExec("PRAGMA journal_mode=WAL", "cannot put the copy in WAL mode");
            fresh.close();
        }
        // A rollback journal under the catalog's name would be played into
        // the new file by its next opener.
        if (::access((file + "-journal").c_str(), F_OK) == 0)
            throw Refusal{kFailed, file + "-journal is left from an interrupted write; open the catalog once "
                                          "with the programs to recover it, then convert"};
        if (!syncPath(copy.path(), O_RDONLY)) throw Refusal{kFailed, "cannot write " + copy.path() + " to disk"};
        if (::rename(copy.path().c_str(), file.c_str()) != 0)
            throw Refusal{kFailed, "cannot put the copy in place of " + file};
        copy.kept();
        restore.on = false;
        syncPath(folderOf(file), O_RDONLY | O_DIRECTORY);
        tally(before);
        result.converted = true;
        return kCreated;
    } catch (const Refusal& r) {
        error = r.message;
        return r.code;
    } catch (const std::exception& e) {
        error = e.what();
        return kFailed;
    }
}

}  // namespace initdb
