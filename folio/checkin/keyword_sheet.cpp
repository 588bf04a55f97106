/*
 * Names the wizard's sheet for the ui layer and recovers it from a page by a checked cast.
 */
#include "checkin/keyword_sheet.h"

namespace folio {

CMyPropSheet::CMyPropSheet(std::string caption, ui::Wnd* parent, int startPage)
    : PropertySheet("CMyPropSheet", std::move(caption), parent, startPage) {}

CMyPropSheet* KeywordSheetOf(const ui::PropertyPage& page) { return dynamic_cast<CMyPropSheet*>(page.GetSheet()); }

}  // namespace folio
