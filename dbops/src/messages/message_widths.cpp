// The widths of a message row's texts, apart from the writers: the sending
// dialogs of a module that reaches the database only through Vaultdb.so use
// them too, so this file needs nothing of the data layer.
#include "dbops/messages/messages.h"
#include "dbops/sql/column_widths.h"

namespace dbops {

int MessageTextWidth() { return DeclaredWidth("ztmsg", "msg"); }

std::string MessageTooWideText(const std::string& subject, const std::string& text) {
    std::string why = TooWideText("主题", "ztmsg", "subject", subject);
    return why.empty() ? TooWideText("内容", "ztmsg", "msg", text) : why;
}

}  // namespace dbops
