#pragma once
// Help pages in place of the original help files. A help file
// "<folder>/<NAME>.HLP" is the folder "<folder>/<NAME>.help" of HTML pages:
// one "<topic>.html" per topic (a numeric help context is its decimal
// number) and "index.html" for the contents.
#include <string>

namespace ui {

// The page that shows topic: the topic's own page, else the contents; empty
// when the help file has neither. An empty topic asks for the contents.
std::string HelpPagePath(const std::string& helpFile, const std::string& topic);

// Opens the help viewer at topic (WinHelp). False when there is no page to
// show. Under an active TestDriver the request is recorded, not shown.
bool ShowHelp(const std::string& helpFile, const std::string& topic);

}  // namespace ui
