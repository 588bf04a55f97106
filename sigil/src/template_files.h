#pragma once
// The twenty files of a title-block template: per paper A0..A4 a title-block
// drawing and a countersign drawing (".stp", drawing files) each with its
// one-line placement record (".pt"). They lie in the module's temporary
// folder under the template's id and travel whole to and from one STFiles row.
#include <string>

#include "dataaccess/ado_wrapper.h"
#include "extents_box.h"

namespace cad {
class Database;
}

namespace sigil {

enum class TemplateFileKind { TitleBlock, Countersign };

// The drawing scale of a template: numerator : denominator (1 : 100).
struct TemplateScale {
    long numerator = 1;
    long denominator = 100;
};

// "S<sid>_<k>.stp" / "L<sid>_<k>.stp" and the same with ".pt" (names only).
std::string TemplateDrawingFileName(TemplateFileKind kind, long templateId, long sizeIndex);
std::string TemplatePlacementFileName(TemplateFileKind kind, long templateId, long sizeIndex);
// The file's path in the module's temporary folder; "" when there is none.
std::string TemplateFilePath(const std::string& fileName);

// Saves the template drawing of that kind and paper under its name, marked as
// the module's own save, and writes its placement record with box and scale
// beside it. Nothing is reported: a file that was not written shows when the
// set is stored.
void WriteTemplateFiles(long templateId, TemplateFileKind kind, long sizeIndex, cad::Database& drawing,
                        const ExtentsBox& box, const TemplateScale& scale);

// Reads a placement record: true when it fails. The box takes the fields that
// were read. Without scale the result is false once the file opens; with it,
// five fields give 1 : field 5, six give field 6 : field 5, and any other
// count fails with scale left as it was.
bool ReadPlacementRecord(const std::string& path, ExtentsBox& box, TemplateScale* scale);

// The twenty files of template n from the temporary folder into STFiles row
// rowId of the open connection, paper by paper in stored order; false at the
// first that cannot be stored.
bool SaveTemplateFilesToDb(dataaccess::CAdoDatabase& db, int templateNumber, int rowId);
// The twenty files of the template's set into the temporary folder under the
// template's own id, replacing older ones; false when the template has no row
// or at the first file that cannot be written.
bool ReadStampTemplateFiles(int templateId);

}  // namespace sigil
