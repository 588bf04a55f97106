/*
 * Hands a file to the library's BLOB writer along with TellBlobSize, which turns the size verdict
 * into a message box. The callback returns nothing, so it can't change the verdict.
 */
#include "blob_writer.h"

#include "ui/message_box.h"

namespace vaultdb {

void TellBlobSize(dbops::BlobSizeRule rule) {
    if (rule == dbops::BlobSizeRule::Store) return;
    ui::AfxMessageBox(rule == dbops::BlobSizeRule::Refuse
                          ? "由于数据库的限制, 无法保存大于200兆文件!\n请分割文件后再入库!"
                          : "由于文件较大, 入库需要几分钟, 请耐心等待!",
                      ui::MB_OK);
}

bool StoreFileInBlob(dataaccess::CAdoDatabase& db, const char* table, const char* keyColumn,
                     const char* blobColumn, int key, const char* filePath) {
    // A null string ends the call with false before the library runs, without a message.
    if (!table || !keyColumn || !blobColumn || !filePath) return false;
    return dbops::StoreFileInBlob(db, table, keyColumn, blobColumn, key, filePath, TellBlobSize);
}

}  // namespace vaultdb
