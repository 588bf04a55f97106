#pragma once
// The road of a title block drawn as a user draws one, in drafthost with the
// stamp module loaded: the ten template files and the drawing to be stamped,
// CSTAMP's template, the project's set as the administration program stores
// it, STAMP's frame with typed values and FSTAMP's check-in. Each step takes
// what the step before really produced.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "cad/database.h"
#include "cad/entities.h"
#include "host.h"
#include "testing/data_layer_test.h"
#include "testing/fixtures.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

namespace sigiltest {

inline constexpr const char* kRoadProject = "滨江花园";
inline constexpr const char* kRoadNumber = "BJ-2024";
inline constexpr const char* kRoadKind = "建施";
inline constexpr const char* kRoadName = "一层平面图";
inline constexpr const char* kRoadDrawingNo = "JS-01";
// The designer of the road: user 901 李四, speciality 3 of project 10.
inline constexpr int kRoadDesigner = 901;

// How the title block's outline is drawn.
enum class Outline { ClosedPolyline, FourLines };
// How the administration program stored the project's set: an older one
// names text 0 for every attribute the template grabs nothing for.
enum class SetHandles { ZeroForTheRest, NoneForTheRest };

void AddRoadText(cad::Database& db, const std::string& text, double x, double y, double height);
void AddRoadLine(cad::Database& db, double x1, double y1, double x2, double y2);
void AddRoadRectangle(cad::Database& db, Outline outline, double x0, double y0, double x1, double y1);
// The row of the list whose first column reads name; -1 without one.
int RowNamed(ui::ListCtrl& list, const std::string& name);
// Every attribute of a reference and every text of its block.
std::vector<std::string> FrameState(const cad::Database& db, const cad::BlockReference& ref);
// The binary column the query selects, as its bytes; none unless it gives
// exactly one row.
std::optional<std::string> OneBlob(const std::string& query, const adodb::Params& params = {});

class TitleBlockRoad : public zt::DataLayerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The ten files, and the drawing to be stamped: a plan inside the sheet
    // and a note beside it.
    void drawFiles(Outline outline);
    // CSTAMP as a user walks it: the ten files, the parameters as offered,
    // 图名, 图号 and 设计人 bound to their placeholders.
    void createTemplate();
    // The project's set as the administration program stores it.
    void storeProjectSet(SetHandles handles);
    // STAMP: an A1 sheet at 1 : 100 with its lower right corner at
    // (84100, 0) unless told, the drawing's name and number (the road's
    // unless told) typed; what the dialog offered for each attribute.
    std::map<std::string, std::string> placeFrame(cad::Point3d corner = {84100, 0, 0},
                                                  const std::string& number = kRoadDrawingNo);
    // The road's drawing open in the stamp module, which is loaded (the files
    // drawn with four lines), and the project's template as its CSTAMP makes
    // it, the project's set stored; the module's next session lists the
    // templates afresh.
    void projectTemplate();
    // The designer's road up to the frame: projectTemplate, then STAMP's frame.
    void frameTheDrawing();
    // FSTAMP with every frame chosen; the messages it showed.
    std::vector<std::string> checkInFrames();

    // The one frame reference of the working drawing's model space.
    cad::BlockReference* onlyFrame();
    // The entities of the working drawing's model space wholly inside the box.
    int entitiesInside(const cad::Extents3d& box);
    // The stored frame file (the one version row's BLOB) written to path; false
    // when there is not exactly one.
    bool writeStoredDrawing(const std::string& path);

    zt::TempDir dir{"sigil-drawn"};
    std::string drawing = dir.file("plan.dxf");
    ui::TestDriver driver;
    cad::Host host{cad::HostOptions{}};
};

}  // namespace sigiltest
