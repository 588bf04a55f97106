#pragma once
// Command, dialog and help-context ids of the administration program, and its
// menus and toolbar.
#include <vector>

#include "ui/frame.h"

namespace helmapp {

enum : int {
    IDR_MAINFRAME = 127,
    IDR_AUDITFRAME = 216,
    IDD_ABOUTBOX = 100,
    IDD_LOGIN = 139,
    IDC_LOGIN_NAME = 1036,
    IDC_LOGIN_PASSWORD = 1037,
    IDR_TOOLBAR = 132,
};

enum : int {
    ID_DATA_BACKUP = 32780,
    ID_DRAWING_EXPORT = 32792,
    ID_PROJECT_STAT = 32791,
    ID_SYSTEM_STAT = 32790,
    ID_SYSTEM_LOG = 32788,
    ID_BORROW_LOG = 32825,
    ID_PROJECT_LOG = 32789,
    ID_SYSTEM_OPTION = 32786,
    ID_USER_MANAGE = 32775,
    ID_PROJECT_ROLE = 32776,
    ID_DEPARTMENT = 32802,
    ID_SPECIALTY = 32794,
    ID_PROJECT_TYPE = 32807,
    ID_BASE_TYPE = 32809,
    ID_STRUCT_TYPE = 32810,
    ID_STAMP_TEMPLATE = 32811,
    ID_ROLE_GROUP = 32812,
    ID_ROLE_MANAGE = 32813,
    ID_STAMP_ATTR_VALUE = 32824,
    ID_FILE_STATE = 32850,
    ID_STD_LAYER = 32853,
    ID_REDLINE_TEXT = 32867,
    ID_DRAWING_TYPE = 32868,
    ID_PROJECT_ADD = 32772,
    ID_PROJECT_STATUS = 32773,
    ID_PROJECT_DELETE = 32774,
    ID_PROJECT_MODIFY = 32803,
    ID_PROJECT_RIGHTS = 32819,
    ID_DESIGN_FEE = 32815,
    ID_PROJECT_PLAN = 32816,
    ID_PROJECT_QUERY = 32805,
    ID_PROJECT_REFRESH = 32837,
    ID_PRINT_PROJECT = 32835,
    ID_OUTPUT_STAT = 32804,
    ID_PLOT_STAT = 32842,
    ID_SERVER_LIST = 32814,
    ID_MOVE_OUT = 32826,
    ID_PROJECT_IMPORT = 32827,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_INDEX = 57666,
    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_DEFAULT_HELP = 57671,
};

// Help contexts the frame passes to the help file.
enum : unsigned {
    HID_BASE = 73728,
    HID_PROJECT = 73729,
};

// The full menu (template 127) or the reduced one (216).
ui::MenuResource MainMenu(int templateId);
// The frame resource the installation's AuditCenter setting chooses: 127, the
// full menu and its icon, for 1; 216, the reduced one, otherwise.
int InstallationTemplateId();
// The context menus of the lists edited in place (resource 214), one popup
// each: 1 layer names, 2 layer categories, 3 annotation categories, 4
// annotation texts. Popup 0 belongs to the project rights.
ui::MenuResource ListContextMenu();
enum : int {
    ID_LAYER_ADD = 32854, ID_LAYER_MODIFY, ID_LAYER_DELETE, ID_LAYER_COLOR,
    ID_LAYER_CATEGORY_ADD, ID_LAYER_CATEGORY_MODIFY, ID_LAYER_CATEGORY_DELETE,
    ID_NOTE_CATEGORY_ADD, ID_NOTE_CATEGORY_MODIFY, ID_NOTE_CATEGORY_DELETE,
    ID_NOTE_ADD, ID_NOTE_MODIFY, ID_NOTE_DELETE,
};
// The toolbar's buttons, ID_SEPARATOR between groups.
std::vector<int> ToolbarButtons();
// The help context of a command or dialog id, as the frame maps it.
unsigned HelpContextFor(unsigned data);

}  // namespace helmapp
