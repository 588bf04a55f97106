#pragma once
// The check-in wizard's sheet: it carries the keyword table from the keyword
// page to the check-in page.
#include <string>
#include <vector>

#include "ui/property_sheet.h"

namespace folio {

// One row of the keyword table. The attribute keeps its real id, so a gap in
// the ids never shifts a value into another attribute's column.
struct KeywordItem {
    int nIndex = -1;  // the row's position among the attributes; -1 without a keyword
    std::string strAttrName;
    std::string strKeyword = "void";
    int attributeId = 0;
};

class CMyPropSheet : public ui::PropertySheet {
public:
    CMyPropSheet(std::string caption = {}, ui::Wnd* parent = nullptr, int startPage = 0);

    std::vector<KeywordItem> m_keywords;
    int m_nKeywordCount = 0;
};

// The sheet a page belongs to, as a keyword sheet; null outside one.
CMyPropSheet* KeywordSheetOf(const ui::PropertyPage& page);

}  // namespace folio
