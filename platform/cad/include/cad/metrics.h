#pragma once
// The host's fixed text metrics: widths come from GBK byte counts, not from a
// font, so extents, mtext wrapping and explode agree on every machine.
#include <string>
#include <string_view>
#include <vector>

namespace cad {

// Width of one line of text: each character is height x widthFactor wide when
// it is two bytes in GBK and half that when it is one (a character outside GBK
// counts by its GB18030 bytes, two per full width).
double textWidth(std::string_view utf8, double height, double widthFactor = 1.0);

// Distance between the baselines of two mtext lines.
double mtextLineStep(double height, double lineSpacingFactor = 1.0);

// The plain text of mtext contents: format codes removed, \P as a line break,
// escaped characters (\\ \{ \}) as themselves, \~ as a space, a stacked
// fraction \Sa^b; as "a/b".
std::vector<std::string> mtextParagraphs(std::string_view contents);

// Lines of the mtext after wrapping each paragraph at boxWidth between
// characters (boxWidth <= 0: no wrapping).
std::vector<std::string> mtextLines(std::string_view contents, double height, double boxWidth,
                                    double widthFactor = 1.0);

}  // namespace cad
