// Exports of the BLOB loaders: thin wrappers over dbops that show the
// library's message when a distributed server cannot be reached.
#include "dbops/drawings/blob_loaders.h"
#include "library.h"
#include "ui/message_box.h"
#include "vaultdb_exports.h"

namespace {

// Building a std::string from a null pointer is undefined behaviour, so each C string from a
// caller passes through here before it reaches dbops. A null and "" become the same empty text.
std::string fileText(const char* s) { return s ? s : ""; }

// The server address counts only for a distributed read.
std::string serverOf(bool distributed, const char* server) {
    // With distributed false, a server name the caller left filled in is dropped and the loader
    // gets "". With distributed true and a null server it gets "" too, by way of fileText.
    return distributed ? fileText(server) : std::string();
}

// Handed to the loaders as a callback, so they decide if and when the box appears. It takes no
// arguments and passes no owner window.
void tellServerUnreachable() {
    ui::MessageBox(nullptr, dbops::kServerUnreachableText, dbops::kServerUnreachableCaption,
                   ui::MB_OK);
}

}  // namespace

// The fallback is written -1L to match the long this export returns; a size of 0 stays distinct
// from it.
VAULTDB_EXPORT long LoadFileSizeFromDatabase1(const char* table, const char* keyColumn,
                                              const char* blobColumn, int key, bool distributed,
                                              const char* server) {
    return vaultdb::Guard(-1L, [&] {
        return dbops::LoadFileSizeFromDatabase1(vaultdb::SharedDb(), fileText(table), fileText(keyColumn),
                                                fileText(blobColumn), key, distributed,
                                                serverOf(distributed, server),
                                                tellServerUnreachable);
    });
}

// Keys pair with columns by position: key1 belongs to keyColumn1, key2 to keyColumn2. Both are
// plain ints, so the compiler does not notice a swap: 12 and 3 given the wrong way round ask for 3
// and 12.
VAULTDB_EXPORT long LoadFileSizeFromDatabase2(const char* table, const char* keyColumn1,
                                              const char* keyColumn2, const char* blobColumn,
                                              int key1, int key2, bool distributed,
                                              const char* server) {
    return vaultdb::Guard(-1L, [&] {
        return dbops::LoadFileSizeFromDatabase2(
            vaultdb::SharedDb(), fileText(table), fileText(keyColumn1), fileText(keyColumn2),
            fileText(blobColumn), key1, key2, distributed, serverOf(distributed, server),
            tellServerUnreachable);
    });
}

// Every argument is an input, path included, so the caller gets back only true or false and no
// size.
VAULTDB_EXPORT bool LoadFileFromDatabase1(const char* table, const char* keyColumn,
                                          const char* blobColumn, int key, const char* path,
                                          bool distributed, const char* server) {
    return vaultdb::Guard(false, [&] {
        return dbops::LoadFileFromDatabase1(vaultdb::SharedDb(), fileText(table), fileText(keyColumn),
                                            fileText(blobColumn), key, fileText(path), distributed,
                                            serverOf(distributed, server), tellServerUnreachable);
    });
}

VAULTDB_EXPORT bool LoadFileFromDatabase2(const char* table, const char* keyColumn1,
                                          const char* keyColumn2, const char* blobColumn,
                                          int key1, int key2, const char* path, bool distributed,
                                          const char* server) {
    return vaultdb::Guard(false, [&] {
        return dbops::LoadFileFromDatabase2(
            vaultdb::SharedDb(), fileText(table), fileText(keyColumn1), fileText(keyColumn2),
            fileText(blobColumn), key1, key2, fileText(path), distributed, serverOf(distributed, server),
            tellServerUnreachable);
    });
}
