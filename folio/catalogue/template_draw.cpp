// A catalogue drawn in a template of the database: the template's block
// references on every page, its page texts with the page's values and its
// sample row once for every row of the page, a row height lower each time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/operations.h"
#include "catalogue/maker.h"
#include "catalogue/row_file.h"
#include "catalogue/template_format.h"
#include "query/query_pattern.h"
#include "query/templates.h"
#include "ui/message_box.h"

namespace folio {

namespace {

// Also used for row lines, at kRowFileHeaderLines plus the row. An index outside the file gives an
// empty text; it is static, so the returned reference stays valid.
const std::string& headerLine(const std::vector<std::string>& lines, int n) {
    static const std::string none;
    return n >= 0 && static_cast<size_t>(n) < lines.size() ? lines[n] : none;
}

// The format may hold up to three integer fields; arguments it does not use are ignored. The
// result is cut at 63 bytes.
std::string formatted(const char* format, int a, int b = 0, int c = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

cad::Point3d lowered(const cad::Point3d& p, double by) { return {p.x, p.y - by, p.z}; }

}  // namespace

// The limits themselves are allowed. A row height that is not a number fails the comparisons and
// so does not fit.
bool TemplateLayoutFits(int rowsPerPage, double rowHeight) {
    return rowsPerPage >= kTemplateMinRows && rowsPerPage <= kTemplateMaxRows && rowHeight >= kTemplateMinRowHeight &&
           rowHeight <= kTemplateMaxRowHeight;
}

// Reads the whole drawing and drops it again, only to learn before the first page whether the
// later reads can work. A reader's exception counts as unreadable.
bool TemplateDrawingReads(const std::string& path) {
    try {
        return cad::readDxfFile(path) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

int CDwgListMaker::DrawFromTemplate(int templateId, const cad::Point3d& basePoint) {
    if (!m_db) return 0;
    std::vector<unsigned> itemIds;
    std::vector<DwgListDrawItem> items;
    tplRowsPerPage = 0;
    tplRowHeight = 0;
    tplPageNum = 0;
    // Fills the rows per page, the row height and the items the pages are drawn from. They are
    // unchecked until TemplateLayoutFits has passed them, so nothing may calculate with them
    // before that.
    if (!getOneStampList(itemIds, templateId, tplRowsPerPage, tplRowHeight, tplPageNum, items)) {
        ui::AfxMessageBox("读取模板信息失败!", ui::MB_ICONINFORMATION);
        return 0;
    }
    std::string temp;
    if (GetZTempPath(260, temp) == 0) return 0;
    const std::string templateFile = temp + "zListStamp.dxf";
    // A template that is gone has no drawing either: nothing is drawn, and
    // nothing is said.
    if (!ReadTemplateDrawing(templateId, templateFile)) return 0;
    // The row's numbers are outside input: they are held to the ranges the
    // template dialog takes before they lay out pages, and a drawing that
    // is not one (empty, cut short, not DXF) would leave every page without
    // its frame.
    if (!TemplateLayoutFits(tplRowsPerPage, tplRowHeight) || !TemplateDrawingReads(templateFile)) {
        ui::AfxMessageBox("读取模板信息失败!", ui::MB_ICONINFORMATION);
        return 0;
    }

    // Rounds up: 25 rows at 10 a page give (25 + 9) / 10 = 3 pages. Without rows one page is still
    // drawn, so the frame and the page texts appear.
    pageCount = rowCount > 0 ? (rowCount + tplRowsPerPage - 1) / tplRowsPerPage : 1;
    int firstRow = 0;
    for (pageNumber = 1; pageNumber <= pageCount; ++pageNumber) {
        // Pages are stacked downwards with the last one at the base point: of three pages the
        // first lies 620 above it, the second 310, the third 0. The primitives below add
        // pageOrigin themselves, so it must be set before any item is drawn.
        pageOrigin = {basePoint.x, basePoint.y + 310.0 * (pageCount - pageNumber), basePoint.z};
        // The end is never taken before the start, so the row loops run zero times instead of
        // going back.
        pageEndRow = std::max(firstRow, GetPageEndRow(firstRow, rowCount, tplRowsPerPage));
        // The page's totals are known before any of its items is drawn, so a
        // total standing before the sample row shows them too.
        pageSheetsA1 = pageSheetCount = 0;
        for (int r = firstRow; r < pageEndRow; ++r) {
            const RowSheets s = SheetsOf(ParseRowFields(headerLine(lines, kRowFileHeaderLines + r)));
            if (s.count > 0) pageSheetCount += s.count;
            pageSheetsA1 += s.a1;
        }
        for (const DwgListDrawItem& item : items) {
            // DrawRowItem leaves currentRow at the page's end. Without this reset the second row
            // item of a page would draw nothing.
            currentRow = firstRow;
            if (item.objType == "AcDbBlockReference") {
                InsertTemplateBlock(templateFile, 0, 0, item.objData);
            } else if (item.objType == "AcDbText" || item.objType == "AcDbMText") {
                // Attribute 14 is the page's A1 total, so it is drawn once as a page text even
                // when the item is marked as a row item.
                if (item.perRow && item.objValueId != 14) {
                    DrawRowItem(item);
                    continue;
                }
                if (item.objType == "AcDbText") {
                    TextItemData d;
                    // An item whose stored data cannot be parsed is left out; the rest of the page
                    // is still drawn.
                    if (!ParseTextItemData(item.objData, d)) continue;
                    AddText(GetPageCellText(item.objValueId, d.text), d.hMode, d.vMode, d.position, d.alignment,
                            d.height);
                } else {
                    MTextItemData d;
                    if (!ParseMTextItemData(item.objData, d)) continue;
                    const std::string value = GetPageCellText(item.objValueId, d.contents);
                    // The template's own text (36) brings its formatting with it. Any other value
                    // is plain and is put into the catalogue font, with the brace closing what the
                    // prefix opens.
                    AddMText(item.objValueId == 36 ? value : kTemplateFontPrefix + value + "}", d.attachment,
                             d.location, d.height, d.width);
                }
            }
        }
        firstRow = pageEndRow;
    }
    currentRow = firstRow;
    return 1;
}

// Expects currentRow at the page's first row and leaves it at pageEndRow. The row's distance comes
// from j, not from the row index, so each page starts again at the sample row's height: with a row
// height of 8 the third row lies 16 lower.
void CDwgListMaker::DrawRowItem(const DwgListDrawItem& item) {
    const bool multi = item.objType == "AcDbMText";
    TextItemData t;
    MTextItemData m;
    if (multi ? !ParseMTextItemData(item.objData, m) : !ParseTextItemData(item.objData, t)) return;
    for (int j = 0; currentRow < pageEndRow; ++j, ++currentRow) {
        const double down = j * tplRowHeight;
        std::string text;
        GetRowCellText(item.objValueId, currentRow, item.objType, multi ? m.contents : t.text, text);
        if (multi)
            AddMText(text, m.attachment, lowered(m.location, down), m.height, m.width);
        else
            AddText(text, t.hMode, t.vMode, lowered(t.position, down), lowered(t.alignment, down), t.height);
    }
}

std::string CDwgListMaker::GetPageCellText(int attributeId, const std::string& ownText) {
    const int projectId = std::atoi(headerLine(lines, 6).c_str());
    // fields says how many of year, month and day the format takes. Months and days are not
    // padded: 3 May 2024 becomes "2024.5.3" for attribute 32. An unreadable server date gives an
    // empty text, and the page goes on.
    auto date = [&](const char* format, int fields) {
        win::DateTime d;
        if (!data().serverDate(d)) return std::string();
        return fields == 1   ? formatted(format, d.year)
               : fields == 2 ? formatted(format, d.year, d.month)
                             : formatted(format, d.year, d.month, d.day);
    };
    switch (attributeId) {
    case 1: return headerLine(lines, 1);
    case 2: {
        std::string name;
        // The result is not looked at: unlike in a layout's frame, a failing query does not stop
        // the page.
        data().topProjectName(projectId, name);
        return name;
    }
    case 3: return headerLine(lines, 5);
    case 4: return headerLine(lines, 7);
    case 5: return data().customerName(projectId);
    case 6: return headerLine(lines, 8);
    case 14: return TrimZeros(pageSheetsA1);
    case 22: return headerLine(lines, 10);
    case 23: return headerLine(lines, 13);
    case 24: return headerLine(lines, 12);
    case 25: return headerLine(lines, 16);
    case 26: return headerLine(lines, 14);
    case 27: return headerLine(lines, 15);
    case 29: return date("%d年%d月", 2);
    case 30: return date("%d年%d月%d日", 3);
    case 31: return date("%d.%d", 2);
    case 32: return date("%d.%d.%d", 3);
    case 33: return std::to_string(pageNumber);
    case 34: return std::to_string(pageCount);
    case 36: return ownText;
    case 44:
    case 45: {
        std::string area, cost;
        // One call brings both values; the attribute picks which one is shown.
        data().areaAndCost(projectId, area, cost);
        return attributeId == 44 ? area : cost;
    }
    case 46: return std::to_string(rowCount);
    case 47: {
        win::DateTime d;
        return data().serverDate(d) ? std::to_string(d.year) : std::string();
    }
    case 48: {
        win::DateTime d;
        return data().serverDate(d) ? std::to_string(d.month) : std::string();
    }
    case 49: {
        win::DateTime d;
        return data().serverDate(d) ? std::to_string(d.day) : std::string();
    }
    case 50: return headerLine(lines, 9);
    case 51: {
        char buf[64];
        // The total is kept as a double, so it is printed without decimals.
        std::snprintf(buf, sizeof buf, "%.0f", pageSheetCount);
        return buf;
    }
    default: return {};
    }
}

void CDwgListMaker::GetRowCellText(int attributeId, int row, const std::string& objType, const std::string& ownText,
                                   std::string& text) {
    const RowFields f = ParseRowFields(headerLine(lines, kRowFileHeaderLines + row));
    const RowSheets sheets = SheetsOf(f);
    std::string value;
    bool emptyWithoutMark = false;
    // Negative ids are attributes looked up in the database by the row's fid. rowFids may be
    // shorter than the list, and a row without an entry, or with 0, keeps an empty value.
    if (attributeId < 0) {
        const unsigned fid = row >= 0 && static_cast<size_t>(row) < rowFids.size() ? rowFids[row] : 0;
        if (fid > 0) GetFidAttStr(static_cast<int>(fid), attributeId, value);
    } else if (attributeId >= 16 && attributeId <= 20) {
        // 16 to 20 stand for A0 to A4, so 18 reads the A2 cell and shows its number.
        const std::string& cell = f.sheets[attributeId - 16];
        emptyWithoutMark = true;
        if (IsFilledSizeCell(cell)) value = std::to_string(SizeCellNumber(cell));
    } else if (attributeId >= 38 && attributeId <= 42) {
        emptyWithoutMark = true;
        // 38 to 42 run over the same five cells but show only a tick where one is filled, so 40
        // ticks A2.
        if (IsFilledSizeCell(f.sheets[attributeId - 38])) value = "√";
    } else {
        switch (attributeId) {
        case 7: value = f.seqNo; break;
        case 8: value = f.drawingType; break;
        case 10: value = f.drawingName; break;
        case 11: value = f.drawingNumber; break;
        // A negative size means the row has no filled size cell; 13 and 37 then stay empty.
        case 13: value = sheets.size >= 0 ? "A" + std::to_string(sheets.size) : std::string(); break;
        case 15: value = TrimZeros(sheets.a1); break;
        case 21: value = f.remark; break;
        case 35: value = f.drawingType + " " + f.drawingNumber; break;
        case 36: value = ownText; break;
        case 37: value = sheets.size >= 0 ? std::to_string(sheets.count) : std::string(); break;
        case 43: value = std::to_string(rowCount); break;
        default: break;
        }
    }
    // A single-line text takes the bare value, since it would show the font code as characters. In
    // a multi-line text an empty size cell stays wholly empty instead of becoming a font group
    // around nothing; other empty values do get the group.
    if (objType != "AcDbMText") text = value;
    else if (attributeId == 36) text = ownText;
    else if (emptyWithoutMark && value.empty()) text.clear();
    else text = kTemplateFontPrefix + value + "}";
}

int CDwgListMaker::AddText(const std::string& text, int hMode, int vMode, const cad::Point3d& position,
                           const cad::Point3d& alignment, double height) {
    if (!m_db) return 0;
    auto t = std::make_unique<cad::Text>();
    t->text = text;
    // The template's coordinates are offsets from the page origin. Their z is dropped, so
    // everything lies at the height of the base point.
    t->position = {pageOrigin.x + position.x, pageOrigin.y + position.y, pageOrigin.z};
    t->alignmentPoint = {pageOrigin.x + alignment.x, pageOrigin.y + alignment.y, pageOrigin.z};
    t->hAlign = hMode;
    t->vAlign = vMode;
    t->height = height;
    t->widthFactor = widthFactor;
    // Starts as the catalogue style, which GetShapeTextStyle leaves in place when it cannot supply
    // the shape style.
    cad::ObjectId style = textStyleId;
    if (HasSpecialCharCode(text)) GetShapeTextStyle(style);
    t->style = styleName(style);
    return append(std::move(t)) ? 1 : 0;
}

int CDwgListMaker::AddMText(const std::string& contents, int attachment, const cad::Point3d& location, double height,
                            double width) {
    if (!m_db) return 0;
    auto mt = std::make_unique<cad::MText>();
    mt->contents = contents;
    cad::ObjectId style = textStyleId;
    if (HasSpecialCharCode(contents)) {
        GetShapeTextStyle(style);
        // The shape font draws the codes itself: the catalogue font around
        // the value goes.
        if (contents.find("\\f宋体") != std::string::npos) {
            // Cuts everything up to the first ';' and one closing brace: "{\f宋体;%%130}" becomes
            // "%%130".
            std::string inner = contents.substr(contents.find(';') + 1);
            if (!inner.empty() && inner.back() == '}') inner.pop_back();
            mt->contents = inner;
        }
    }
    // A stored attachment outside 1 to 9 falls back to 1, top left.
    mt->attachment = attachment >= 1 && attachment <= 9 ? attachment : 1;
    mt->location = {pageOrigin.x + location.x, pageOrigin.y + location.y, pageOrigin.z};
    mt->height = height;
    mt->width = width;
    mt->style = styleName(style);
    return append(std::move(mt)) ? 1 : 0;
}

int CDwgListMaker::InsertTemplateBlock(const std::string& templateFile, double dx, double dy,
                                       const std::string& blockName) {
    if (!m_db || blockName.empty()) return 0;
    // The block is fetched on its first use; later pages find it here. A block of this name that
    // the drawing already holds is used as it is, and the template file is not read.
    if (!m_db->block(blockName)) {
        try {
            // found and the ids below belong to this side database, so it has to live until wblock
            // has copied the entities.
            auto side = cad::readDxfFile(templateFile);
            const cad::BlockTableRecord* found = nullptr;
            // The block is taken only if a live reference in model or paper space uses it; a
            // definition that is merely present does not count. Model space is searched first.
            for (const cad::BlockTableRecord* space : {side->modelSpace(), side->paperSpace()}) {
                if (!space || found) continue;
                for (cad::Handle h : space->entities) {
                    const auto* ref = side->get<cad::BlockReference>(h);
                    if (ref && !ref->erased && ref->name == blockName) {
                        found = side->block(blockName);
                        break;
                    }
                }
            }
            // Layout blocks are the drawing's spaces themselves and cannot serve as an ordinary
            // block.
            if (!found || found->isLayout()) return 0;
            std::vector<cad::ObjectId> ids;
            for (cad::Handle h : found->entities)
                if (const auto* e = side->get<cad::Entity>(h); e && !e->erased) ids.push_back(e->id());
            std::string temp;
            if (GetZTempPath(260, temp) == 0) return 0;
            const std::string blockFile = temp + "zListStampBlk.dxf";
            // The block's entities go into a drawing of their own, which is written out and
            // inserted under the same name. Passing the block's base point keeps its insertion
            // point where the template had it.
            auto out = cad::wblock(*side, ids, found->basePoint);
            cad::writeDxfFile(*out, blockFile);
            if (!cad::insertFileAsBlock(*m_db, blockFile, blockName)) return 0;
        } catch (const std::exception&) {
            return 0;
        }
    }
    // Looked up afresh because the steps above are skipped when the name already existed, and that
    // one may be a layout block.
    const cad::BlockTableRecord* block = m_db->block(blockName);
    if (!block || block->isLayout()) return 0;
    auto ref = std::make_unique<cad::BlockReference>();
    ref->name = blockName;
    ref->position = {pageOrigin.x + dx, pageOrigin.y + dy, pageOrigin.z};
    ref->scale = {1, 1, 1};
    return append(std::move(ref)) ? 1 : 0;
}

}  // namespace folio
