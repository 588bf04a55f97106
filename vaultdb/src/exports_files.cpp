// Exports of the BLOB loaders: thin wrappers over dbops that show the
// library's message when a distributed server cannot be reached.
#include "dbops/drawings/blob_loaders.h"
#include "library.h"
#include "ui/message_box.h"
#include "vaultdb_exports.h"

namespace {

std::string text(const char* s) { return s ? s : ""; }

// The server address counts only for a distributed read.
std::string serverOf(bool distributed, const char* server) {
    return distributed ? text(server) : std::string();
}

void tellServerUnreachable() {
    ui::MessageBox(nullptr, dbops::kServerUnreachableText, dbops::kServerUnreachableCaption,
                   ui::MB_OK);
}

}  // namespace

VAULTDB_EXPORT long LoadFileSizeFromDatabase1(const char* table, const char* keyColumn,
                                              const char* blobColumn, int key, bool distributed,
                                              const char* server) {
    return vaultdb::Guard(-1L, [&] {
        return dbops::LoadFileSizeFromDatabase1(vaultdb::SharedDb(), text(table), text(keyColumn),
                                                text(blobColumn), key, distributed,
                                                serverOf(distributed, server),
                                                tellServerUnreachable);
    });
}

VAULTDB_EXPORT long LoadFileSizeFromDatabase2(const char* table, const char* keyColumn1,
                                              const char* keyColumn2, const char* blobColumn,
                                              int key1, int key2, bool distributed,
                                              const char* server) {
    return vaultdb::Guard(-1L, [&] {
        return dbops::LoadFileSizeFromDatabase2(
            vaultdb::SharedDb(), text(table), text(keyColumn1), text(keyColumn2),
            text(blobColumn), key1, key2, distributed, serverOf(distributed, server),
            tellServerUnreachable);
    });
}

VAULTDB_EXPORT bool LoadFileFromDatabase1(const char* table, const char* keyColumn,
                                          const char* blobColumn, int key, const char* path,
                                          bool distributed, const char* server) {
    return vaultdb::Guard(false, [&] {
        return dbops::LoadFileFromDatabase1(vaultdb::SharedDb(), text(table), text(keyColumn),
                                            text(blobColumn), key, text(path), distributed,
                                            serverOf(distributed, server), tellServerUnreachable);
    });
}

VAULTDB_EXPORT bool LoadFileFromDatabase2(const char* table, const char* keyColumn1,
                                          const char* keyColumn2, const char* blobColumn,
                                          int key1, int key2, const char* path, bool distributed,
                                          const char* server) {
    return vaultdb::Guard(false, [&] {
        return dbops::LoadFileFromDatabase2(
            vaultdb::SharedDb(), text(table), text(keyColumn1), text(keyColumn2),
            text(blobColumn), key1, key2, text(path), distributed, serverOf(distributed, server),
            tellServerUnreachable);
    });
}
