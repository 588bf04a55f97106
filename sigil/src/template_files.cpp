/*
 * Names, writes, reads and transfers the drawing and placement files of a title-block template. A
 * path depends on nothing but the kind, the template number, the paper index and the temporary
 * folder, so the steps find each other's files only when they use the same number and index.
 * WriteTemplateFiles leaves one pair of files on disk, SaveTemplateFilesToDb copies the whole set
 * into an STFiles row, and ReadStampTemplateFiles brings such a row back to disk. The pairs of
 * both kinds for all five papers therefore have to be written before the set is stored.
 */
#include "template_files.h"

#include <cstdio>
#include <exception>

#include "cad/dxf.h"
#include "checkin_command.h"
#include "dbops/sql/conn.h"
#include "dbops/templates/placement_record.h"
#include "dbops/templates/stamp_templates.h"
#include "drawing_store.h"
#include "workstation.h"

namespace sigil {

namespace {

std::string fileName(TemplateFileKind kind, long templateId, long sizeIndex, const char* extension) {
    // Two longs of at most 20 characters each, the prefix letter and the short extension fit well
    // within 96. Title block, template 12 and paper 3 with "stp" give "S12_3.stp".
    char name[96];
    std::snprintf(name, sizeof name, "%s%ld_%ld.%s", kind == TemplateFileKind::TitleBlock ? "S" : "L", templateId,
                  sizeIndex, extension);
    return name;
}

// The four files of one paper in the order STFiles holds them.
void paperFiles(long templateId, int sizeIndex, std::string (&paths)[4]) {
    paths[0] = TemplateFilePath(TemplateDrawingFileName(TemplateFileKind::TitleBlock, templateId, sizeIndex));
    paths[1] = TemplateFilePath(TemplatePlacementFileName(TemplateFileKind::TitleBlock, templateId, sizeIndex));
    paths[2] = TemplateFilePath(TemplateDrawingFileName(TemplateFileKind::Countersign, templateId, sizeIndex));
    paths[3] = TemplateFilePath(TemplatePlacementFileName(TemplateFileKind::Countersign, templateId, sizeIndex));
}

// The four files of one paper into (store) or out of STFiles row id, in
// stored order; false at the first that fails.
bool transferPaper(dataaccess::CAdoDatabase& db, int id, int sizeIndex, const std::string (&paths)[4], bool store) {
    // The index serves both as the TemplateFilePart that picks the column and as the position in
    // paths, so reordering paperFiles would put files into the wrong columns.
    for (int part = 0; part < 4; ++part) {
        const std::string column = dbops::TemplateFileColumn(static_cast<dbops::TemplateFilePart>(part), sizeIndex);
        if (!(store ? SaveFileToBlob(db, "STFiles", "id", column, id, paths[part])
                    : LoadBlobToFile(db, "stfiles", "id", column, id, paths[part])))
            return false;
    }
    return true;
}

}  // namespace

std::string TemplateDrawingFileName(TemplateFileKind kind, long templateId, long sizeIndex) {
    return fileName(kind, templateId, sizeIndex, "stp");
}

std::string TemplatePlacementFileName(TemplateFileKind kind, long templateId, long sizeIndex) {
    return fileName(kind, templateId, sizeIndex, "pt");
}

std::string TemplateFilePath(const std::string& name) {
    std::string folder;
    if (GetZTempPath(1024, folder) == 0) return {};
    return folder + name;
}

void WriteTemplateFiles(long templateId, TemplateFileKind kind, long sizeIndex, cad::Database& drawing,
                        const ExtentsBox& box, const TemplateScale& scale) {
    const std::string drawingPath = TemplateFilePath(TemplateDrawingFileName(kind, templateId, sizeIndex));
    // Without a temporary folder neither the drawing nor its record is written.
    if (drawingPath.empty()) return;
    // A side file: the SaveAs marker stays as it is (see WriteFrameCopyFile).
    try {
        cad::writeDxfFile(drawing, drawingPath);
    } catch (const std::exception&) {
        // A drawing that was not written fails the store of the set.
    }
    const std::string recordPath = TemplateFilePath(TemplatePlacementFileName(kind, templateId, sizeIndex));
    std::FILE* out = std::fopen(recordPath.c_str(), "w");
    if (!out) return;
    // ReadPlacementRecord fills its box in this same order, minX, maxX, minY, maxY, and the
    // denominator goes ahead of the numerator; change both sides together.
    const double fields[4] = {box.minX, box.maxX, box.minY, box.maxY};
    const std::string line = dbops::FormatPlacementRecord(fields, scale.denominator, scale.numerator);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fclose(out);
}

bool ReadPlacementRecord(const std::string& path, ExtentsBox& box, TemplateScale* scale) {
    // Starting from the caller's box means that a field the scan does not set keeps its old value.
    double fields[4] = {box.minX, box.maxX, box.minY, box.maxY};
    long denominator = 0, numerator = 0;
    const int n = dbops::ScanPlacementFile(path, fields, denominator, numerator);
    if (n == -2) return true;
    box = {fields[0], fields[1], fields[2], fields[3]};
    if (!scale) return false;
    // A record of five fields has no numerator, so a fifth field of 50 gives 1 : 50.
    if (n == 5) {
        *scale = {1, denominator};
        return false;
    }
    if (n == 6) {
        *scale = {numerator, denominator};
        return false;
    }
    // At this point the box has already been replaced, although the result reports failure.
    return true;
}

bool SaveTemplateFilesToDb(dataaccess::CAdoDatabase& db, int templateNumber, int rowId) {
    for (int i = 0; i < 5; ++i) {
        std::string paths[4];
        paperFiles(templateNumber, i, paths);
        if (!transferPaper(db, rowId, i, paths, true)) return false;
    }
    return true;
}

bool ReadStampTemplateFiles(int templateId) {
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return false;
    int sfid = 0;
    // The row is found through the template's sfid, while the files on disk are named by
    // templateId.
    if (dbops::ReadTemplateSfid(c, templateId, sfid) != 1) return false;
    auto progress = CreateCheckinProgressBar(5);
    for (int i = 0; i < 5; ++i) {
        std::string paths[4];
        paperFiles(templateId, i, paths);
        // All four paths share one folder, so testing the first is enough to notice that it is
        // missing.
        if (paths[0].empty() || !transferPaper(c.db(), sfid, i, paths, false)) return false;
        if (progress) progress->Step();
    }
    return true;
}

}  // namespace sigil
