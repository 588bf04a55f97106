#pragma once
// The module's face of the drawing store: its working files in the module's
// temporary folder, its two recorded sizes, and its questions to the user.
#include <string>
#include <vector>

#include "dbops/conn.h"
#include "dbops/drawing_store.h"

namespace sigil {

// The sizes of the files stored last; they live as long as the module.
dbops::BlobSizes& StoreSizes();

bool WriteFrameDwgToHistory(dbops::Conn& conn, int fid, int version,
                            const std::vector<std::string>& refNames,
                            const std::vector<std::string>& refPaths, int sourceId);
bool WriteFrameDwgToLinkedHistory(const std::string& server, int fid, int version,
                                  const std::vector<std::string>& refNames,
                                  const std::vector<std::string>& refPaths, int sourceId);
bool UpdateSrcDwgBlob(int sourceId);
bool InsertSrcDwgBlob(const std::string& server, int sourceId);
bool UpdateFileSizes(int id, int version, bool history);
// A drawing without frames; asks before it replaces an earlier copy.
bool WriteTempDwgToDB(int userId, int projectId, const std::string& filePath,
                      const std::string& fileName, const std::vector<std::string>& refNames);
bool WriteDrawingXrefs(int sourceId, const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& refPaths);

// Serial numbers and drawing numbers of the frame placement dialog.
bool TakeNextBarCode(std::string& code);
std::string IncrementTextNumber(const std::string& text);

}  // namespace sigil
