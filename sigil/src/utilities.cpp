/*
 * Small helpers without shared state: file choice and module folder, splitting and cleaning of
 * texts, and a test of an entity's layer. The text routines work on UTF-8 strings, but
 * NextCommaToken measures its limit in code page bytes through charWidth. The routines that clean
 * MText codes build a new string and move it over the caller's.
 */
#include "utilities.h"

#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/operations.h"
#include "dbops/settings/workstation.h"
#include "dbops/text/trims.h"
#include "messages.h"
#include "ui/choosers.h"
#include "win/gbk.h"
#include "win/paths.h"

namespace sigil {

namespace {

// Bytes a character takes in the system's code page: one for ASCII, two else.
size_t charWidth(const std::string& s, size_t i, size_t& utf8Bytes) {
    uint32_t cp = 0;
    utf8Bytes = win::decodeUtf8(s, i, cp);
    // At least one byte is reported, so a caller stepping by this count moves on even where
    // nothing could be decoded.
    if (utf8Bytes == 0) utf8Bytes = 1;
    return cp < 0x80 ? 1 : 2;
}

}  // namespace

bool FileExists(const std::string& path) { return dbops::IsExistedFile(path); }

bool BrowseDwgFile(ui::Wnd* owner, const std::string& title, std::string& path) {
    path.clear();
    ui::FileOpenDialog dlg(owner);
    dlg.title = title;
    dlg.filter = ".dxf file|*.dxf||";
    dlg.defaultExt = ".dxf";
    // True means cancelled, the reverse of the usual sense; path is then already empty.
    if (dlg.DoModal() != ui::IDOK) return true;
    path = dlg.chosen;
    return false;
}

int GetModuleFolder(std::string& folder, unsigned size) {
    const std::string path = win::ModulePathOf(reinterpret_cast<const void*>(&GetModuleFolder));
    const std::string dir = win::FolderOf(path);
    // The extra 1 leaves room for a terminator: a folder of 10 bytes needs size 11. On failure
    // folder is not changed.
    if (dir.empty() || dir.size() + 1 > size) return 0;
    folder = dir;
    return static_cast<int>(dir.size());
}

std::string ModuleHelpFile() {
    std::string folder;
    // The result is not tested: without a folder the bare file name is returned.
    GetModuleFolder(folder, 4096);
    return folder + "ZUNRO.HLP";
}

int FindControlIndex(int controlId, const int (&ids)[5]) {
    for (int i = 0; i < 5; ++i)
        if (ids[i] == controlId) return i;
    return -1;
}

void TrimBlanks(std::string& text) { text = dbops::TrimBlanksAndTabs(text); }

size_t NextCommaToken(const std::string& text, size_t pos, std::string& token, size_t limit) {
    token.clear();
    size_t used = 0;
    while (pos < text.size() && text[pos] != ',') {
        size_t bytes = 0;
        const size_t width = charWidth(text, pos, bytes);
        // Tested before appending, so a two-byte character is never split: with limit 3, two such
        // characters give a token of one.
        if (used + width > limit) break;
        token.append(text, pos, bytes);
        used += width;
        pos += bytes;
    }
    // A comma is skipped only when the token ended at it. "ab,c" from 0 returns 3; with limit 1 it
    // returns 1, and the next call goes on with "b".
    if (pos < text.size() && text[pos] == ',') ++pos;
    return pos;
}

int SplitText(const std::string& text, char separator, std::vector<std::string>& pieces) {
    pieces = dbops::SplitText(text, separator);
    return static_cast<int>(pieces.size());
}

bool IsWordInList(const std::string& word, const std::string& text, std::vector<std::string>& pieces,
                  int& count) {
    // Pieces and count are filled before the search, so the caller can use them whatever the
    // result.
    count = SplitText(text, ' ', pieces);
    for (const auto& p : pieces)
        if (p == word) return true;
    return false;
}

std::optional<std::string> CopyRange(const std::string& text, size_t start, size_t end) {
    // A start equal to the size passes and gives an empty string rather than none; an end past the
    // size is cut by substr.
    if (end <= start || start > text.size()) return std::nullopt;
    return text.substr(start, end - start);
}

void RemoveParagraphBreaks(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'P') {
            // Skips the 'P'; the loop's own step then passes it, and no blank takes its place:
            // "a\Pb" becomes "ab".
            ++i;
            continue;
        }
        out += text[i];
    }
    text = std::move(out);
}

void StripFontCodes(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'f') {
            const size_t semi = text.find(';', i + 2);
            if (semi == std::string::npos) break;
            // Lands on the semicolon, which the loop's step then passes: "\fArial;Text" becomes
            // "Text". Only a lower-case f counts.
            i = semi;
            continue;
        }
        out += text[i];
    }
    text = std::move(out);
}

bool IsEntityLayerOn(const cad::DbObject& entity) {
    auto* ed = cad::Editor::current();
    auto* db = ed ? ed->database() : nullptr;
    auto* layer = db ? db->layer(cad::entityLayer(entity)) : nullptr;
    // No editor, no database and an unknown layer all end here, so the entity counts as visible.
    if (!layer) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return true;
    }
    return !layer->isOff();
}

}  // namespace sigil
