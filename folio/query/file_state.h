#pragma once
// Tests on a local file before it is read into the database.
#include <string>

namespace folio {

// TRUE when some process holds the file open (the file would be refused an
// exclusive open); FALSE otherwise, also for a missing file or a folder.
int IsFileInUse(std::string path);
// TRUE when the file's attributes cannot be read (it is missing) or nobody
// may write it; FALSE otherwise.
int IsFileReadOnly(std::string path);

}  // namespace folio
