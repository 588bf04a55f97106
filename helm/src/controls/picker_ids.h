#pragma once
// The dialog templates and control ids of the project, role and user
// pickers; the two user pickers share the ids of their lists and filters.

namespace helmapp::seldlg {

enum : int {
    IDD_SELECT_ROLE = 193,
    IDD_SELECT_USER = 195,
    IDD_SELECT_PROJECT = 198,
    IDD_SELECT_USER2 = 234,

    IDC_PROJECT_LIST = 1267,
    IDC_ROLE_LIST = 1239,

    IDC_RANGE_PROJECT = 1409,  // "当前项目人员"
    IDC_RANGE_ALL = 1410,      // "全体用户"
    IDC_CANDIDATES = 1246,     // "列表中选择用户:"
    IDC_CHOSEN = 1250,         // "已选择用户:"
    IDC_ADD = 1251,            // ">"
    IDC_ADD_ALL = 1252,        // ">>"
    IDC_REMOVE = 1253,         // "<"
    IDC_REMOVE_ALL = 1254,     // "<<"
    IDC_DEPARTMENT = 1194,
    IDC_SPECIALTY = 1106,
    IDC_LIST_ALL = 1255,       // "全体用户" of the second user picker
    IDC_OK2 = 1419,            // "确  定"
    IDC_CANCEL2 = 1420,        // "取  消"
};

}  // namespace helmapp::seldlg
