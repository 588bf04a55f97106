/*
 * Describes the redline list to CCategoryListDlg in one constant record of tables, control ids,
 * menu commands and texts; the dialog adds no behaviour of its own.
 */
#include "reference/redline_text_dlg.h"

#include "shell/resource.h"

namespace helmapp {

// One value for all instances, so it outlasts a closed dialog. kRedlineKind hands out its address,
// so it must stay static.
int CRedlineTextDlg::s_nCurContentType = 1;

namespace {

const CategoryListKind kRedlineKind{
    "CRedlineTextDlg", "红线批注管理", &helm::kRedlineTexts, &CRedlineTextDlg::s_nCurContentType,
    CRedlineTextDlg::IDC_CATEGORIES, CRedlineTextDlg::IDC_TEXTS, "批注类型", "批注用语",
    CRedlineTextDlg::IDC_ADD_CATEGORY, CRedlineTextDlg::IDC_MODIFY_CATEGORY, CRedlineTextDlg::IDC_DELETE_CATEGORY,
    CRedlineTextDlg::IDC_ADD_TEXT, CRedlineTextDlg::IDC_MODIFY_TEXT, CRedlineTextDlg::IDC_DELETE_TEXT,
    3, {ID_NOTE_CATEGORY_ADD, ID_NOTE_CATEGORY_MODIFY, ID_NOTE_CATEGORY_DELETE},
    4, {ID_NOTE_ADD, ID_NOTE_MODIFY, ID_NOTE_DELETE},
    "批注类别", 170, "批注名称", 140, "  %d", false, 250, "超过最大长度250",
    "批注类别不能为空，请重新输入!", "批注名称不能为空，请重新输入!", "批注类别已经存在，请重新输入!",
    "该类别中已经存在此批注名称，请重新输入!", "您确实要删除批注类别吗?", "批注类别", "您确实要删除批注名称吗?",
    "批注名称"};

}  // namespace

CRedlineTextDlg::CRedlineTextDlg() : CCategoryListDlg(kRedlineKind) {}

}  // namespace helmapp
