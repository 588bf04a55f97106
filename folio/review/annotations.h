#pragma once
// Redline annotations in the drawing: the text's font prefix, the plain text
// of its contents, the time stamp that ties an annotation's entities
// together, and switching them on and off by that stamp (one at a time, all
// at once, or a short blink to find one on the screen).
#include <string>
#include <string_view>
#include <vector>

#include "cad/editor.h"

namespace folio {

// The font prefix of every annotation text (22 bytes in GBK).
inline constexpr std::string_view kAnnotationPrefix = "{\\f宋体|b0|i0|c134|p0;";
// The text style annotations use unless the style settings name another.
inline constexpr const char* kAnnotationStyle = "Strakvel";

// "{prefix}" + text + "}", the text's lines joined by "\P".
std::string AnnotationContents(std::string_view text);
// The text of the contents up to the last "}", without the prefix, "\P" as
// CR LF; "" without a "}".
std::string AnnotationPlainText(std::string_view contents);
// The lines of an edit's text (CR LF or LF) joined by "\P".
std::string JoinAnnotationLines(std::string_view text);

// The first 1000 item of the entity's "Zunro" data; "" without one.
std::string AnnotationStamp(const cad::DbObject& e);
// The annotation time stamp of now, "%Y-%m-%d %H:%M:%S" in local time.
std::string AnnotationTimeNow();

// Makes the text style "Strakvel" with the font "宋体" when the drawing lacks it.
void EnsureAnnotationStyle(cad::Database& db);

// One annotation text of the drawing, in the order of an "A" selection.
struct AnnotationRow {
    cad::ObjectId text;
    std::string plainText;
    std::string stamp;
    bool visible = true;
};
std::vector<AnnotationRow> ListAnnotations(cad::Editor& ed);

// Every entity with "Zunro" data whose stamp equals stamp, letter case
// ignored, hidden or shown; the drawing is redrawn. How many were set.
int ShowAnnotation(cad::Editor& ed, std::string_view stamp, bool hide);
// Every entity with "Zunro" data hidden or shown.
int ShowAllAnnotations(cad::Editor& ed, bool hide);
// Three switches 100 ms apart on the editor's clock, starting from the
// opposite of the annotation's state, then the state itself again.
void BlinkAnnotation(cad::Editor& ed, std::string_view stamp, bool hidden);

}  // namespace folio
