/*
 * Builds the menus, the toolbar list and the help-context mapping of the administration program as
 * plain values. InstallationTemplateId turns an installation setting into a template id, and
 * MainMenu takes such an id to decide between the full and the reduced entries. The functions
 * share no state and keep nothing between calls, so a menu that is already shown does not follow a
 * later change of the setting. Commands are tied to their handlers by id alone; captions are free
 * text.
 */
#include "shell/resource.h"

#include "admin/lookups.h"

namespace helmapp {

using ui::Command;
using ui::Popup;
using ui::Separator;

// The popups are told apart by position, so their order is part of the contract. The empty first
// popup holds index 0; without it the layer names would slide from 1 to 0 and every list would
// open its neighbour's menu.
ui::MenuResource ListContextMenu() {
    using ui::Command;
    // These ids count up from 32854 and end at 32866, directly below ID_REDLINE_TEXT (32867). One
    // more name in their enum would collide with that command.
    return {
        ui::Popup("工程权限", {}),
        ui::Popup("图层名称", {Command(ID_LAYER_ADD, "添加图层"), Command(ID_LAYER_MODIFY, "修改图层"),
                               Command(ID_LAYER_DELETE, "删除图层"), Command(ID_LAYER_COLOR, "图层颜色")}),
        ui::Popup("图层类别", {Command(ID_LAYER_CATEGORY_ADD, "添加类别"), Command(ID_LAYER_CATEGORY_MODIFY, "修改类别"),
                               Command(ID_LAYER_CATEGORY_DELETE, "删除类别")}),
        ui::Popup("批注类型", {Command(ID_NOTE_CATEGORY_ADD, "添加类别"), Command(ID_NOTE_CATEGORY_MODIFY, "修改类别"),
                               Command(ID_NOTE_CATEGORY_DELETE, "删除类别")}),
        ui::Popup("批注名称", {Command(ID_NOTE_ADD, "添加批注"), Command(ID_NOTE_MODIFY, "修改批注"),
                               Command(ID_NOTE_DELETE, "删除批注")}),
    };
}

int InstallationTemplateId() {
    // The comparison is with exactly 1, so 0, 2 or a negative value all lead to the reduced frame.
    return helm::ReadSetupdeskIntValue("AuditCenter") == 1 ? IDR_MAINFRAME : IDR_AUDITFRAME;
}

ui::MenuResource MainMenu(int templateId) {
    // An id that is neither template, such as 0, gets the reduced menu as well.
    const bool full = templateId == IDR_MAINFRAME;

    std::vector<ui::MenuItem> system = {
        Command(ID_DEPARTMENT, "部门管理(&D)"),
        Command(ID_USER_MANAGE, "用户管理(&U)"),
        Command(ID_ROLE_MANAGE, "角色管理(&R)"),
        Command(ID_ROLE_GROUP, "角色组管理(&G)"),
        Separator(),
        Command(ID_SPECIALTY, "专业管理(&E)"),
        Command(ID_PROJECT_ROLE, "项目角色管理(&W)"),
        Command(ID_PROJECT_TYPE, "工程类型管理(&T)"),
        Command(ID_BASE_TYPE, "基础类型管理(&B)"),
        Command(ID_STRUCT_TYPE, "结构质式管理(&S)"),
    };
    // The reduced menu lists the attribute values before the templates.
    if (full) {
        system.push_back(Command(ID_STAMP_TEMPLATE, "图签模板管理"));
        system.push_back(Command(ID_STAMP_ATTR_VALUE, "图签属性值设置(&V)"));
    } else {
        system.push_back(Command(ID_STAMP_ATTR_VALUE, "图签属性值设置(&V)"));
        system.push_back(Command(ID_STAMP_TEMPLATE, "图签模板管理"));
    }
    system.push_back(Separator());
    system.push_back(Command(ID_FILE_STATE, "文件状态管理"));
    system.push_back(Command(ID_DRAWING_TYPE, "图纸类型管理"));
    if (full) {
        system.push_back(Command(ID_STD_LAYER, "规范图层管理"));
        system.push_back(Command(ID_REDLINE_TEXT, "红线批注管理"));
    }
    // Entries common to both menus stand before this separator, so leaving out the two above does
    // not put two separators side by side.
    system.push_back(Separator());
    // Both captions send the same id, so a handler cannot tell from the command which menu it came
    // from.
    system.push_back(Command(ID_DRAWING_EXPORT, full ? "图档导出(&M)" : "图档备份与移出(&M)"));
    system.push_back(Separator());
    system.push_back(Command(ID_BORROW_LOG, "借阅日志(&J)"));
    system.push_back(Command(ID_SYSTEM_LOG, "系统日志(&L)"));
    system.push_back(Separator());
    system.push_back(Command(ID_SYSTEM_OPTION, "系统配置(&O)"));
    system.push_back(Separator());
    system.push_back(Command(ID_APP_EXIT, "退出(&X)"));

    std::vector<ui::MenuItem> project = {
        Command(ID_PROJECT_ADD, "添加项目(&I)"),
        Command(ID_PROJECT_MODIFY, "修改项目(&M)"),
        Command(ID_PROJECT_DELETE, "删除项目(&D)"),
        Command(ID_DESIGN_FEE, "设计费用管理"),
        Command(ID_PROJECT_RIGHTS, "项目权限分配"),
        Command(ID_PROJECT_PLAN, "项目计划管理(&P)"),
        Command(ID_PROJECT_STATUS, "改变项目状态(&C)"),
        Separator(),
        Command(ID_PROJECT_QUERY, "查询项目"),
    };
    // Added before the separator so that it joins the query entry's group; moved below, it would
    // land beside the project log.
    if (full) project.push_back(Command(ID_PRINT_PROJECT, "打印项目信息"));
    project.push_back(Separator());
    project.push_back(Command(ID_PROJECT_LOG, "项目日志(&J)"));

    std::vector<ui::MenuItem> stats = {
        Command(ID_SYSTEM_STAT, "系统统计(&Y)"),
        Command(ID_PROJECT_STAT, "项目统计(&R)"),
        Command(ID_OUTPUT_STAT, "出图统计(&D)"),
    };
    if (full) stats.push_back(Command(ID_PLOT_STAT, "图纸打印统计"));

    return {
        Popup("系统管理(&F)", system),
        Popup("项目管理(&P)", project),
        Popup("统计报表(&S)", stats),
        Popup("数据库管理(&D)", {Command(ID_PROJECT_IMPORT, "项目导入(&I)"),
                                 Command(ID_MOVE_OUT, "已完成项目的移出和备份(&B)"), Separator(),
                                 Command(ID_SERVER_LIST, "分布IP更新(&B)"), Separator(),
                                 Command(ID_DATA_BACKUP, "数据备份与还原(&R)")}),
        Popup("帮助(&H)", {Command(ID_HELP_FINDER, "帮助主题(&H)"), Separator(),
                           Command(ID_APP_ABOUT, "关于 Helmdesk(&A)...")}),
    };
}

// Takes no template id, so both frames get the same buttons. The two separators make groups of
// six, one and three; the refresh and context-help commands appear here but not in MainMenu.
std::vector<int> ToolbarButtons() {
    return {ID_PROJECT_ADD,  ID_PROJECT_STATUS, ID_PROJECT_DELETE, ID_PROJECT_QUERY,
            ID_PROJECT_REFRESH, ID_PRINT_PROJECT, ui::ID_SEPARATOR, ID_USER_MANAGE,
            ui::ID_SEPARATOR, ID_PROJECT_ROLE, ID_APP_ABOUT,  ID_CONTEXT_HELP};
}

unsigned HelpContextFor(unsigned data) {
    // Has to come before the switch: a value that already is a help context, such as 73729, would
    // be cut to 8193 by the mask and fall to the default. The bound of 7 matches the highest
    // context returned below, 73735, and must grow with a new one.
    if (data >= HID_BASE && data <= HID_BASE + 7) return data;
    // The mask drops whatever is added above the low 16 bits: 98311 (65536 + 32775) becomes 32775
    // and gives 73730. An id without a case, such as 139, gets the base context.
    switch (data & 0xFFFFu) {
    case 32772: case 32773: case 32774: return 73729;
    case 32775: return 73730;
    case 32794: return 73731;
    case 32776: return 73732;
    case 32780: case 32792: case 148: case 149: return 73733;
    case 32786: case 106: case 143: case 145: return 73734;
    case 32788: case 32789: case 32790: case 32791: case 107: case 154: case 156: case 157:
        return 73735;
    default: return HID_BASE;
    }
}

}  // namespace helmapp
