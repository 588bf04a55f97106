#pragma once
// The drawing and catalog the check-in benchmarks of the stamp module share:
// an embedded catalog with one project, one designer and one title-block
// template, and a drawing of frames side by side, each with 200 lines inside.
#include <functional>
#include <vector>

#include "cad/database.h"
#include "host.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace benchsigil {

struct CheckinDrawing {
    // beforeIsolate runs on the new catalog before it is taken for the module.
    CheckinDrawing(int frames, const std::function<void(zt::SystemCatalog&)>& beforeIsolate = {});

    // A line beside the frames carrying about chunks * 250 bytes of extended
    // data: the source drawing carries it, the frames do not.
    void addBulk(int chunks);
    // Saves the drawing and opens it again, as a user's drawing is when a
    // check-in starts.
    void saveAndReopen();
    // The first count frames chosen as new drawings.
    void choose(int count);
    // Checks the chosen frames in from inside a command, as FSTAMP does: the
    // command is one undo step, and the view commands the check-in runs are
    // steps of it, not steps of their own.
    int checkIn();

    zt::SystemCatalog catalog{zt::EngineKind::Sqlite};
    zt::TempDir dir{"bench-checkin"};
    cad::Host host{cad::HostOptions{}};
    std::vector<cad::Handle> refs;
};

}  // namespace benchsigil
