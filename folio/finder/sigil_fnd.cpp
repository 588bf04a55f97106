// The title-block finder the catalogue module binds beside itself: it finds
// title blocks in a saved drawing by the fixed texts (keywords) that stand
// beside their values.
//
// A title block is found for every single-line or multi-line text of model
// space that reads as the first keyword. A keyword's own text is the one of
// that reading nearest to the block's first keyword; its value is the nearest
// text to the right of it on the same line (within the text height) that is
// no keyword. Keyword -1 gives the whole text of the block: each keyword
// found there followed by its value, separated by single spaces.
// getAllText hands out every text of the drawing. Texts are handed out
// malloc'ed; the caller frees them.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities/text.h"

namespace {

struct PlacedText {
    std::string text;
    cad::Point3d at;
    double height = 0;
};

struct Block {
    cad::Point3d at;
    std::vector<std::string> values;
    std::string text;
};

std::vector<std::string> g_keywords;
std::string g_path;
std::vector<Block> g_blocks;

std::string trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<PlacedText> modelTexts(const cad::Database& db) {
    std::vector<PlacedText> out;
    for (cad::Handle h : db.modelSpace()->entities) {
        const auto* e = db.object(h);
        if (const auto* mt = dynamic_cast<const cad::MText*>(e))
            out.push_back({trimmed(mt->contents), mt->location, mt->height});
        else if (const auto* t = dynamic_cast<const cad::Text*>(e); t && e->className() == "AcDbText")
            out.push_back({trimmed(t->text), t->position, t->height});
    }
    return out;
}

double distance(const cad::Point3d& a, const cad::Point3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool isKeyword(const std::string& text) {
    for (const auto& k : g_keywords)
        if (k == text) return true;
    return false;
}

// The keyword's text nearest to the block's anchor, and the value beside it;
// found tells whether the keyword stands there at all.
std::string valueOf(const std::vector<PlacedText>& texts, const cad::Point3d& anchor, const std::string& keyword,
                    bool* found = nullptr) {
    const PlacedText* label = nullptr;
    for (const auto& t : texts)
        if (t.text == keyword && (!label || distance(t.at, anchor) < distance(label->at, anchor))) label = &t;
    if (found) *found = label != nullptr;
    if (!label) return {};
    const PlacedText* value = nullptr;
    const double tolerance = label->height > 0 ? label->height : 1.0;
    for (const auto& t : texts) {
        if (&t == label || isKeyword(t.text) || t.at.x <= label->at.x) continue;
        if (std::fabs(t.at.y - label->at.y) > tolerance) continue;
        if (!value || t.at.x < value->at.x) value = &t;
    }
    return value ? value->text : std::string();
}

// The drawing of the file; null when it cannot be read.
std::unique_ptr<cad::Database> readDrawing(const std::string& path) {
    try {
        return cad::readDxfFile(path);
    } catch (...) {
        return nullptr;
    }
}

char* handOut(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void setKeyText(int count, const char** keywords) {
    g_keywords.clear();
    for (int i = 0; keywords && i < count; ++i) g_keywords.push_back(keywords[i] ? trimmed(keywords[i]) : "");
}

extern "C" __attribute__((visibility("default"))) void setFileName(const char* path) { g_path = path ? path : ""; }

extern "C" __attribute__((visibility("default"))) int dosearch() {
    g_blocks.clear();
    if (g_keywords.empty() || g_path.empty()) return 0;
    const auto db = readDrawing(g_path);
    if (!db) return 0;
    const auto texts = modelTexts(*db);
    for (const auto& t : texts) {
        if (t.text != g_keywords[0]) continue;
        Block block{t.at, {}, {}};
        for (const auto& k : g_keywords) {
            bool found = false;
            block.values.push_back(valueOf(texts, t.at, k, &found));
            if (!found) continue;
            block.text += (block.text.empty() ? "" : " ") + k;
            if (!block.values.back().empty()) block.text += " " + block.values.back();
        }
        g_blocks.push_back(std::move(block));
    }
    return static_cast<int>(g_blocks.size());
}

extern "C" __attribute__((visibility("default"))) int getTextItem(int block, int keyword, char** text) {
    if (!text) return 0;
    *text = nullptr;
    if (block < 0 || block >= static_cast<int>(g_blocks.size())) return 0;
    const Block& b = g_blocks[static_cast<size_t>(block)];
    if (keyword == -1) {
        *text = handOut(b.text);
    } else if (keyword >= 0 && keyword < static_cast<int>(b.values.size())) {
        *text = handOut(b.values[static_cast<size_t>(keyword)]);
    } else {
        return 0;
    }
    return *text ? 1 : 0;
}

// Every text of model space in drawing order, blanks between them, for the
// installer's attribute page; 0 when the drawing cannot be read.
extern "C" __attribute__((visibility("default"))) int getAllText(const char* path, char** text) {
    if (!text) return 0;
    *text = nullptr;
    const auto db = path ? readDrawing(path) : nullptr;
    if (!db) return 0;
    std::string all;
    for (const auto& t : modelTexts(*db)) {
        if (t.text.empty()) continue;
        if (!all.empty()) all += ' ';
        all += t.text;
    }
    *text = handOut(all);
    return *text ? 1 : 0;
}
