// The archive of documents: files filed with a project or into its
// catalogues, and the links between documents and drawings.
#include <cstdio>

#include "blob_writer.h"
#include "dbops/drawings/archive.h"
#include "library.h"
#include "ui/message_box.h"

using vaultdb::Guard;
using vaultdb::Shared;

namespace {

// Both archive writers below pass this one callback, so size messages read the same from either.
constexpr auto tellSize = vaultdb::TellBlobSize;

}  // namespace

VAULTDB_EXPORT int getfid(bool forDrawings) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getfid(c, forDrawings);
    });
}

VAULTDB_EXPORT bool mywriteFileToDB(std::vector<std::string>& filePaths, int catalogId, int projectId) {
    return Guard(false, [&] {
        auto c = Shared();
        // The library reports back through these callbacks while it runs; only overwrite returns
        // an answer, the others just tell the user.
        dbops::ArchiveDialogue d;
        d.notOwner = [](const std::string& name) {
            ui::AfxMessageBox("所选文件夹中已有文件'" + name + "',且该文件不是您自己添加的，无法覆盖！", ui::MB_OK);
        };
        // True only for OK: Cancel, or closing the box, counts as a no to overwriting.
        d.overwrite = [](const std::string& name) {
            return ui::MessageBox(nullptr, "所选文件夹中已有文件'" + name + "'? \n\r 想覆盖吗！", "警告",
                                  ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) == ui::IDOK;
        };
        d.sizeNotice = tellSize;
        d.logFailed = [] { ui::AfxMessageBox("写项目日志失败!请将这个问题与系统管理员联系解决!", ui::MB_OK); };
        // Both counts are int, so swapping them would compile and misreport the result; files not
        // stored come first.
        d.summary = [](int notStored, int stored, const std::string& why) {
            ui::AfxMessageBox(dbops::ArchiveSummaryText(notStored, stored, why), ui::MB_OK);
        };
        return dbops::mywriteFileToDB(c, filePaths, catalogId, projectId, d);
    });
}

VAULTDB_EXPORT bool writeArchiveToDB(int catalogId, int projectId, int fid, int& storedCount, const char* filePath) {
    return Guard(false, [&] {
        // Tested before Shared() is called, so a null path never asks for a connection. The
        // lambda's result type is deduced, so both returns must be bool.
        if (!filePath) return false;
        auto c = Shared();
        return dbops::writeArchiveToDB(c, catalogId, projectId, fid, storedCount, filePath, tellSize);
    });
}

VAULTDB_EXPORT bool InsertDoc4Dwg(int& id, int& drawingFid, int& documentFid, int& documentType) {
    return Guard(false, [&] {
        // Takes its connection from PerCall(), where the other exports here use Shared(). The four
        // arguments are non-const references, so the library can change the caller's variables.
        auto c = dbops::Conn::PerCall();
        return dbops::InsertDoc4Dwg(c, id, drawingFid, documentFid, documentType);
    });
}

VAULTDB_EXPORT bool Updatedoc4dwg(int oldDocumentFid, int newDocumentFid) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::Updatedoc4dwg(c, oldDocumentFid, newDocumentFid);
    });
}
