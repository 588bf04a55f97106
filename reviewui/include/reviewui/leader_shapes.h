#pragma once
// The six leader shapes of a redline annotation in the order of the style's
// picture type, whatever face of the host draws them.

namespace reviewui {

class LeaderShapes {
public:
    // Each draws its leader and takes the text point: false when the reviewer
    // cancelled, with nothing of it left in the drawing.
    virtual bool DrawArrowLeader() = 0;
    virtual bool DrawRectLeader() = 0;
    virtual bool DrawRectLeader2() = 0;
    virtual bool DrawRoundLeader() = 0;
    virtual bool DrawRoundCrossLeader() = 0;
    virtual bool DrawCrossLeader() = 0;

protected:
    ~LeaderShapes() = default;
};

// The shape of the picture type (0 arrow, 1 rectangle, 2 crossed rectangle,
// 3 round, 4 crossed round, 5 cross); false for another type, nothing drawn.
bool DrawLeaderOfPicture(LeaderShapes& shapes, int pictureType);

}  // namespace reviewui
