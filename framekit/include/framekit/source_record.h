#pragma once
// The record that ties a drawing to the source drawing it was checked in
// with: dictionary "DALVEC_DICT" of the named objects, xrecord
// "MOTHERID_REC" with the source row's id in group 90. Both CAD modules write
// it into the frame drawings they store and into the drawing they save, and
// read it when the drawing is checked in again.
#include <string>

#include "cad/object.h"

namespace cad {
class Database;
}  // namespace cad

namespace framekit {

inline constexpr const char* kDalvecDict = "DALVEC_DICT";
inline constexpr const char* kMotherIdRecord = "MOTHERID_REC";

// The source-drawing id the database names; -1 when the dictionary, the
// record or its value is missing.
int ReadMotherId(const cad::Database& db);
// Writes the id, making the dictionary when missing and replacing an earlier
// record.
void WriteMotherId(cad::Database& db, int id);
// Takes the record out again, and the dictionary when nothing else is in it.
void RemoveMotherId(cad::Database& db);
// Writes the id into the drawing file at path (read and written again); false
// when the file cannot be read or written.
bool WriteMotherIdToFile(const std::string& path, int id);

}  // namespace framekit
