#include "dbops/sql/write_refusal.h"

#include "adodb/adodb.h"
#include "dbops/projects/moved_out.h"

namespace dbops {

const char kCatalogReadOnlyRefusal[] =
    "数据库当前只能读取，不能写入，本次没有保存任何内容。请管理员恢复数据库的写入权限后再试，不必重新启动程序。";
const char kCatalogBusyRefusal[] = "数据库正被其他工作站占用，本次没有保存任何内容，请稍后再试。";

const char* WriteRefusalText(uint64_t mark) {
    if (RefusedAsMovedOutSince(mark)) return kMovedOutRefusal;
    if (adodb::ReadOnlySince(mark)) return kCatalogReadOnlyRefusal;
    if (adodb::BusySince(mark)) return kCatalogBusyRefusal;
    return nullptr;
}

}  // namespace dbops
