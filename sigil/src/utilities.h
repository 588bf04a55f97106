#pragma once
// Small shared routines of the module: files and folders, texts (counted in
// the bytes of the system's code page) and the layer test of an entity.
#include <optional>
#include <string>
#include <vector>

namespace cad {
class DbObject;
class Entity;
}
namespace ui {
class Wnd;
}

namespace sigil {

// A file or folder of that name exists ('*' and '?' in the last part match).
bool FileExists(const std::string& path);
// The open dialog for an existing drawing file: true when the user
// cancelled; path is emptied first and then holds the chosen file.
bool BrowseDwgFile(ui::Wnd* owner, const std::string& title, std::string& path);
// The module's own folder with its trailing '/': its length, 0 on failure or
// when it does not fit size.
int GetModuleFolder(std::string& folder, unsigned size);
// The module's help file "ZUNRO.HLP" in its own folder; its dialogs open
// their topics there on F1.
std::string ModuleHelpFile();
// 0..4, or -1 when the id is not one of the five.
int FindControlIndex(int controlId, const int (&ids)[5]);

// Blanks and tabs off both ends.
void TrimBlanks(std::string& text);
// Copies from pos up to the next comma or the end, at most limit bytes, into
// token, and returns the position after it (one comma skipped).
size_t NextCommaToken(const std::string& text, size_t pos, std::string& token, size_t limit);
// Pieces between separators, each trimmed of blanks and tabs: their number.
int SplitText(const std::string& text, char separator, std::vector<std::string>& pieces);
// The word equals one of the blank-separated pieces of the text.
bool IsWordInList(const std::string& word, const std::string& text, std::vector<std::string>& pieces,
                  int& count);
// The bytes from start up to end (not included); none when end is not after start.
std::optional<std::string> CopyRange(const std::string& text, size_t start, size_t end);
// Removes every MText paragraph code "\P", joining the lines.
void RemoveParagraphBreaks(std::string& text);
// Removes every MText font switch "\f...;" (to the end when the ';' is missing).
void StripFontCodes(std::string& text);

// false when the entity's layer is off; true otherwise, and (after the
// internal-error message) when the layer cannot be found.
bool IsEntityLayerOn(const cad::DbObject& entity);

}  // namespace sigil
