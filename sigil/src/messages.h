#pragma once
// Message boxes with texts of the module's string table.
#include <string>
#include <string_view>

#include "ui/types.h"

namespace ui {
class Wnd;
}

namespace sigil {

// Captions of the string table.
constexpr int kCaptionMaker = 1;  // "Dalvec"
constexpr int kCaptionError = 14;  // "错误"
constexpr int kCaptionInternal = 16;  // "内部错误"
constexpr int kMsgInternalError = 42;
constexpr int kMsgNoTemplates = 6;
constexpr int kMsgFrameUndefined = 17;

// The text of the string table entry; "" for an id without text.
std::string LoadResString(int id);

int ShowResMessage(const ui::Wnd* owner, int textId, int captionId, unsigned flags = ui::MB_OK);
int ShowResTextMessage(const ui::Wnd* owner, int textId, std::string_view caption, unsigned flags = ui::MB_OK);
int ShowTextMessage(const ui::Wnd* owner, std::string_view text, int captionId, unsigned flags = ui::MB_OK);

}  // namespace sigil
