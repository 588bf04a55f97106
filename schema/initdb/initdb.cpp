/*
 * Creates a catalog from SQL script files, as an SQLite file or as a database on a PostgreSQL
 * server, and brings an existing one up to date when asked to convert. Run and Create turn the
 * options into a Target and load the scripts before createSqlite or createPostgres makes anything;
 * these fill the catalog in one transaction and take it away again when that fails. Helpers throw
 * Failure with an exit code and a text, which Run prints and Create hands back. Conversion goes
 * through runConvert instead: page size for SQLite, then missing indexes, then the freeze of a
 * main catalog.
 */
#include "initdb.h"

#include <fcntl.h>
#include <grp.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include "adodb/adodb.h"
#include "adodb/error.h"
#include "dataaccess/connection_settings.h"
#include "dataaccess/freeze.h"
#include "dataaccess/server_values.h"
#include "win/files.h"
#include "win/paths.h"
#include "win/profile.h"

namespace fs = std::filesystem;

namespace initdb {

namespace {

constexpr const char* kDistributedCatalog = "Zunro_distributed";
// Taken when a config.ini is given whose dbname is empty. With --server alone there is no default,
// and resolveTarget asks for --catalog.
constexpr const char* kDefaultCatalog = "Zunro21";
// The seed must hold one row of users with this loginname; setAdminPassword fails the run
// otherwise.
constexpr const char* kAdminLogin = "admin";

// A failure that ends the run with its exit code and message.
struct Failure {
    int code;
    std::string message;
};

// Cuts blanks at both ends and keeps those inside: " a b\r\n" becomes "a b". Text of blanks alone
// gives "", and once that case is out the second search must find something.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Searching backwards from position 0 can match only at the start, so the rest of s is not
// scanned.
bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// A distributed server of an embedded main server is one folder below it.
bool validServerName(const std::string& name) {
    // The name can become a folder below "servers/", so "." and ".." are refused here, and a slash
    // fails because it is not among the allowed characters. The colon is for host:port;
    // resolveTarget refuses it again for an embedded server.
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':';
    });
}

