#include "drawing_store.h"

#include <cctype>
#include <string>

#include "dbops/bar_codes.h"
#include "dbops/reference_store.h"
#include "messages.h"
#include "queries.h"
#include "ui/types.h"
#include "workstation.h"

namespace sigil {

namespace {

constexpr int kMsgOverwriteTemp = 46;

std::string tempFolder() {
    std::string folder;
    GetZTempPath(1024, folder);
    return folder;
}

}  // namespace

dbops::BlobSizes& StoreSizes() {
    static dbops::BlobSizes sizes;
    return sizes;
}

bool WriteFrameDwgToHistory(dbops::Conn& conn, int fid, int version,
                            const std::vector<std::string>& refNames,
                            const std::vector<std::string>& refPaths, int sourceId) {
    return dbops::WriteFrameDwgToHistory(conn, tempFolder(), fid, version, refNames, refPaths, sourceId,
                                         StoreSizes());
}

bool WriteFrameDwgToLinkedHistory(const std::string& server, int fid, int version,
                                  const std::vector<std::string>& refNames,
                                  const std::vector<std::string>& refPaths, int sourceId) {
    auto main = dbops::Conn::PerCall();
    return dbops::WriteFrameDwgToLinkedHistory(main, server, tempFolder(), fid, version, refNames, refPaths,
                                               sourceId, StoreSizes());
}

bool UpdateSrcDwgBlob(int sourceId) {
    auto c = dbops::Conn::PerCall();
    return dbops::UpdateSrcDwgBlob(c, tempFolder(), sourceId, StoreSizes());
}

bool InsertSrcDwgBlob(const std::string& server, int sourceId) {
    auto main = dbops::Conn::PerCall();
    return dbops::InsertSrcDwgBlob(main, server, tempFolder(), sourceId, StoreSizes());
}

bool UpdateFileSizes(int id, int version, bool history) {
    auto c = dbops::Conn::PerCall();
    return dbops::UpdateFileSizes(c, id, version, history, StoreSizes());
}

bool WriteTempDwgToDB(int userId, int projectId, const std::string& filePath,
                      const std::string& fileName, const std::vector<std::string>& refNames) {
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return false;
    std::string now;
    GetServerTimeStr(now);
    const auto ask = [] {
        return ShowResMessage(nullptr, kMsgOverwriteTemp, kCaptionMaker, ui::MB_YESNO | ui::MB_ICONQUESTION) ==
               ui::IDYES;
    };
    return dbops::WriteTempDwgToDB(c, userId, projectId, filePath, fileName, refNames, tempFolder(), now, ask,
                                   StoreSizes());
}

bool WriteDrawingXrefs(int sourceId, const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& refPaths) {
    auto c = dbops::Conn::PerCall();
    return dbops::WriteDrawingXrefs(c, tempFolder(), sourceId, fileNames, refPaths, StoreSizes());
}

bool TakeNextBarCode(std::string& code) {
    auto c = dbops::Conn::PerCall();
    return dbops::TakeNextBarCode(c, code);
}

std::string IncrementTextNumber(const std::string& text) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.back()))) return text;
    size_t runStart = text.size();
    while (runStart > 0 && std::isdigit(static_cast<unsigned char>(text[runStart - 1]))) --runStart;
    size_t numberStart = runStart;
    while (numberStart < text.size() && text[numberStart] == '0') ++numberStart;
    const std::string digits = text.substr(numberStart);
    long long value = 0;
    for (char ch : digits) value = value * 10 + (ch - '0');
    // A 32-bit number, as the field has always held.
    const int next = static_cast<int>(static_cast<unsigned>(static_cast<int>(value)) + 1u);
    const std::string written = std::to_string(next);
    size_t keptZeros = numberStart - runStart;
    if (written.size() > digits.size() && keptZeros > 0) --keptZeros;
    return text.substr(0, runStart) + std::string(keptZeros, '0') + written;
}

}  // namespace sigil
