#pragma once
// Making a title-block template from ten drawings: the texts the five
// title-block drawings share, the drawing scale that fits the papers, the
// attribute values composed from grabbed texts, and the one transaction that
// stores the template, its attributes, parameters and twenty files.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cad/object.h"
#include "extents_box.h"
#include "template_files.h"
#include "template_list.h"

namespace cad {
class Database;
}
namespace ui {
class Wnd;
}

namespace sigil {

// One text of a title-block drawing.
struct GrabText {
    std::string text;  // font switches removed
    int sizeIndex = 0;
    cad::Handle entity = 0;
    int firstInSize = 0;  // 1 for the first of its group in its drawing
    int group = -1;       // -1 when the text is missing from a drawing
};

// One grabbable text and the label an attribute's grab list names it by.
struct GrabPair {
    std::string text;
    std::string label;
};

// The ten drawings of a template and what was learnt of them.
struct TemplateDrawings {
    std::array<std::string, 5> stampPaths, sealPaths;
    std::array<std::unique_ptr<cad::Database>, 5> stamps, seals;
    std::array<ExtentsBox, 5> stampBoxes, sealBoxes;
    std::vector<GrabText> texts;
    std::vector<GrabPair> pairs;
};

// Parameters of the five papers, column by column as the dialog shows them.
enum TemplateParamColumn { kParamLeft, kParamRight, kParamTop, kParamBottom, kParamInside, kParamOutside,
                           kParamPosition, kParamColumns };
struct TemplateParams {
    std::array<std::array<std::string, 5>, kParamColumns> texts;
};
// The longest parameter text a field takes, in bytes.
inline constexpr size_t kParamTextLimit = 12;

// "\f...;" switches out of a text, to the end when a switch is not closed.
std::string StripFontSwitches(const std::string& text);

// Walks the model space of the title-block drawing of size k: its box from
// every entity (the bottom at the insertion point of the last block reference
// seen), and one GrabText per text and multi-line text. false when the model
// space cannot be walked.
bool CollectGrabTexts(cad::Database& db, int k, std::vector<GrabText>& texts, ExtentsBox& box);
// Sorts by text ignoring case and numbers the groups of texts found in all
// five drawings from 0; the others get -1. The number of groups.
int GroupGrabTexts(std::vector<GrabText>& texts);
// One pair per group in group order, from the group's first text, labelled
// by its group number.
std::vector<GrabPair> MakeGrabPairs(const std::vector<GrabText>& texts, int groups);

// The title-block and countersign drawings of all five papers fit papers
// scaled by q.
bool TemplateFitsPapers(long q, const std::array<ExtentsBox, 5>& stamps, const std::array<ExtentsBox, 5>& seals);
// The scale whose A0 frame comes nearest to five times the A0 title-block
// height; 1 : 1 when none fits.
TemplateScale ChooseTemplateScale(const std::array<ExtentsBox, 5>& stamps, const std::array<ExtentsBox, 5>& seals);

// The file chosen for one row proposes files for the empty rows: the first
// "A<row>" or "a<row>" of its path with the digit replaced; a proposal is
// taken only when the file exists.
void ProposeSiblingPaths(const std::string& chosen, int row, std::array<std::string, 5>& rows);

// The shown value of a grab list: each label's text, in brackets joined by
// commas when there are several; cut at 511 bytes.
std::string ComposeAttrValue(const std::string& grabList, const std::vector<GrabPair>& pairs);

// The first parameter text longer than the limit as column * 5 + paper, or
// -1 when all fit.
int FindLongParamText(const TemplateParams& params);
// stPosition of a position text: 0 default, 1 original, 2 the other side.
int TemplatePositionCode(const std::string& text);

// Copies of the grabbed texts (one per group and drawing, in group order)
// and then of the other texts go to the front of each title-block drawing's
// model space, so that a frame block built from the drawing holds group g's
// copy as its text g. false when a copy cannot be added.
bool AppendGrabTextCopies(TemplateDrawings& drawings);

// Stores the template in one transaction: the STemplates row, new attributes
// with their DrAttributes columns, the STAttribute rows with their whole grab
// lists, five stConfig rows and the STFiles row with the twenty files written
// from the drawings. The new id, or -1 with nothing stored;
// kTemplateNameTaken, nothing stored, when another template took the name
// since the user chose it.
inline constexpr int kTemplateNameTaken = -2;
int InsertStampTemplate(StampTemplateEntry& entry, TemplateDrawings& drawings, const TemplateParams& params,
                        const TemplateScale& scale);

// The whole command with its dialogs; nonzero when no template was made.
int CreateStampTemplate(ui::Wnd* owner);

}  // namespace sigil