// Secrets are read only from files that no one else may read.
std::string readPrivateFile(const std::string& path) {
    // Owner and mode are those of the file that is read, not of a name
    // that may change between a look and the open.
    const win::InputFile file(path);
    struct stat st {};
    if (!file.ok() || ::fstat(file.fd(), &st) != 0) throw Failure{kUsage, "cannot read " + path};
    // The mask 077 covers the bits of group and others: mode 0600 leaves 0 and passes, 0640 leaves
    // 040 and is refused.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw Failure{kUsage, path + " must belong to you and be readable by you only (mode 0600)"};
    std::string line;
    char c = 0;
    // Reads up to the first newline and ignores what follows it. A last line without a newline is
    // still taken, and an empty file gives "", which the caller has to judge.
    for (ssize_t n; (n = ::read(file.fd(), &c, 1)) != 0;) {
        if (n < 0) {
            // A signal that interrupts the read is no failure; the same byte is asked for again.
            if (errno == EINTR) continue;
            throw Failure{kUsage, "cannot read " + path};
        }
        if (c == '\n') break;
        line += c;
    }
    // Files with CRLF line ends would otherwise add an invisible character to the secret.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// One line typed on the terminal without echo; the terminal is given back
// as it was.
std::string askTerminal(int fd, const std::string& prompt) {
    // Silent before the prompt shows, so nothing typed after it is echoed.
    termios old {};
    // Fails when fd is no terminal; then no mode is changed and none is put back.
    const bool quiet = ::tcgetattr(fd, &old) == 0;
    if (quiet) {
        termios silent = old;
        // Only the echo goes; line editing stays, so backspace works as usual. TCSAFLUSH in the
        // next call also throws away what was typed before the prompt.
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &silent);
    }
    if (::write(fd, prompt.data(), prompt.size()) < 0) {
        // Every way out after the echo was switched off has to restore it, or the user's shell
        // would stay silent.
        if (quiet) ::tcsetattr(fd, TCSANOW, &old);
        throw Failure{kUsage, "cannot ask on the terminal"};
    }
    std::string line;
    char c = 0;
    // Becomes true only at a newline. End of input or a read error in the middle of the line
    // leaves it false, so half a password is not taken for a whole one.
    bool ended = false;
    for (ssize_t n; (n = ::read(fd, &c, 1)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (c == '\n') {
            ended = true;
            break;
        }
        line += c;
    }
    if (quiet) ::tcsetattr(fd, TCSANOW, &old);
    // The Enter the user typed was not echoed, so the cursor is moved to the next line here.
    if (::write(fd, "\n", 1) < 0) ended = false;
    if (!ended) {
        // The part that was typed is wiped before the string gives its memory back.
        sodium_memzero(line.data(), line.size());
        throw Failure{kUsage, "no password was typed"};
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The administrator's password from the controlling terminal, typed twice.
std::string promptAdminPassword() {
    // The terminal is opened by name, so the prompt works while standard input and output are
    // redirected. O_NOCTTY keeps the open from making it the controlling terminal of the process.
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw Failure{kUsage, "--admin-password-prompt needs a terminal"};
    try {
        std::string first = askTerminal(fd, "Password for the system's administrator admin: ");
        std::string again = askTerminal(fd, "The same again: ");
        // Compared before the second copy is wiped, since the wipe overwrites its characters.
        const bool same = first == again;
        sodium_memzero(again.data(), again.size());
        ::close(fd);
        if (!same) {
            sodium_memzero(first.data(), first.size());
            throw Failure{kUsage, "the two passwords differ"};
        }
        return first;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

std::string readFile(const std::string& path) {
    auto text = win::ReadRegularFile(path);
    // A missing or unreadable script counts as a usage error, because it is found before anything
    // is created.
    if (!text) throw Failure{kUsage, "cannot read " + path};
    // The text is moved out, as a script may be large and the local holder ends here anyway.
    return std::move(*text);
}

// Where and how to create.
struct Target {
    // Decides which fields count: folder, shared and group belong to the embedded server, while
    // server is set for both engines.
    bool sqlite = false;
    std::string server;   // as the connection string names it (sqlite: with an absolute folder)
    std::string folder;   // SQLite: the folder of the catalog file
    std::string catalog;
    std::string login;
    std::string password;
    bool shared = false;  // --group: the catalog files are the group's too
    gid_t group = 0;
    // Why dblogin.ini beside config.ini was not read, when it is there and
    // no password was given otherwise; "" when nothing was passed over.
    std::string loginFileUnused;

    // Of use only for an embedded server; folder is empty otherwise.
    std::string file() const { return folder + "/" + catalog + ".sqlite"; }
    // The catalog is a parameter because createPostgres first connects to "postgres" on the same
    // server and with the same login.
    std::string connectionString(const std::string& cat) const {
        using dataaccess::QuoteConnectValue;
        // Semicolons separate the pairs, so each value from outside passes through
        // QuoteConnectValue; a password with a semicolon would otherwise break up the string.
        return "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=" + QuoteConnectValue(login) +
               ";Password=" + QuoteConnectValue(password) +
               ";Initial Catalog=" + QuoteConnectValue(cat) +
               ";Data Source=" + QuoteConnectValue(server);
    }
    std::string describe() const {
        // Goes into messages and standard output, so it names the catalog and its place but
        // neither login nor password.
        return "\"" + catalog + "\" on " + (sqlite ? "the embedded server " + folder : "server " + server);
    }
};

// Settles server, catalog and login from the options, then config.ini and dblogin.ini, then the
// defaults, and refuses what does not fit together. It creates nothing, so each refusal here
// leaves the system as it was.
Target resolveTarget(const Options& o) {
    Target t;
    std::string server = o.server;
    std::string catalog = o.catalog;
    // The folder against which a relative embedded server is resolved: the current one, or that of
    // config.ini when one is given.
    std::string baseDir = fs::current_path().string();
    t.login = dataaccess::kDefaultLoginName;
    if (!o.configPath.empty()) {
        if (!fs::is_regular_file(o.configPath)) throw Failure{kUsage, "cannot read " + o.configPath};
        // Made absolute first, because the parent path of a bare "config.ini" would be empty.
        baseDir = fs::absolute(o.configPath).parent_path().string();
        // The file fills in only what the command line left open.
        if (server.empty()) server = trim(win::GetPrivateProfileString("DATABASE", "server", "", o.configPath, 256));
        if (catalog.empty() && !o.distributed) {
            // Not read with --distributed, since dbname names the main catalog.
            catalog = trim(win::GetPrivateProfileString("DATABASE", "dbname", "", o.configPath, 100));
            if (catalog.empty()) catalog = kDefaultCatalog;
        }
        // Read as the modules read it, so a refused file is told the same way.
        if (!dataaccess::ReadDbLoginFile(baseDir + "/", t.login, t.password))
            t.loginFileUnused = baseDir + "/dblogin.ini was not read: it must be a file that belongs to you and "
                                "is readable by you only (mode 0600)";
    }
    // Options go over what dblogin.ini supplied, so this must follow the reading of that file.
    // When both a password and a password file are given, the file wins.
    if (!o.login.empty()) t.login = o.login;
    if (!o.password.empty()) t.password = o.password;
    if (!o.passwordFile.empty()) t.password = readPrivateFile(o.passwordFile);
    // With a password from elsewhere the refused login file no longer explains anything. A login
    // name alone does not clear the note, as the password would still be missing.
    if (!o.password.empty() || !o.passwordFile.empty()) t.loginFileUnused.clear();
    if (server.empty()) throw Failure{kUsage, "no server: give --config or --server"};
    // The modules would refuse such a catalog, so none is made for it.
    if (std::string why = dataaccess::ServerValueProblem(server); !why.empty())
        throw Failure{kUsage, "the server value " + why};

    // Without --server-name the distributed catalog is made on the given server itself; with it
    // the server value is replaced below.
    if (o.distributed) {
        // --catalog may rename it, so that several test catalogs share one server.
        catalog = o.catalog.empty() ? kDistributedCatalog : o.catalog;
        if (!o.serverName.empty()) {
            if (!validServerName(o.serverName) ||
                dataaccess::DistributedDataSource(o.serverName, server, baseDir + "/").empty())
                throw Failure{kUsage, "bad server name " + o.serverName};
            if (startsWith(server, "sqlite:")) {
                // The name becomes a folder here, not a host with a port, so the colon that
                // validServerName allows is refused.
                if (o.serverName.find(':') != std::string::npos)
                    throw Failure{kUsage, "bad server name " + o.serverName};
                // Skips the seven characters of "sqlite:". With "sqlite:/srv/db" and the name "s1"
                // the result is "sqlite:/srv/db/servers/s1"; a main folder that ends in a slash
                // gets no second one.
                std::string main = server.substr(7);
                server = "sqlite:" + main + (main.empty() || main.back() == '/' ? "" : "/") + "servers/" +
                         o.serverName;
            } else {
                // On a PostgreSQL setup the distributed server is a host of its own, so its name
                // takes the place of the main server.
                server = o.serverName;
            }
        }
    } else if (!o.serverName.empty()) {
        throw Failure{kUsage, "--server-name belongs with --distributed"};
    }
    if (catalog.empty()) throw Failure{kUsage, "no catalog: give --catalog"};
    // The name goes into a file path and, through quotedIdent, into SQL, so it is checked before
    // either is built.
    if (!dataaccess::ValidCatalogName(catalog)) throw Failure{kUsage, "bad catalog name " + catalog};
    t.catalog = catalog;

    if (startsWith(server, "sqlite:")) {
        t.sqlite = true;
        fs::path folder = server.substr(7);
        if (folder.empty()) throw Failure{kUsage, "the embedded server names no folder"};
        // With a config.ini in /etc/app, "sqlite:data" means /etc/app/data wherever the program
        // was started.
        if (folder.is_relative()) folder = fs::path(baseDir) / folder;
        // Normalising may leave a slash at the end, which is cut off next so that file() does not
        // double it. The root folder "/" keeps its only character.
        t.folder = folder.lexically_normal().string();
        while (t.folder.size() > 1 && t.folder.back() == '/') t.folder.pop_back();
        // Rebuilt from the absolute folder, so that connections do not depend on the current
        // folder.
        t.server = "sqlite:" + t.folder;
    } else {
        t.server = server;
    }
    if (!o.group.empty()) {
        if (!t.sqlite) throw Failure{kUsage, "--group is for an embedded server's catalog files"};
        group g{};
        group* found = nullptr;
        char buf[4096];
        // For an unknown group the call may return 0 and leave found null, so both are looked at.
        if (::getgrnam_r(o.group.c_str(), &g, buf, sizeof buf, &found) != 0 || !found)
            throw Failure{kUsage, "no group " + o.group};
        t.shared = true;
        // Only the number is copied out; the names in g point into buf, which ends with this
        // block.
        t.group = found->gr_gid;
    }
    // A login file that is there but refused is a bad file, told before the
    // server, which could only refuse the login without its password.
    if (!t.sqlite && !t.loginFileUnused.empty())
        throw Failure{kUsage, "no password was given for login \"" + t.login + "\": " + t.loginFileUnused};
    return t;
}

// One SQL file, read and split in advance. The path is kept so that a failing statement can be
// reported with its file.
struct Script {
    std::string file;
    std::vector<std::string> statements;
    // A main catalog's schema: followed by the freeze of moved-out projects,
    // whose statements differ by engine.
    bool freeze = false;
};

std::string schemaDirOf(const Options& o) {
    if (!o.schemaDir.empty()) return o.schemaDir;
    // The default is the schema folder beside the executable. No separator is added here, so
    // FolderOf has to return its path with the slash at the end.
    return win::FolderOf(win::ExecutablePath()) + "schema";
}

// Every file is read before anything is created, so a missing file costs nothing.
std::vector<Script> loadScripts(const Options& o) {
    const std::string dir = schemaDirOf(o);
    std::vector<Script> scripts;
    // Reads and splits at once, so an unreadable file fails here and not halfway through the
    // creation.
    auto add = [&](const std::string& path) {
        scripts.push_back({path, SplitStatements(readFile(path))});
    };
    // A distributed catalog is a single script: it gets no seed and no freeze.
    if (o.distributed) {
        add(dir + "/distributed.sql");
        return scripts;
    }
    add(dir + "/main.sql");
    // Marks main.sql, which is the last entry at this point; after the seeds are added back()
    // would be another file. The freeze thus runs after the schema and before the seeds.
    scripts.back().freeze = true;
    if (o.schemaOnly) return scripts;
    std::vector<std::string> seeds;
    // With an error code a missing seed folder gives an empty loop instead of an exception, and is
    // refused after it with a message of our own.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir + "/seed", ec))
        if (e.is_regular_file() && e.path().extension() == ".sql") seeds.push_back(e.path().string());
    if (ec) throw Failure{kUsage, "cannot read " + dir + "/seed"};
    // A folder is listed in no fixed order, so the seeds are sorted by path to run the same way
    // each time. The order is that of text: 10.sql comes before 2.sql, so numbered files need
    // leading zeros.
    std::sort(seeds.begin(), seeds.end());
    for (const auto& s : seeds) add(s);
    return scripts;
}

std::string generatePassword() {
    // Leaves out I, O, l, 0 and 1, which are easily confused when the password is copied by hand.
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string pw;
    // Less one for the terminating zero: 57 characters, so the draw gives an index from 0 to 56,
    // each equally likely. Sixteen of them make about 93 bits.
    for (int i = 0; i < 16; ++i) pw += kAlphabet[randombytes_uniform(sizeof(kAlphabet) - 1)];
    return pw;
}

// The result is text that carries the algorithm, its limits and a random salt, so nothing else has
// to be stored to check a password later. The same password gives another text on each call.
std::string hashPassword(const std::string& pw) {
    char out[crypto_pwhash_STRBYTES];
    // Hashing takes a large block of memory by design, and fails when that cannot be had.
    if (crypto_pwhash_str_alg(out, pw.data(), pw.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Failure{kFailed, "cannot hash the administrator's password (out of memory)"};
    return out;
}

// Runs the files in the order loadScripts gave them and stops at the first statement that fails.
// It opens no transaction; undoing what ran before is left to the caller's inTransaction.
void runScripts(adodb::Connection& c, const std::vector<Script>& scripts) {
    for (const auto& s : scripts) {
        // Counted anew for each file, from 1, so a message such as "main.sql, statement 3" can be
        // looked up in that file.
        size_t n = 0;
        for (const auto& stmt : s.statements) {
            ++n;
            try {
                c.Execute(stmt);
            } catch (const adodb::ComError& e) {
                throw Failure{kFailed, fs::path(s.file).filename().string() + ", statement " +
                                           std::to_string(n) + ": " + e.Description()};
            }
        }
        if (!s.freeze) continue;
        try {
            // The statements are made for the connection they will run on, as they differ by
            // engine, and come after the file's own, whose tables they need.
            for (const auto& stmt : dataaccess::FreezeStatements(c)) c.Execute(stmt);
        } catch (const adodb::ComError& e) {
            throw Failure{kFailed, "the freeze of moved-out projects: " + e.Description()};
        }
    }
}

void setAdminPassword(adodb::Connection& c, const std::string& hash) {
    long changed = 0;
    try {
        // Hash and login are bound as parameters, so their characters need no quoting. The result
        // is the number of rows changed.
        changed = c.Execute("UPDATE users SET pswd = ? WHERE loginname = ?", {hash, kAdminLogin});
    } catch (const adodb::ComError& e) {
        throw Failure{kFailed, "cannot store the administrator's password: " + e.Description()};
    }
    // 0 means the seed made no such user, 2 or more that the name is not unique. The throw rolls
    // back the whole fill, so no catalog is left without a known administrator.
    if (changed != 1) throw Failure{kFailed, "the seed holds no single user \"admin\""};
}

// Runs work in one transaction on c, rolled back when it fails.
template <class Work>
void inTransaction(adodb::Connection& c, Work work) {
    // Begun outside the try, so a failure to begin does not lead to a rollback.
    c.BeginTrans();
    try {
        work();
        c.CommitTrans();
    } catch (...) {
        try {
            // A failed commit may already have ended the transaction, so it is asked for first. An
            // error of the rollback itself is dropped, as the first failure is the one worth
            // telling.
            if (c.InTransaction()) c.RollbackTrans();
        } catch (const adodb::ComError&) {
        }
        // Passes on the failure of work or of the commit, not that of the rollback, whose handler
        // has ended by now.
        throw;
    }
}

// Schema, seed and password in one transaction on an open catalog.
void fillCatalog(adodb::Connection& c, const std::vector<Script>& scripts, const std::string* hash) {
    inTransaction(c, [&] {
        runScripts(c, scripts);
        // Last, because it updates the user row that the seed inserts. A null hash means a catalog
        // without seeded users.
        if (hash) setAdminPassword(c, *hash);
    });
}

// fillCatalog on a connection that is closed afterwards, also when it fails.
void fillAndClose(adodb::Connection& c, const std::vector<Script>& scripts, const std::string* hash) {
    // Closing on both paths matters to the callers: they delete the file or drop the database
    // after a failure, which an open session would hinder.
    try {
        fillCatalog(c, scripts, hash);
    } catch (...) {
        c.Close();
        throw;
    }
    c.Close();
}

// The catalog file this run made, removed with its journals when the run
// fails; a file of the same name made by anyone else is left alone.
class OwnCatalogFile {
public:
    // Takes the name only. Until made() is called the destructor removes nothing, so a run that
    // finds the catalog there already leaves it alone.
    explicit OwnCatalogFile(std::string file) : file_(std::move(file)) {}
    OwnCatalogFile(const OwnCatalogFile&) = delete;
    OwnCatalogFile& operator=(const OwnCatalogFile&) = delete;

    void made(const struct stat& st) {
        // Device and inode together identify the file itself, whatever happens to its name.
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        made_ = true;
    }
    // Called once the catalog is complete; after it the destructor does nothing.
    void keep() { made_ = false; }
    ~OwnCatalogFile() {
        struct stat st {};
        // Looks at the name again: if it now stands for another file, or for none, nothing is
        // deleted.
        if (!made_ || ::lstat(file_.c_str(), &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_)
            return;
        // The journals are this run's: no one else could open a catalog it still fills.
        for (const char* suffix : {"-wal", "-shm", "-journal", ""}) ::unlink((file_ + suffix).c_str());
    }

private:
    std::string file_;
    bool made_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

// mkdir -p; the folders made here are private to the user, or to the group
// with --group, since they hold the catalog's journals.
void makeServerFolder(const Target& t) {
    const mode_t mode = t.shared ? 0770 : 0700;
    std::string cur;
    fs::path folder(t.folder);
    // Builds the path part by part: for /srv/db the turns are "/", "/srv" and "/srv/db".
    for (const auto& part : folder) {
        cur = (fs::path(cur) / part).string();
        // Only a folder made in this turn gets the group and mode; one that was there keeps its
        // own. The mode is set again because the umask trims mkdir's: 0770 under umask 022 would
        // come out as 0750.
        if (::mkdir(cur.c_str(), mode) == 0) {
            if (t.shared && (::chown(cur.c_str(), static_cast<uid_t>(-1), t.group) != 0 ||
                             ::chmod(cur.c_str(), mode) != 0))
                throw Failure{kUnreachable, "cannot give the folder " + cur + " to the group"};
        } else if (errno != EEXIST) {
            // Further parts could not be made either. The check after the loop turns this into the
            // message.
            break;
        }
    }
    // Also catches a plain file in the folder's place, for which mkdir reports EEXIST just as for
    // a folder.
    if (!fs::is_directory(t.folder))
        throw Failure{kUnreachable, "cannot make the folder " + t.folder + " of the embedded server"};
}

void createSqlite(const Target& t, const std::vector<Script>& scripts, const std::string* hash) {
    makeServerFolder(t);
    // Declared before the file is made, so that its destructor runs on any throw below, after the
    // handlers in this function have let go of the connections.
    OwnCatalogFile own(t.file());
    // Made exclusively: of two runs at once one creates, the other finds it there.
    const mode_t mode = t.shared ? 0660 : 0600;
    int fd = ::open(t.file().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // Thrown before own.made(), so the catalog that was found is not deleted on the way out.
    if (fd < 0 && errno == EEXIST)
        throw Failure{kExists, "catalog " + t.describe() + " exists already; nothing was changed"};
    if (fd < 0) throw Failure{kUnreachable, "cannot create " + t.file()};
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // From here on a failure removes the file, as it is now known to be this run's.
    if (ok) own.made(st);
    // The umask may take away what the group needs; the mode is set as asked.
    if (ok && t.shared) ok = ::fchown(fd, static_cast<uid_t>(-1), t.group) == 0;
    // After the change of group, which may clear mode bits. Under umask 022 the open alone would
    // have left 0640 instead of 0660.
    if (ok) ok = ::fchmod(fd, mode) == 0;
    ::close(fd);
    if (!ok) throw Failure{kUnreachable, "cannot create " + t.file()};

    sqlite3* db = nullptr;
    // SQLite takes an empty file for an empty database, so no create flag is needed and a file
    // that has vanished is not made anew.
    int rc = sqlite3_open_v2(t.file().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The page size holds only while the file is empty, so before WAL writes its header.
    const std::string pageSize = "PRAGMA page_size=" + std::to_string(kSqlitePageSize);
    // Each step runs only if the one before succeeded, so rc keeps the first error for the single
    // check after the close.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, pageSize.c_str(), nullptr, nullptr, nullptr);
    // WAL mode is recorded in the file, so every later connection finds it without asking for it.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // Closed also after a failed open, which may leave a handle that has to be released; a null
    // handle does no harm.
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw Failure{kUnreachable, "cannot create " + t.file()};
    try {
        auto c = adodb::Connection::Create();
        try {
            c->Open(t.connectionString(t.catalog));
        } catch (const adodb::ComError& e) {
            throw Failure{kFailed, "cannot open the new catalog: " + e.Description()};
        }
        fillAndClose(*c, scripts, hash);
    } catch (...) {
        // Drops pooled connections to the file before own's destructor deletes it and its
        // journals.
        adodb::DrainPool();
        throw;
    }
    // Reached only after the commit; a line that can throw must not be put after it.
    own.keep();
}

// Adds the quotes without doubling any inside, so it is meant for names that have passed
// ValidCatalogName.
std::string quotedIdent(const std::string& name) { return "\"" + name + "\""; }

// The reason the driver gives after its own words: "<words>. (<reason>)".
std::string serverReason(const std::string& description) {
    // For "A. (xy)" the mark is at 1, so the text starts at 4 and is 7 - 1 - 4 = 2 long: "xy". The
    // first mark counts, so a reason that holds ". (" itself stays whole.
    const auto open = description.find(". (");
    if (open == std::string::npos || description.back() != ')') return {};
    return description.substr(open + 3, description.size() - open - 4);
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Why the server could not be used, as far as its answer tells; the login's
// name at most, never its password.
std::string connectProblem(const Target& t, const std::string& catalog, const adodb::ComError& e) {
    // Empty when the description lacks the expected form; the cases below then fall through to the
    // general wording.
    const std::string reason = serverReason(e.Description());
    const std::string login = "login \"" + t.login + "\"";
    std::string why;
    if (e.Kind() == adodb::ErrorKind::LoginFailure) {
        // Tried first: with no password set, a refusal that mentions one at all means it is
        // missing, not wrong. The cases look for the server's English words; an answer worded
        // otherwise ends in the last branch, which quotes it.
        if (has(reason, "no password supplied") || (t.password.empty() && has(reason, "password")))
            why = "no password was given for " + login + " (--password-file, or dblogin.ini beside config.ini)";
        else if (has(reason, "role \"") && has(reason, "does not exist"))
            why = "server " + t.server + " has no role \"" + t.login + "\"";
        else if (has(reason, "password authentication failed"))
            why = "server " + t.server + " refused the password of " + login +
                  ", or has no such role (the server does not say which)";
        else if (has(reason, "pg_hba.conf"))
            why = "server " + t.server + " does not let " + login + " in from this host (pg_hba.conf)";
        else
            why = "server " + t.server + " refused " + login + (reason.empty() ? "" : ": " + reason);
        // A login file that was passed over is often the real cause, so it is told along with the
        // server's answer.
        if (!t.loginFileUnused.empty()) why += "; " + t.loginFileUnused;
        return why;
    }
    // The server was reached here but the database was not opened, so the message must not speak
    // of an unreachable server.
    if (has(e.Description(), "Cannot open database"))
        return "server " + t.server + " has no database \"" + catalog + "\" that " + login + " may open";
    return "cannot reach server " + t.server + (reason.empty() ? ": " + e.Description() : ": " + reason);
}

void createPostgres(const Target& t, const std::vector<Script>& scripts, const std::string* hash) {
    // A session on the "postgres" database, because CREATE DATABASE needs one on some other
    // database and DROP DATABASE cannot remove the one it is connected to. It stays open to the
    // end for the cleanup.
    auto admin = adodb::Connection::Create();
    try {
        admin->Open(t.connectionString("postgres"));
    } catch (const adodb::ComError& e) {
        throw Failure{kUnreachable, connectProblem(t, "postgres", e)};
    }
    try {
        auto rs = adodb::Recordset::Create();
        rs->Open("SELECT datname FROM pg_database WHERE datname = ?", admin, adodb::adOpenForwardOnly,
                 adodb::adLockReadOnly, adodb::adCmdText, {t.catalog});
        bool exists = !rs->adoEOF();
        rs->Close();
        // Must stay in this first try block: the second one drops the database on failure, and
        // here it belongs to someone else. The same holds when another run creates it between the
        // check and the CREATE.
        if (exists) throw Failure{kExists, "catalog " + t.describe() + " exists already; nothing was changed"};
        // template0 allows an encoding other than the cluster's default and carries none of the
        // local additions that template1 may have.
        admin->Execute("CREATE DATABASE " + quotedIdent(t.catalog) + " TEMPLATE template0 ENCODING 'UTF8'");
    } catch (const adodb::ComError& e) {
        admin->Close();
        throw Failure{kFailed, "cannot create " + t.describe() + ": " + e.Description()};
    } catch (...) {
        admin->Close();
        throw;
    }

    try {
        // The catalog is its own role's: other roles of the cluster may not
        // open sessions in it, nor make temporary tables there.
        const std::string db = quotedIdent(t.catalog);
        admin->Execute("REVOKE CONNECT, TEMPORARY ON DATABASE " + db + " FROM PUBLIC");
        admin->Execute("GRANT CONNECT, TEMPORARY ON DATABASE " + db + " TO CURRENT_USER");
        {
            // The types the portable schema maps to; the next session must see
            // citext from its start, so this one is not reused.
            auto c = adodb::Connection::Create();
            // A session on the new database itself, since extensions and domains belong to one
            // database.
            c->Open(t.connectionString(t.catalog));
            try {
                c->Execute("CREATE EXTENSION IF NOT EXISTS citext");
                c->Execute("CREATE DOMAIN zbit AS smallint");
            } catch (...) {
                c->Close();
                throw;
            }
            c->Close();
            adodb::DrainPool();
        }
        auto c = adodb::Connection::Create();
        c->Open(t.connectionString(t.catalog));
        // The types above were made outside this transaction; when the fill fails they go with the
        // whole database.
        fillAndClose(*c, scripts, hash);
    } catch (...) {
        adodb::DrainPool();
        try {
            // FORCE ends sessions that are still connected, which would otherwise make the drop
            // fail. It needs PostgreSQL 13 or later.
            admin->Execute("DROP DATABASE IF EXISTS " + quotedIdent(t.catalog) + " WITH (FORCE)");
        } catch (const adodb::ComError& e) {
            // Only told, not thrown, so the error that spoiled the creation still decides the
            // message and the exit code.
            std::cerr << "zunro-initdb: could not remove the half-made catalog " << t.describe() << ": "
                      << e.Description() << "\n";
        }
        admin->Close();
        try {
            // Throws the first failure again to sort it: a database error becomes a Failure with
            // the catalog's name, and anything else, such as a Failure of runScripts, passes on
            // unchanged.
            throw;
        } catch (const adodb::ComError& e) {
            throw Failure{kFailed, "cannot fill " + t.describe() + ": " + e.Description()};
        }
    }
    admin->Close();
}

}  // namespace

// Picks the plain index statements and gives them one fixed beginning: "create index ix_a on t(a)"
// becomes "CREATE INDEX IF NOT EXISTS ix_a on t(a)". indexName and addIndexes cut at that exact
// length. CREATE UNIQUE INDEX does not match and is left out.
std::vector<std::string> IndexStatements(const std::vector<std::string>& statements) {
    static const std::string kCreate = "CREATE INDEX ";
    static const std::string kIfNotExists = "IF NOT EXISTS ";
    // Only s is turned to upper case, so p must be given in capitals. The size is checked first,
    // which keeps the index inside s.
    auto startsAnyCase = [](const std::string& s, size_t at, const std::string& p) {
        if (s.size() < at + p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(s[at + i])) != p[i]) return false;
        return true;
    };
    std::vector<std::string> out;
    for (const auto& s : statements) {
        if (!startsAnyCase(s, 0, kCreate)) continue;
        size_t rest = kCreate.size();
        // Skips the words when they are there already, so they do not appear twice.
        if (startsAnyCase(s, rest, kIfNotExists)) rest += kIfNotExists.size();
        out.push_back(kCreate + kIfNotExists + trim(s.substr(rest)));
    }
    return out;
}

// Splits at semicolons outside quotes and drops "--" comments and empty statements: "SELECT 'a;b';
// -- x; y" gives the one statement "SELECT 'a;b'". Block comments and dollar quotes are not
// recognised, so a semicolon inside one would end the statement.
std::vector<std::string> SplitStatements(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    bool inQuote = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inQuote) {
            cur += c;
            if (c == '\'') {
                // A doubled quote stands for one quote inside the text, as in 'it''s'. Both are
                // copied in one step, so the second does not close the literal.
                if (i + 1 < text.size() && text[i + 1] == '\'') cur += text[++i];
                else inQuote = false;
            }
            continue;
        }
        if (c == '\'') {
            inQuote = true;
            cur += c;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            while (i < text.size() && text[i] != '\n') ++i;
            // Stands in for the comment and its line end, so that the words before and after it do
            // not run together.
            cur += '\n';
        } else if (c == ';') {
            std::string s = trim(cur);
            if (!s.empty()) out.push_back(s);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last statement may lack its semicolon.
    std::string s = trim(cur);
    if (!s.empty()) out.push_back(s);
    return out;
}

// Page size and variable name are taken from the constants the code uses; options and exit codes
// are typed out and have to be kept in step by hand.
std::string UsageText() {
    return "usage: zunro-initdb (--config <config.ini> | --server <server> --catalog <name>)\n"
           "                    [--distributed [--server-name <name>]]\n"
           "                    [--admin-password-file <file> | --admin-password-prompt]\n"
           "                    [--login <name>] [--password-file <file>] [--schema-dir <folder>]\n"
           "                    [--group <name>]\n"
           "       zunro-initdb (--config <config.ini> | --server <server> --catalog <name>)\n"
           "                    [--distributed [--server-name <name>]] --convert\n"
           "Creates a main catalog (schema and seed data) or, with --distributed, the catalog\n"
           "\"Zunro_distributed\" (or --catalog) of a distributed storage server. <server> is\n"
           "sqlite:<folder>"
           " for the embedded engine or host[:port] of a PostgreSQL server. --server-name names\n"
           "a distributed server of the main server (a folder below an embedded one).\n"
           "--schema-dir reads main.sql, distributed.sql and seed/*.sql from another folder.\n"
           "An embedded catalog's files are the user's only (0600); --group shares them\n"
           "with that group (0660, folders made 0770).\n"
           "The administrator's first password comes from a file only you may read, from the\n"
           "environment variable " + std::string(kAdminPasswordVariable) + " or from the terminal\n"
           "(--admin-password-prompt), never from the command line; without one it is\n"
           "generated and printed once.\n"
           "An existing catalog is left as it is. Exit codes: 0 created, 1 usage, 2 server not\n"
           "reachable, 3 catalog exists, 4 creation failed (nothing left behind).\n"
           "--convert gives an existing embedded catalog the page size new ones get (" +
           std::to_string(kSqlitePageSize) + " bytes):\n"
           "it is copied, checked (integrity, rows of every table) and put in place of the old\n"
           "file at once; 5 when a program has the catalog open (close them first). On either\n"
           "engine it then adds the indexes of main.sql that the catalog lacks (on a PostgreSQL\n"
           "server concurrently, programs connected go on writing; it says how many are).\n";
}

// Returns false with error set at the first bad argument. It does not reset out, so the caller
// passes fresh options; with help set it returns true and the rest of out is unchecked.
bool ParseOptions(const std::vector<std::string>& args, Options& out, bool& help, std::string& error) {
    help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves the loop past it. What it looks like is
        // not checked: in "--config --server" the second word becomes the path.
        auto value = [&](std::string& target) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            target = args[++i];
            return true;
        };
        if (a == "-h" || a == "--help") help = true;
        else if (a == "--distributed") out.distributed = true;
        else if (a == "--config") { if (!value(out.configPath)) return false; }
        else if (a == "--server") { if (!value(out.server)) return false; }
        else if (a == "--catalog") { if (!value(out.catalog)) return false; }
        else if (a == "--server-name") { if (!value(out.serverName)) return false; }
        else if (a == "--admin-password") {
            // Known by name only to explain the refusal; the value typed after it is not repeated
            // in the message.
            error = "--admin-password is not taken: every user of this machine could read the password (ps); "
                    "use --admin-password-file, " + std::string(kAdminPasswordVariable) +
                    " or --admin-password-prompt";
            return false;
        }
        else if (a == "--admin-password-file") { if (!value(out.adminPasswordFile)) return false; }
        else if (a == "--admin-password-prompt") out.adminPasswordPrompt = true;
        else if (a == "--login") { if (!value(out.login)) return false; }
        else if (a == "--password-file") { if (!value(out.passwordFile)) return false; }
        else if (a == "--schema-dir") { if (!value(out.schemaDir)) return false; }
        else if (a == "--group") { if (!value(out.group)) return false; }
        else if (a == "--convert") out.convert = true;
        else {
            error = "unknown option " + a;
            return false;
        }
    }
    // Before the checks of what belongs together, so --help works without a server.
    if (help) return true;
    if (out.configPath.empty() && out.server.empty()) {
        error = "give --config or --server";
        return false;
    }
    // --login and --password-file stay allowed, since the conversion has to connect as well.
    if (out.convert && (out.adminPasswordPrompt || !out.adminPasswordFile.empty() || !out.group.empty() ||
                        !out.schemaDir.empty())) {
        error = "--convert changes a catalog that exists: it takes no password, group or schema";
        return false;
    }
    // The environment variable is the third source; Run compares it with these two, as it is not
    // an argument.
    if (out.adminPasswordPrompt && !out.adminPasswordFile.empty()) {
        error = "give one of --admin-password-file and --admin-password-prompt";
        return false;
    }
    return true;
}

// Creation for callers within a program: it prints no result and returns the exit code, with the
// reason in error. The exception is a failed cleanup in createPostgres, which is written to
// standard error.
int Create(const Options& o, std::string& error) {
    error.clear();
    try {
        Target t = resolveTarget(o);
        std::vector<Script> scripts = loadScripts(o);
        // No password hash is passed on from here, and a seeded main catalog needs one for its
        // administrator. Distributed and schema-only catalogs have no seeded users.
        if (!o.distributed && !o.schemaOnly)
            throw Failure{kUsage, "a main catalog with its seed is made by zunro-initdb itself"};
        if (t.sqlite) createSqlite(t, scripts, nullptr);
        else createPostgres(t, scripts, nullptr);
        return kCreated;
    } catch (const Failure& f) {
        error = f.message;
        return f.code;
    } catch (const adodb::ComError& e) {
        error = e.Description();
        return kFailed;
    } catch (const std::exception& e) {
        error = e.what();
        return kFailed;
    }
}

namespace {

// The name an index statement gives its index.
std::string indexName(const std::string& statement) {
    // Expects a statement as IndexStatements writes it, with this exact beginning. The name ends
    // at a blank or a bracket: "... EXISTS ix_a(b)" gives "ix_a".
    static const std::string kLead = "CREATE INDEX IF NOT EXISTS ";
    const auto end = statement.find_first_of(" \t\r\n(", kLead.size());
    return statement.substr(kLead.size(), end == std::string::npos ? std::string::npos : end - kLead.size());
}

// Gives a catalog the indexes of main.sql it lacks; the number of those that
// were added. Building an index reads the rows and changes none of them. An
// embedded catalog gets them in one transaction (refused while a program has
// it open). On a server each is built concurrently, outside any
// transaction, so the programs connected meanwhile go on writing; an index
// that such a build left unfinished (it failed or was killed) is dropped and
// built again. Other sessions connected to it are told of first: each build
// waits for the transactions open at its start.
int addIndexes(const Target& t, const std::vector<std::string>& statements) {
    auto c = adodb::Connection::Create();
    try {
        c->Open(t.connectionString(t.catalog));
    } catch (const adodb::ComError& e) {
        throw Failure{kUnreachable, connectProblem(t, t.catalog, e)};
    }
    // The first column of a query as a set, for looking names up.
    auto names = [&](const std::string& sql) {
        std::set<std::string> out;
        auto rs = adodb::Recordset::Create();
        rs->Open(sql, c);
        for (; !rs->adoEOF(); rs->MoveNext()) out.insert(rs->Fields(0L).Value().AsStr());
        rs->Close();
        return out;
    };
    int added = 0;
    try {
        if (t.sqlite) {
            inTransaction(*c, [&] {
                const std::set<std::string> there = names("SELECT name FROM sqlite_schema WHERE type = 'index'");
                for (const auto& statement : statements) {
                    // Compared by name alone: an index of the same name over other columns counts
                    // as present. Skipping here, instead of leaving it to IF NOT EXISTS, keeps the
                    // count right.
                    if (there.count(indexName(statement))) continue;
                    c->Execute(statement);
                    ++added;
                }
            });
        } else {
            // Asked before the first build, so the warning is out before a build begins to wait.
            const std::vector<std::string> sessions = OtherSessions(*c, t.catalog);
            const long others = static_cast<long>(sessions.size());
            std::string who;
            for (const std::string& one : sessions) who += (who.empty() ? "" : ", ") + one;
            if (others > 0)
                std::cout << "Warning: " << others << (others == 1 ? " other session is" : " other sessions are")
                          << " connected to " << t.describe() << " (" << who
                          << "); the missing indexes are built concurrently, each waiting for the transactions "
                             "open when it starts, while their programs go on writing. A session that keeps a "
                             "transaction open keeps the build waiting until it ends it.\n"
                          << std::flush;
            // A build waits for those transactions as long as they last,
            // not for the lock wait that the system's own writers get.
            c->SetCommandTimeout(0);
            c->Execute("SET lock_timeout = 0");
            // PostgreSQL marks an index not valid while a concurrent build is unfinished, and
            // leaves the mark when the build fails.
            const std::string valid =
                "SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid WHERE i.indisvalid";
            const std::string invalid =
                "SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid WHERE NOT i.indisvalid";
            const std::set<std::string> there = names(valid), unfinished = names(invalid);
            static const std::string kLead = "CREATE INDEX ";
            for (const auto& statement : statements) {
                const std::string name = indexName(statement);
                if (there.count(name)) continue;
                // Without the drop, IF NOT EXISTS would find the unfinished index by its name and
                // build nothing.
                if (unfinished.count(name)) c->Execute("DROP INDEX CONCURRENTLY IF EXISTS \"" + name + "\"");
                // Puts the word in after "CREATE INDEX ": "CREATE INDEX CONCURRENTLY IF NOT EXISTS
                // ix_a ...". PostgreSQL refuses this inside a transaction, so there is none here,
                // and indexes built before a failure stay; a later run adds the rest.
                c->Execute(kLead + "CONCURRENTLY " + statement.substr(kLead.size()));
                ++added;
            }
        }
    } catch (const adodb::ComError& e) {
        c->Close();
        adodb::DrainPool();
        throw Failure{kFailed, "cannot add the indexes to " + t.describe() + ": " + e.Description()};
    }
    c->Close();
    // The session had its lock wait switched off, so it is not left in the pool for another user.
    adodb::DrainPool();
    return added;
}

// Gives a catalog the freeze of moved-out projects, in one transaction (its
// statements replace what they find); the number of tables whose freeze was
// missing or not this release's.
int addFreeze(const Target& t) {
    auto c = adodb::Connection::Create();
    try {
        c->Open(t.connectionString(t.catalog));
    } catch (const adodb::ComError& e) {
        throw Failure{kUnreachable, connectProblem(t, t.catalog, e)};
    }
    // Each table's freeze as the catalog holds it: its triggers' texts (and
    // on a server their function's).
    const std::string held =
        t.sqlite ? "SELECT tbl_name, name || ':' || sql FROM sqlite_schema WHERE type = 'trigger' AND name LIKE "
                   "'zunro\\_frozen\\_%' ESCAPE '\\' ORDER BY tbl_name, name"
                 : "SELECT c.relname, t.tgname || ':' || pg_get_triggerdef(t.oid) || ':' || p.prosrc FROM pg_trigger t "
                   "JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_proc p ON p.oid = t.tgfoid "
                   "WHERE t.tgname LIKE 'zunro\\_frozen%' ORDER BY c.relname, t.tgname";
    // Maps each table to the texts of its triggers joined together. The query sorts by table and
    // trigger name, so two readings of an unchanged catalog give equal strings.
    auto freezes = [&] {
        std::map<std::string, std::string> out;
        auto rs = adodb::Recordset::Create();
        rs->Open(held, c);
        for (; !rs->adoEOF(); rs->MoveNext()) out[rs->Fields(0L).Value().AsStr()] += rs->Fields(1L).Value().AsStr() + "\n";
        rs->Close();
        return out;
    };
    int changed = 0;
    try {
        inTransaction(*c, [&] {
            // Read inside the transaction and before the statements, which replace the triggers;
            // afterwards the old texts would be gone.
            const auto before = freezes();
            for (const auto& statement : dataaccess::FreezeStatements(*c)) c->Execute(statement);
            for (const auto& [table, text] : freezes()) {
                const auto was = before.find(table);
                // Counts tables that had no freeze or another text. A run that finds the same
                // texts counts 0, although the statements were executed again.
                if (was == before.end() || was->second != text) ++changed;
            }
        });
    } catch (const adodb::ComError& e) {
        c->Close();
        adodb::DrainPool();
        throw Failure{kFailed, "cannot give " + t.describe() + " the freeze of moved-out projects: " + e.Description()};
    }
    c->Close();
    adodb::DrainPool();
    return changed;
}

// Brings an existing catalog up to date in steps of their own: page size, indexes, freeze. Each
// commits by itself, so a later failure leaves the earlier steps in place, and a further run finds
// them done.
int runConvert(const Options& o) {
    const Target t = resolveTarget(o);
    // Read before anything is changed, so a missing file costs nothing.
    const auto indexes = IndexStatements(SplitStatements(readFile(schemaDirOf(o) + "/main.sql")));
    // The page size is a matter of the SQLite file; a server goes straight on to the indexes. It
    // comes first because the conversion replaces the file, which no connection of this run may
    // have open.
    if (t.sqlite) {
        ConvertResult r;
        std::string error;
        const int rc = ConvertSqlitePageSize(t.file(), kSqlitePageSize, r, error);
        // ConvertSqlitePageSize reports by return value, so its code is turned into a Failure here
        // to reach Run like the others, for instance when the catalog is in use.
        if (rc != kCreated) throw Failure{rc, error + "; nothing was changed"};
        if (!r.converted)
            std::cout << "Catalog " << t.describe() << " has pages of " << r.oldPageSize << " bytes already.\n";
        else
            std::cout << "Converted catalog " << t.describe() << ": pages of " << r.oldPageSize << " bytes now "
                      << r.newPageSize << "; " << r.tables << " tables with " << r.rows
                      << " rows kept, integrity check passed.\n";
    }
    const int added = addIndexes(t, indexes);
    if (added == 0)
        std::cout << "Catalog " << t.describe() << " has every index already; nothing was changed.\n";
    else
        std::cout << "Catalog " << t.describe() << ": " << added << " indexes added.\n";
    // Only main.sql is marked for the freeze in loadScripts, so a distributed catalog gets none
    // here either.
    if (!o.distributed) {
        const int frozen = addFreeze(t);
        if (frozen > 0)
            std::cout << "Catalog " << t.describe() << ": " << frozen
                      << " tables now refuse every write into a moved-out project.\n";
    }
    return kCreated;
}

}  // namespace

int Run(const Options& o) {
    try {
        // Conversion needs no password hash, so it goes ahead without libsodium.
        if (o.convert) return runConvert(o);
        // Has to come before the random password, the hash and the wiping of memory, which all use
        // the library.
        if (sodium_init() < 0) throw Failure{kFailed, "libsodium cannot start"};
        Target t = resolveTarget(o);
        // Loaded before the password is asked for, so a missing script is told before anyone
        // types.
        std::vector<Script> scripts = loadScripts(o);

        std::string password, hash;
        bool generated = false;
        if (!o.distributed && !o.schemaOnly) {
            const char* fromEnvironment = std::getenv(kAdminPasswordVariable);
            // A variable that is set but empty counts as not given.
            const bool inEnvironment = fromEnvironment && *fromEnvironment;
            if (inEnvironment && (o.adminPasswordPrompt || !o.adminPasswordFile.empty()))
                throw Failure{kUsage, std::string("give one of --admin-password-file, --admin-password-prompt and ") +
                                          kAdminPasswordVariable};
            if (!o.adminPasswordFile.empty()) password = readPrivateFile(o.adminPasswordFile);
            else if (o.adminPasswordPrompt) password = promptAdminPassword();
            else if (inEnvironment) password = fromEnvironment;
            else {
                password = generatePassword();
                generated = true;
            }
            // Catches an empty file and an empty line at the prompt; a generated password has 16
            // characters.
            if (password.empty()) throw Failure{kUsage, "the administrator's password is empty"};
            hash = hashPassword(password);
        }
        // Null tells the fill to skip the administrator, as these catalogs have no seeded users.
        const std::string* h = o.distributed || o.schemaOnly ? nullptr : &hash;
        if (t.sqlite) createSqlite(t, scripts, h);
        else createPostgres(t, scripts, h);

        std::cout << "Created catalog " << t.describe() << ".\n";
        // Shown only after the catalog exists, so no password is printed for a creation that
        // failed. One the user supplied is not repeated.
        if (generated) {
            std::cout << "Administrator login: " << kAdminLogin << "\n"
                      << "Administrator password: " << password << "\n"
                      << "The password is shown only now; the catalog keeps only its hash.\n";
        }
        // Overwrites the characters before the string is released; an ordinary clear would leave
        // them in memory.
        sodium_memzero(password.data(), password.size());
        return kCreated;
    } catch (const Failure& f) {
        std::cerr << "zunro-initdb: " << f.message << "\n";
        return f.code;
    } catch (const adodb::ComError& e) {
        std::cerr << "zunro-initdb: " << e.Description() << "\n";
        return kFailed;
    } catch (const std::exception& e) {
        std::cerr << "zunro-initdb: " << e.what() << "\n";
        return kFailed;
    }
}

// Lists who else is connected to the catalog, one text per session in the order of their process
// numbers, such as "pid 4711 of ann". It is for PostgreSQL only, as it reads the server's activity
// view.
std::vector<std::string> OtherSessions(adodb::Connection& c, const std::string& catalog) {
    // A session of another login shows this one neither its kind nor its
    // state, only that it is a user's.
    auto rs = adodb::Recordset::Create();
    // Leaves out this very session and, by the user id, the server's background processes. A null
    // backend_type is let through, since that is how a session of another login may appear. The
    // recordset shares ownership of the connection, so c must be held by a shared pointer.
    rs->Open("SELECT pid, CAST(usename AS text) FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid() "
             "AND usesysid IS NOT NULL AND (backend_type = 'client backend' OR backend_type IS NULL) ORDER BY pid",
             c.shared_from_this(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, {catalog});
    std::vector<std::string> sessions;
    for (; !rs->adoEOF(); rs->MoveNext())
        sessions.push_back("pid " + std::to_string(rs->Fields(0L).Value().AsI4()) + " of " +
                           rs->Fields(1L).Value().AsStr());
    rs->Close();
    return sessions;
}

}  // namespace initdb
