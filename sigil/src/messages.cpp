/*
 * Holds the module's user texts by number and shows them in message boxes. LoadResString looks an
 * id up and cuts the text to the length limit; the three display functions differ in whether text,
 * caption or both come from the table, and pass the result to ui::MessageBox.
 */
#include "messages.h"

#include <map>

#include "ui/message_box.h"
#include "win/gbk.h"

namespace sigil {

namespace {

// Entries that later commands add their own texts to.
const std::map<int, std::string_view>& stringTable() {
    // Built on the first call and kept from then on. The views point at string literals, which
    // last as long as the module, so an entry must not refer to a temporary string.
    static const std::map<int, std::string_view> table{
        {1, "Dalvec"},
        {2, "您必须给出图框名称"},
        {3, "图框名称已存在"},
        {4, "比例值错误"},
        {5, "连接数据库失败"},
        {6, "没有图框被定义"},
        {7, "无图框与文件对应或文件已入库。"},
        {9, "您至少要选一个图框块"},
        {10, "您需要10个文件来定义一个图框"},
        {11, "请用鼠标选择图框位置"},
        {12, "请点击文本区域(Text Field) 复制字符"},
        {13, "请点击图框进入编辑状态"},
        {14, "错误"},
        {15, "图框入库"},
        {16, "内部错误"},
        {17, "图框没有被定义"},
        {18, "在使用此命令之前,需要首先登陆系统"},
        {22, "您不属于此项目."},
        {23, "不能再添加重复的属性名称."},
        {25, "数据库中找不出相应的用户名."},
        {27, "不能归档已完成项目"},
        {30, "属性值太长。"},
        {33, "您不是该图档的设计人，无法入库！"},
        {34, "图档中的项目不存在"},
        {36, "图框入库失败"},
        {37, "创建图签模板失败"},
        {38, "创建图签模板成功"},
        {39, "您无创建图签的权限"},
        {40, "您无入库的权限"},
        {41, "源图入库失败"},
        {42, "程序发生意外的内部错误，请与 Dalvec 技术支持联系。"},
        {43, "当前图为只读状态, 无法进行入库操作!"},
        {44, "当前图以只读方式打开, 无法进行入库操作!"},
        {45, "请选取要复制的对象"},
        {46, "数据库中已有该文件旧版本, 是否覆盖?"},
        {47, "请检查图框等是否超出打印区域, 此图无法入库!"},
        {48, "默认位置"},
        {49, "原来位置"},
        {50, "另一边位置"},
    };
    return table;
}

// A loaded string holds at most 511 bytes.
std::string loaded(std::string_view text) { return win::gbkTruncate(std::string(text), 511); }

}  // namespace

// The numbering has gaps: id 8, for instance, gives an empty string and not an error.
std::string LoadResString(int id) {
    auto it = stringTable().find(id);
    return it == stringTable().end() ? std::string() : loaded(it->second);
}

// Returns the answer of the message box, as do the two variants below.
int ShowResMessage(const ui::Wnd* owner, int textId, int captionId, unsigned flags) {
    return ui::MessageBox(owner, LoadResString(textId), LoadResString(captionId), flags);
}

int ShowResTextMessage(const ui::Wnd* owner, int textId, std::string_view caption, unsigned flags) {
    return ui::MessageBox(owner, LoadResString(textId), caption, flags);
}

int ShowTextMessage(const ui::Wnd* owner, std::string_view text, int captionId, unsigned flags) {
    return ui::MessageBox(owner, text, LoadResString(captionId), flags);
}

}  // namespace sigil
