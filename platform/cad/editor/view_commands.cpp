// The view commands: ZOOM (a window, Extents, Previous, Center, a scale) and PAN.
#include <cstdlib>

#include "cad/editor.h"
#include "editor_detail.h"
#include "text_util.h"

namespace cad::detail {

void registerViewCommands(Editor& ed) {
    addDraftCommand(ed, "ZOOM", [&ed]() {
        // RSG_OTHER lets free text through, so that a typed scale such as "2x" reaches the last
        // branch by way of lastInput().
        ed.initGet(RSG_OTHER, "All Center Extents Previous Scale Window");
        Point3d p;
        int r = ed.getPoint("Specify corner of window, enter a scale factor (nX or nXP), or\n"
                            "[All/Center/Extents/Previous/Scale/Window] <real time>:",
                            nullptr, p);
        if (r == RTCAN || r == RTERROR) return r;
        if (r == RTNONE) return RTNORM;
        const Ucs& ucs = ed.ucs();
        // Shared by a corner picked at the first prompt and by the Window option. Enter at the
        // opposite corner is an error, since a window needs both.
        auto window = [&](const Point3d& a) {
            Point3d b;
            int c = ed.getCorner("Specify opposite corner:", a, b);
            if (c != RTNORM) return c == RTNONE ? RTERROR : c;
            ed.zoomWindow(ucs.toWorld(a), ucs.toWorld(b));
            return RTNORM;
        };
        if (r == RTNORM) return window(p);
        std::string kw = ed.lastInput();
        if (iequal(kw, "All") || iequal(kw, "Extents")) {
            ed.zoomExtents();
        } else if (iequal(kw, "Window")) {
            Point3d a;
            if ((r = ed.getPoint("Specify first corner:", nullptr, a)) != RTNORM) return r == RTNONE ? RTERROR : r;
            return window(a);
        } else if (iequal(kw, "Previous")) {
            if (!ed.previousView()) ed.print("No previous view saved.\n");
        } else if (iequal(kw, "Center")) {
            Point3d c;
            if ((r = ed.getPoint("Specify center point:", nullptr, c)) != RTNORM) return r == RTNONE ? RTERROR : r;
            ViewState v = ed.view();
            double h = v.height;
            // h starts as the present height, so Enter keeps it and only the centre moves.
            r = ed.getDist("Enter magnification or height <" + formatReal(h) + ">:", nullptr, h);
            if (r == RTCAN || r == RTERROR) return r;
            v.center = ucs.toWorld(c);
            if (h > 0) v.height = h;
            ed.setView(v);
        } else {
            // A scale factor: "2", "2x" (of the current view); "Scale" asks for it.
            std::string t = kw;
            // Text that matched no keyword is taken as the factor itself; only the word Scale
            // leads to another prompt.
            if (iequal(kw, "Scale")) {
                if ((r = ed.getString("Enter a scale factor (nX or nXP):", false, t)) != RTNORM) return r;
            }
            // Upper-casing first lets the loop below look for X and P alone: "2xp" becomes "2XP"
            // and then "2".
            t = upper(trim(t));
            while (!t.empty() && (t.back() == 'X' || t.back() == 'P')) t.pop_back();
            char* end = nullptr;
            double f = std::strtod(t.c_str(), &end);
            // Refuses trailing text, and also zero and negative factors, before the division
            // below.
            if (t.empty() || *end || f <= 0) {
                ed.print("Invalid option keyword.\n");
                return RTERROR;
            }
            ViewState v = ed.view();
            // A smaller view height magnifies: a factor of 2 turns a height of 100 into 50.
            v.height /= f;
            ed.setView(v);
        }
        return RTNORM;
    }, ACRX_CMD_TRANSPARENT);

    // The view moves by the displacement between two points (or by the
    // first point alone when Enter answers the second).
    addDraftCommand(ed, "-PAN", [&ed]() {
        Point3d a, b;
        int r = ed.getPoint("Specify base point or displacement:", nullptr, a);
        if (r != RTNORM) return required(r);
        r = ed.getPoint("Specify second point:", &a, b);
        Vector3d d;
        // Subtracting the converted UCS origin leaves a pure displacement, turned into world axes
        // but free of the origin's offset.
        if (r == RTNONE) d = ed.ucs().toWorld(a) - ed.ucs().toWorld(Point3d{});
        else if (r == RTNORM) d = ed.ucs().toWorld(b) - ed.ucs().toWorld(a);
        else return required(r);
        ViewState v = ed.view();
        // The centre moves against the displacement so that the drawing appears to follow it: a
        // pan from (0,0) to (5,0) takes 5 off the centre's x.
        v.center = v.center - d;
        ed.setView(v);
        return RTNORM;
    }, ACRX_CMD_TRANSPARENT);
    addDraftAlias(ed, "PAN", "-PAN");
    addDraftAlias(ed, "P", "-PAN");
    addDraftAlias(ed, "Z", "ZOOM");
}

}  // namespace cad::detail
