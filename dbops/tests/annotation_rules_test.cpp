// The annotation rules every CAD module draws by: the text's side by angle,
// the text limit in GBK bytes, and a stamp no annotation of the drawing holds.
#include <gtest/gtest.h>

#include <cmath>

#include "dbops/review/annotation_rules.h"

namespace {

TEST(AnnotationRules, SideOfTheTextByAngle) {
    const double pi = 3.14159265358979323846;
    struct Case {
        double angle;
        int flag;
        bool uprightCentred;
        int attachment, direction;
    } cases[] = {
        {0, 0, false, 7, 0},          {0, 1, false, 4, 0},          {pi, 0, false, 9, 1},
        {pi, 1, false, 6, 1},         {1.5 * pi + 0.1, 0, false, 7, 0},
        // An exact vertical is just past the seven-decimal bounds...
        {pi / 2, 0, false, 9, 1},     {1.5 * pi, 0, false, 7, 0},
        // ...unless a vertical counts as one.
        {pi / 2, 0, true, 8, 0},      {pi / 2, 1, true, 5, 0},      {1.5 * pi, 0, true, 8, 0},
        {1.5707963, 0, false, 8, 0},  {2, 7, false, -1, 1},  // another flag keeps the attachment
    };
    for (const Case& c : cases) {
        int attachment = -1, direction = -1;
        dbops::AnnotationLayoutByAngle(c.angle, c.flag, attachment, direction, c.uprightCentred);
        EXPECT_EQ(attachment, c.attachment) << c.angle << " " << c.flag;
        EXPECT_EQ(direction, c.direction) << c.angle << " " << c.flag;
    }
}

TEST(AnnotationRules, TextLimitAndFreeStamps) {
    EXPECT_FALSE(dbops::AnnotationTextTooLong(std::string(497, 'a') + "中"));
    EXPECT_TRUE(dbops::AnnotationTextTooLong(std::string(498, 'a') + "中"));
    const win::DateTime t{2026, 12, 31, 23, 59, 59, 500};
    struct Case {
        std::set<std::string> used;
        const char* stamp;
    } cases[] = {
        {{}, "2026-12-31 23:59:59"},
        {{"2026-12-31 23:59:58"}, "2026-12-31 23:59:59"},
        {{"2026-12-31 23:59:59"}, "2027-01-01 00:00:00"},
        {{"2026-12-31 23:59:59", "2027-01-01 00:00:00", "2027-01-01 00:00:02"}, "2027-01-01 00:00:01"},
    };
    for (const Case& c : cases) EXPECT_EQ(dbops::FreeAnnotationStamp(t, c.used), c.stamp);
}

}  // namespace
