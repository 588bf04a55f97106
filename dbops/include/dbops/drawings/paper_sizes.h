#pragma once
// The standard drawing sheets and their size numbers: ten times the sheet
// class (0 A0 .. 4 A4) plus the extension step, as the version rows store
// them ("A1-2" is 12); 58 stands for a sheet of any other size.
namespace dbops {

inline constexpr int kCustomPaperSize = 58;

// The number of the standard sheet of exactly these sides (whole
// millimetres); kCustomPaperSize for any other pair.
int PaperSizeNumber(int longSide, int shortSide);

// The number of the standard sheet nearest to these sides: the class by the
// short side (a tie goes to the smaller sheet), then within the class the
// first length not farther from the long side than the next one of the
// class's list (the last compared with the first); the class's first
// number when none is.
int NearestPaperSizeNumber(int shortSide, int longSide);

}  // namespace dbops
