/*
 * Turns annotation settings, angles and times into plain values and keeps no state between calls.
 * The style travels as key and text pairs through callbacks the caller supplies, so the storage
 * behind it is unknown here. The stamp functions share one text format, which lets a new stamp be
 * compared with those already used.
 */
#include "dbops/review/annotation_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "win/gbk.h"

namespace dbops {

namespace {

// The bounds of the angle rule, seven decimals as the rule has always had
// them: a text point straight above or below falls just past them.
constexpr double kQuarter = 1.5707963;
constexpr double kThreeQuarters = 4.7123889;
constexpr double kFull = 6.2831852;
constexpr double kHalfPi = 1.57079632679489661923;

std::string fixed3(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

}  // namespace

// Numbers pass through atoi and atof, so text that does not start with a number becomes 0, not the
// fallback.
AnnotationStyle ReadAnnotationStyle(const std::function<std::string(const char* key, const char* fallback)>& read) {
    AnnotationStyle s;
    s.textStyle = read("TextStyle", "Strakvel");
    s.textPosFlag = std::atoi(read("TextPosFlag", "0").c_str());
    s.textHeight = std::atof(read("TextHeight", "1250").c_str());
    s.textDistanceLine = std::atof(read("TextDistanceLine", "625").c_str());
    s.lineWidth = std::atof(read("LineWidth", "50").c_str());
    s.arrowSize = std::atof(read("ArrowSize", "1250").c_str());
    s.pictureType = std::atoi(read("PictureType", "0").c_str());
    return s;
}

void WriteAnnotationStyle(const AnnotationStyle& s,
                          const std::function<void(const char* key, const std::string& value)>& write) {
    write("TextStyle", s.textStyle);
    write("TextPosFlag", std::to_string(s.textPosFlag));
    write("TextHeight", fixed3(s.textHeight));
    write("TextDistanceLine", fixed3(s.textDistanceLine));
    write("LineWidth", fixed3(s.lineWidth));
    write("ArrowSize", fixed3(s.arrowSize));
    write("PictureType", std::to_string(s.pictureType));
}

// A flag other than 0 or 1 leaves attachment as the caller set it, while direction is always
// written. With uprightCentred false, pi/2 (1.57079633) lies just past kQuarter and gives 9 or 6
// with direction 1; 3*pi/2 (4.71238898) lies just past kThreeQuarters and gives 7 or 4 with
// direction 0.
void AnnotationLayoutByAngle(double a, int flag, int& attachment, int& direction, bool uprightCentred) {
    int above = 8, beyond = 5;
    direction = 0;
    // The tolerance of 1e-7 is wider than the rounding of the seven-decimal bounds, so this test
    // must come before the range tests.
    const bool upright = uprightCentred && (std::fabs(a - kHalfPi) < 1e-7 || std::fabs(a - 3 * kHalfPi) < 1e-7);
    if (upright) {
        // the centred attachments above
    } else if ((a >= 0 && a < kQuarter) || (a > kThreeQuarters && a <= kFull)) {
        above = 7;
        beyond = 4;
    } else if (a > kQuarter && a < kThreeQuarters) {
        above = 9;
        beyond = 6;
        direction = 1;
    }
    if (flag == 0) attachment = above;
    else if (flag == 1) attachment = beyond;
}

bool AnnotationTextTooLong(std::string_view text) {
    // A text of exactly kMaxAnnotationBytes already counts as too long.
    return win::gbkLength(text) >= static_cast<size_t>(kMaxAnnotationBytes);
}

std::string AnnotationStampOf(const win::DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

std::string FreeAnnotationStamp(const win::DateTime& now, const std::set<std::string>& used) {
    // Counting on in time_t carries over minutes and days: with 10:00:59 taken, the next try is
    // 10:01:00.
    std::time_t t = now.ToTimeT();
    std::string stamp = AnnotationStampOf(now);
    // One more second per stamp taken: the walk ends within used.size() steps.
    for (size_t step = 0; used.count(stamp) && step <= used.size(); ++step)
        stamp = AnnotationStampOf(win::DateTime::FromTimeT(++t));
    return stamp;
}

}  // namespace dbops
