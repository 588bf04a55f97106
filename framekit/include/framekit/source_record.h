#pragma once
// The records that tie a drawing to what was stored of it, in dictionary
// "DALVEC_DICT" of the named objects: xrecord "MOTHERID_REC" with the source
// row's id in group 90, and xrecord "VERSION_REC" with the version each of
// its stored drawings came from (fetched as, or last stored as), one pair of
// groups 90 (the drawing's id) and 91 (the version) per drawing. Both CAD
// modules write them into the frame drawings they store and into the drawing
// they save, and read them when the drawing is checked in again.
#include <map>
#include <string>

#include "cad/object.h"

namespace cad {
class Database;
}  // namespace cad

namespace framekit {

inline constexpr const char* kDalvecDict = "DALVEC_DICT";
inline constexpr const char* kMotherIdRecord = "MOTHERID_REC";
inline constexpr const char* kVersionRecord = "VERSION_REC";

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

// The version each stored drawing the database holds came from, by drawing id.
using FrameVersions = std::map<int, int>;
FrameVersions ReadFrameVersions(const cad::Database& db);
// Replaces the record with versions (none: the record goes).
void WriteFrameVersions(cad::Database& db, const FrameVersions& versions);
// The version drawing fid came from; -1 when the database names none (a
// drawing saved before the record was kept).
int ReadFrameVersion(const cad::Database& db, int fid);
// Records that drawing fid now stands as version.
void WriteFrameVersion(cad::Database& db, int fid, int version);

}  // namespace framekit
