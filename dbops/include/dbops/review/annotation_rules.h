#pragma once
// The rules of a redline annotation that every CAD module draws alike: its
// style as the settings keep it, where its text sits by the angle of the
// leader's last stroke, the arrow head's width, the limit of its text, and
// the time stamp that binds its entities.
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "win/datetime.h"

namespace dbops {

// The settings section that holds the annotation style.
inline constexpr const char* kAnnotationStyleSection = "AUDITPARAM";

struct AnnotationStyle {
    std::string textStyle = "Strakvel";
    int textPosFlag = 0;  // 0 above the end stroke, 1 beyond its end
    double textHeight = 1250;
    double textDistanceLine = 625;
    double lineWidth = 50;
    double arrowSize = 1250;
    int pictureType = 0;  // 0 arrow .. 5 cross
};

// The seven keys through `read` (key, default), a missing one its default.
AnnotationStyle ReadAnnotationStyle(const std::function<std::string(const char* key, const char* fallback)>& read);
// The seven keys in their order through `write`: sizes "%.3f", flags "%d".
void WriteAnnotationStyle(const AnnotationStyle& style,
                          const std::function<void(const char* key, const std::string& value)>& write);

// The arrow head's end width per unit of its length (83 / 253).
inline constexpr double kArrowHeadRatio = 0.32806324110671936;
// A text of this many GBK bytes or more is refused.
inline constexpr int kMaxAnnotationBytes = 500;

// Attachment and direction of the text from the angle (radians, 0 to 2 pi)
// of the line from the leader's start to the text point and the position
// flag (0 above the shoulder, 1 beyond its end): to the right 7 / 4 and
// direction 0, to the left 9 / 6 and direction 1, straight up or down 8 / 5
// and direction 0. The bounds are pi/2 and 3 pi/2 to seven decimals, so an
// exact vertical falls just past them (to one side) unless uprightCentred
// takes angles within 1e-7 of a vertical as vertical. A flag of another
// value leaves the attachment alone.
void AnnotationLayoutByAngle(double angle, int flag, int& attachment, int& direction, bool uprightCentred = false);

// True when the text is too long for an annotation.
bool AnnotationTextTooLong(std::string_view text);

// "%Y-%m-%d %H:%M:%S" of the time.
std::string AnnotationStampOf(const win::DateTime& t);
// The stamp of the first second from `now` on that no stamp of `used` holds,
// so that two annotations never share a key.
std::string FreeAnnotationStamp(const win::DateTime& now, const std::set<std::string>& used);

}  // namespace dbops
