#pragma once
// A drawing with system frames, built in code: the title block, the seal and
// the frame block of template 3 with its invisible attributes, and inserts.
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/editor.h"
#include "ui/test_driver.h"

namespace tt {

// Block names of a frame of template 3 with the running number, A1 (841 x 594).
std::string FrameBlockName(int running, int templateId = 3);
std::string TitleBlockName(int running, int templateId = 3);
std::string SealBlockName(int running, int templateId = 3);

// Defines the title block (texts "T0", "T1" (mtext), "T2"), the seal and the
// frame block of the running number; inserts the frame at (x, 0) with FILE = fileId.
void AddFrame(cad::Database& db, int running, double x, const std::string& fileId, int templateId = 3);
// An external reference block "_Strakvel_<id>_<version>" of path, inserted at (x, 0).
void AddReviewReference(cad::Database& db, int id, int version, const std::string& path, double x);

// A title-block template drawing: a line and the texts label0..label2 (the
// ones the attributes fill), placed around the nested insert that the rebase
// brings to the origin; DXF text.
std::string TitleDrawing(const char* label);
// The statements of template file set 8: title block and seal (the engine's
// binary literals of their drawings and boxes) for every paper class, and the
// class settings with margins 2500, 1000, 1000, 1000 and the title block's
// place.
std::string TemplateFilesSql(const std::string& title, const std::string& titleBox, const std::string& seal,
                             const std::string& sealBox, const std::string& position);

// ZCOPY queued on the editor: the selection, then the base point and the
// insertion point as script lines; each attribute dialog that follows is
// counted in edited and closed.
void QueueFrameCopy(cad::Editor& ed, ui::TestDriver& driver, const std::vector<cad::ObjectId>& picked,
                    const std::string& points, int& edited);

// STAMP queued on the editor with its dialog answered: an A1 frame lying,
// base corner lower left, 1:100, at (x, 0), the designer and drawing number typed.
void QueueA1Frame(cad::Editor& ed, ui::TestDriver& driver, double x, const std::string& designer,
                  const std::string& number);

}  // namespace tt
