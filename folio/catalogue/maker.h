#pragma once
// The catalogue maker of ZLIST: it asks the base point, runs the composition
// dialog, reads the row file back and draws page after page of a built-in
// layout through its drawing primitives, then scales what it drew about the
// base point.
#include <memory>
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/geom.h"
#include "query/templates.h"
#include "win/datetime.h"

namespace folio {

namespace layout {
struct Table;
}

// The values a layout's frame asks the database for. The maker's default
// asks the catalogue's queries; the layout dialog's sample page gives fixed
// ones.
class CatalogueData {
public:
    virtual ~CatalogueData() = default;
    // false when the statement fails: the frame then stops.
    virtual bool topProjectName(int projectId, std::string& name);
    virtual bool builderUnit(int projectId, std::string& unit);
    // These never stop a frame.
    virtual std::string customerName(int projectId);
    // "" when the project has no parent or the lookup fails.
    virtual std::string parentProjectName(int projectId);
    // Both empty when the call fails.
    virtual void areaAndCost(int projectId, std::string& area, std::string& cost);
    // false when the server's date cannot be read.
    virtual bool serverDate(win::DateTime& date);
};

class CDwgListMaker {
public:
    // Works on db, or on the current document's drawing when null; ensures
    // the catalogue text style there.
    explicit CDwgListMaker(cad::Database* db = nullptr);

    // The whole command: base point, dialog, pages, scaling, "continue?".
    void Draw();
    // Draws rowCount rows of lines in the layout, pages from base; 0 when a
    // frame stopped (what was drawn stays, unscaled). Used by Draw and by
    // the layout dialog's sample page.
    int DrawPages(int layoutNo, const cad::Point3d& base);
    // The same with the layout's table given.
    int DrawPages(const layout::Table& table, const cad::Point3d& base);

    // The index after the last row a page starting at first shows.
    static int GetPageEndRow(int first, int total, int perPage);

    // ---- drawing primitives: every entity is appended to model space on
    // the current layer and its id recorded in createdIds.
    int AddLine(const cad::Point3d& base, double sx, double sy, double ex, double ey);
    // A 2-D polyline through the points at elevation 0 with a constant width,
    // closed unless open.
    int AddPolyline(const std::vector<cad::Point3d>& points, double width, bool open);
    // A text laid out as an mtext (attachment 1..9, box width 0 for none) and
    // broken into single-line texts in the catalogue style, unless it names
    // the font 华文彩云 or 黑体 (it stays one mtext) or holds a code of the
    // shape font (one text in ZUNRO_SHX). Drawn whole, however long.
    int AddText(const cad::Point3d& base, int attachment, double dx, double dy, const std::string& text,
                double height, double width);
    int AddTickMark(const cad::Point3d& base, double dx, double dy);
    // Six solid-filled regions at base+(dx, dy).
    int DrawEmblem(const cad::Point3d& base, double dx, double dy);
    // A reference of the logo block, read once from "<module folder>/logo/
    // <name>.dxf" into the drawing; 0 when the folder, file or block fails.
    int InsertLogoBlock(const cad::Point3d& base, double dx, double dy, const std::string& blockName);

    // ---- catalogue templates: the pages drawn in a template of the
    // database. 1; 0 when the template cannot be read or its drawing not
    // fetched (nothing drawn; Draw then stops as after a failing frame).
    int DrawFromTemplate(int templateId, const cad::Point3d& basePoint);
    // The item once for every row of the page, each a row height lower.
    void DrawRowItem(const DwgListDrawItem& item);
    // The page value of a page attribute; ownText is the template entity's own.
    std::string GetPageCellText(int attributeId, const std::string& ownText);
    // The value of a row attribute for row r, as the entity type shows it:
    // a multi-line text gets the catalogue font around it.
    void GetRowCellText(int attributeId, int row, const std::string& objType, const std::string& ownText,
                        std::string& text);
    // A single-line text with the template's modes at pageOrigin + the
    // offsets, in the catalogue style (the shape style for its codes).
    int AddText(const std::string& text, int hMode, int vMode, const cad::Point3d& position,
                const cad::Point3d& alignment, double height);
    // A multi-line text at pageOrigin + location.
    int AddMText(const std::string& contents, int attachment, const cad::Point3d& location, double height,
                 double width);
    // A reference of the template drawing's block at pageOrigin + (dx, dy),
    // the block taken out of the drawing once; 0 when it cannot be.
    int InsertTemplateBlock(const std::string& templateFile, double dx, double dy, const std::string& blockName);

    int tplRowsPerPage = 0;
    int tplPageNum = 0;
    double tplRowHeight = 0;
    cad::Point3d pageOrigin;
    int pageEndRow = 0;
    int pageCount = 0;
    int pageNumber = 0;
    double pageSheetsA1 = 0;
    double pageSheetCount = 0;

    // The text styles.
    int CreateListTextStyle();
    bool InitTextStyle();
    // 1 (textStyleId unchanged when no name matches); 0 when the table
    // cannot be read.
    int SetTextStyleByName(const std::string& name);
    bool GetShapeTextStyle(cad::ObjectId& styleId);

    cad::Database* database() const { return m_db; }
    void SetData(CatalogueData* data) { m_data = data ? data : &m_ownData; }
    CatalogueData& data() const { return *m_data; }

    std::vector<std::string> lines;
    std::vector<unsigned> rowFids;
    std::vector<cad::ObjectId> createdIds;
    std::string firstRowText;
    cad::ObjectId textStyleId;
    double widthFactor = 0.75;
    int currentRow = 0;
    int rowCount = 0;

private:
    bool append(std::unique_ptr<cad::Entity> e, cad::ObjectId* id = nullptr, bool record = true);
    std::string styleName(cad::ObjectId id) const;
    cad::Database* m_db = nullptr;
    CatalogueData m_ownData;
    CatalogueData* m_data = &m_ownData;
};

// Appends the entity to model space; false (nothing stored) without one.
bool AppendToModelSpace(cad::Database& db, cad::ObjectId& outId, std::unique_ptr<cad::Entity> entity);
// Whether the text holds a control code of the module's shape font.
bool HasSpecialCharCode(const std::string& text);
// The drawing's current layer exists and is not locked.
bool IsCurrentLayerUnlocked(const cad::Database& db);
// Appends the names of the text styles, trimmed, in table order. 1 / 0.
int ListTextStyles(const cad::Database& db, std::vector<std::string>& names);

}  // namespace folio
