// The drawing commands: LINE, PLINE, RECTANG, CIRCLE and ARC. Points are
// answered in the current UCS (clicked, typed, or "@dx,dy" from the last
// point); the entities go to the current space on the current layer.
#include <cmath>
#include <optional>

#include "cad/editor.h"
#include "editor_detail.h"
#include "text_util.h"

namespace cad::detail {

namespace {

// The circle through three points; none when they lie on one line.
std::optional<std::pair<Point3d, double>> circleThrough(const Point3d& a, const Point3d& b, const Point3d& c) {
    // Works on x and y alone. d is four times the signed area of the triangle abc, so it vanishes
    // when the points line up: (0,0), (1,1), (2,2) give 2 * (0 + 2 - 2) = 0. The test must come
    // before the divisions below.
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (std::fabs(d) < 1e-12) return std::nullopt;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    // For (1,0), (0,1), (-1,0), d is 4 and the centre comes out as (0,0) with radius 1. The centre
    // takes its z from a, so the length below is measured within the plane.
    Point3d centre{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                   (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d, a.z};
    return std::pair{centre, (a - centre).length()};
}

// In radians from -pi to pi, measured from the x axis of the points' own coordinates; z plays no
// part.
double angleTo(const Point3d& from, const Point3d& to) { return std::atan2(to.y - from.y, to.x - from.x); }

// Takes UCS points and turns them to world here, so the commands can reckon in the UCS throughout.
// The entity itself is handed on with the move; the pointer returned lets LINE note the handle for
// its Undo.
Entity* addLine(Editor& ed, const Point3d& from, const Point3d& to) {
    auto l = std::make_unique<Line>();
    l->start = ed.ucs().toWorld(from);
    l->end = ed.ucs().toWorld(to);
    return ed.addEntity(std::move(l));
}

// A polyline of UCS points, each with the widths of the segment it starts.
struct PolyPoint {
    Point3d at;
    // The widths on the last point take effect only when the polyline is closed, as no other
    // segment starts there.
    double startWidth = 0, endWidth = 0;
};

// Needs at least one point, since the first is read for the elevation.
Entity* addPolyline(Editor& ed, const std::vector<PolyPoint>& pts, bool closed) {
    auto pl = std::make_unique<LwPolyline>();
    for (const PolyPoint& p : pts) {
        Point3d w = ed.ucs().toWorld(p.at);
        LwPolyline::Vertex v;
        v.x = w.x;
        v.y = w.y;
        v.startWidth = p.startWidth;
        v.endWidth = p.endWidth;
        pl->points.push_back(v);
    }
    // The vertices keep only x and y, so one height serves the whole polyline: the world z of its
    // first point.
    pl->elevation = ed.ucs().toWorld(pts.front().at).z;
    pl->setClosed(closed);
    return ed.addEntity(std::move(pl));
}

Entity* addCircle(Editor& ed, const Point3d& centre, double radius) {
    auto c = std::make_unique<Circle>();
    c->center = ed.ucs().toWorld(centre);
    c->radius = radius;
    return ed.addEntity(std::move(c));
}

// An arc counterclockwise from the start angle to the end angle.
Entity* addArc(Editor& ed, const Point3d& centre, double radius, double start, double end) {
    auto a = std::make_unique<Arc>();
    a->center = ed.ucs().toWorld(centre);
    a->radius = radius;
    // Brings both angles to between -pi and pi. A start of 170 degrees with a sweep of 30 ends at
    // 200, stored as -160; the end may thus be the smaller number, and the arc still runs
    // counterclockwise from start to end.
    a->startAngle = std::remainder(start, 2 * kPi);
    a->endAngle = std::remainder(end, 2 * kPi);
    return ed.addEntity(std::move(a));
}

// Returns the failure status so that a command can report and leave in one statement, before it
// has added anything.
int invalid(Editor& ed, const char* what) {
    ed.print(std::string("Invalid ") + what + ".\n");
    return RTERROR;
}

// Each segment becomes an entity of its own as soon as its end point is given, so a later cancel
// leaves the earlier ones in the drawing.
int lineCommand(Editor& ed) {
    Point3d first;
    int r = ed.getPoint("Specify first point:", nullptr, first);
    if (r != RTNORM) return required(r);
    // The segments drawn, each with the point it started from (Undo goes back to it).
    std::vector<std::pair<Handle, Point3d>> made;
    Point3d last = first;
    for (;;) {
        // Closing takes two segments: after only one, the closing line would lie on top of it.
        const bool canClose = made.size() >= 2;
        ed.initGet(0, canClose ? "Close Undo" : "Undo");
        Point3d next;
        r = ed.getPoint(canClose ? "Specify next point or [Close/Undo]:" : "Specify next point or [Undo]:", &last, next);
        if (r == RTNONE) return RTNORM;
        if (r == RTKWORD && iequal(ed.lastInput(), "Undo")) {
            if (made.empty()) {
                ed.print("All segments already undone.\n");
                continue;
            }
            // After A, B, C the list holds AB with A and BC with B; Undo erases BC and goes on
            // from B.
            ed.database()->erase(made.back().first);
            last = made.back().second;
            made.pop_back();
            // Without this, a typed "@dx,dy" would still count from the end of the erased segment.
            ed.setLastPoint(last);
            // The erase goes straight to the database, so the change must be told here; for new
            // lines addEntity does it.
            ed.markModified();
            continue;
        }
        // Undo was handled above, so the only keyword left is Close, which is offered only once
        // two segments exist.
        if (r == RTKWORD) {  // Close
            addLine(ed, last, first);
            return RTNORM;
        }
        if (r != RTNORM) return r;
        // The pair must take the old last point, the start of this segment, before last moves on.
        made.emplace_back(addLine(ed, last, next)->handle, last);
        last = next;
    }
}

// Unlike LINE, gathers the points in memory and adds a single entity at the end; Undo therefore
// only shortens the list and has nothing to erase.
int plineCommand(Editor& ed) {
    // The list starts with one element and never gets shorter than that, so pts.back() is valid
    // throughout.
    std::vector<PolyPoint> pts(1);
    int r = ed.getPoint("Specify start point:", nullptr, pts[0].at);
    if (r != RTNORM) return required(r);
    double width = 0;
    ed.print("Current line-width is " + formatReal(width) + "\n");
    bool closed = false;
    int status = RTNORM;
    for (;;) {
        const bool canClose = pts.size() >= 2;
        ed.initGet(0, canClose ? "Close Undo Width" : "Undo Width");
        Point3d next;
        r = ed.getPoint(canClose ? "Specify next point or [Close/Undo/Width]:" : "Specify next point or [Undo/Width]:",
                        &pts.back().at, next);
        if (r == RTNONE) break;
        if (r == RTKWORD && iequal(ed.lastInput(), "Close")) {
            closed = true;
            break;
        }
        if (r == RTKWORD && iequal(ed.lastInput(), "Undo")) {
            // The start point stays, whatever is undone.
            if (pts.size() > 1) pts.pop_back();
            else ed.print("All segments already undone.\n");
            ed.setLastPoint(pts.back().at);
            continue;
        }
        if (r == RTKWORD) {  // Width: of the segments from here on
            double start = width, end;
            ed.initGet(RSG_NONEG);
            r = ed.getDist("Specify starting width <" + formatReal(width) + ">:", &pts.back().at, start);
            // Enter keeps the width shown in the prompt.
            if (r == RTNONE) start = width;
            else if (r != RTNORM) return r;
            // The ending width defaults to the starting width just given: from 0, answering 2 and
            // then Enter gives an even width of 2.
            end = start;
            ed.initGet(RSG_NONEG);
            r = ed.getDist("Specify ending width <" + formatReal(start) + ">:", &pts.back().at, end);
            if (r == RTNONE) end = start;
            else if (r != RTNORM) return r;
            // The widths go on the last point because the segment it starts is still to be drawn.
            // With 2 and then 0, that segment tapers from 2 to 0, and the ones after it are 0
            // wide, as width takes the ending value.
            pts.back().startWidth = start;
            pts.back().endWidth = end;
            width = end;
            continue;
        }
        if (r != RTNORM) {
            // A cancel keeps what was drawn, as the segments were shown.
            status = r;
            break;
        }
        pts.push_back({next, width, width});
    }
    // A start point alone makes no polyline. After a cancel the polyline is still added, but the
    // command reports the cancel.
    if (pts.size() >= 2) addPolyline(ed, pts, closed);
    return status;
}

int rectangCommand(Editor& ed) {
    Point3d a, b;
    int r = ed.getPoint("Specify first corner point:", nullptr, a);
    if (r != RTNORM) return required(r);
    r = ed.getCorner("Specify other corner point:", a, b);
    if (r != RTNORM) return required(r);
    // Compared in UCS coordinates, where the sides run along the axes; corners sharing an x or a y
    // would enclose no area. Corners (0,0) and (4,3) give (0,0), (4,0), (4,3), (0,3), all at the
    // height of the first corner.
    if (std::fabs(a.x - b.x) < 1e-12 || std::fabs(a.y - b.y) < 1e-12) return invalid(ed, "rectangle");
    // From the first corner round, closed: the four corners, no fifth.
    std::vector<PolyPoint> pts{{a}, {{b.x, a.y, a.z}}, {{b.x, b.y, a.z}}, {{a.x, b.y, a.z}}};
    addPolyline(ed, pts, true);
    return RTNORM;
}

int circleCommand(Editor& ed) {
    ed.initGet(0, "3P 2P");
    Point3d centre;
    int r = ed.getPoint("Specify center point for circle or [3P/2P]:", nullptr, centre);
    if (r == RTKWORD) {
        // Only two keywords are offered, so anything but 3P is 2P.
        const bool three = iequal(ed.lastInput(), "3P");
        Point3d p[3];
        const char* prompts[] = {"Specify first point on circle:", "Specify second point on circle:",
                                 "Specify third point on circle:"};
        const char* twoPrompts[] = {"Specify first end point of circle's diameter:",
                                    "Specify second end point of circle's diameter:"};
        for (int i = 0; i < (three ? 3 : 2); ++i) {
            // Each point after the first is asked for with the one before it as base point.
            r = ed.getPoint(three ? prompts[i] : twoPrompts[i], i ? &p[i - 1] : nullptr, p[i]);
            if (r != RTNORM) return required(r);
        }
        if (!three) {
            // Ends (0,0) and (6,8) give radius 5 about (3,4); two equal points give 0 and are
            // refused.
            const double radius = (p[1] - p[0]).length() / 2;
            if (radius <= 0) return invalid(ed, "circle");
            addCircle(ed, (p[0] + p[1]) * 0.5, radius);
            return RTNORM;
        }
        auto c = circleThrough(p[0], p[1], p[2]);
        if (!c) return invalid(ed, "circle");
        addCircle(ed, c->first, c->second);
        return RTNORM;
    }
    if (r != RTNORM) return required(r);
    // Zero and negative answers are barred at the prompt, here and for the diameter, so the radius
    // isn't checked again before the circle is added.
    ed.initGet(RSG_NOZERO | RSG_NONEG, "Diameter");
    double radius = 0;
    r = ed.getDist("Specify radius of circle or [Diameter]:", &centre, radius);
    if (r == RTKWORD) {
        ed.initGet(RSG_NOZERO | RSG_NONEG);
        double diameter = 0;
        r = ed.getDist("Specify diameter of circle:", &centre, diameter);
        if (r != RTNORM) return required(r);
        radius = diameter / 2;
    } else if (r != RTNORM) {
        return required(r);
    }
    addCircle(ed, centre, radius);
    return RTNORM;
}

// ARC by three points, or by start, centre and end point (or included angle).
int arcCommand(Editor& ed) {
    // Whichever way the questions go, start is filled in; byCentre then tells whether centre or
    // second goes with it.
    Point3d start, centre, second;
    ed.initGet(0, "Center");
    int r = ed.getPoint("Specify start point of arc or [Center]:", nullptr, start);
    bool byCentre = false;
    if (r == RTKWORD) {
        if ((r = ed.getPoint("Specify center point of arc:", nullptr, centre)) != RTNORM) return required(r);
        if ((r = ed.getPoint("Specify start point of arc:", &centre, start)) != RTNORM) return required(r);
        byCentre = true;
    } else if (r != RTNORM) {
        return required(r);
    } else {
        ed.initGet(0, "Center");
        r = ed.getPoint("Specify second point of arc or [Center]:", &start, second);
        if (r == RTKWORD) {
            if ((r = ed.getPoint("Specify center point of arc:", &start, centre)) != RTNORM) return required(r);
            byCentre = true;
        } else if (r != RTNORM) {
            return required(r);
        }
    }
    if (byCentre) {
        // The start point alone sets the radius; an end point gives only a direction. With centre
        // (0,0), start (5,0) and end (0,9), the arc stops at (0,5).
        const double radius = (start - centre).length();
        if (radius <= 0) return invalid(ed, "arc");
        const double a0 = angleTo(centre, start);
        ed.initGet(0, "Angle");
        Point3d end;
        r = ed.getPoint("Specify end point of arc or [Angle]:", &centre, end);
        if (r == RTKWORD) {
            double included = 0;
            // The sign counts: from a start at 90 degrees, -30 gives the arc stored from 60 to 90.
            if ((r = ed.getAngle("Specify included angle:", &centre, included)) != RTNORM) return required(r);
            if (std::fabs(included) < 1e-12) return invalid(ed, "arc");
            // A negative angle runs clockwise: the same arc from the other end.
            if (included > 0) addArc(ed, centre, radius, a0, a0 + included);
            else addArc(ed, centre, radius, a0 + included, a0);
            return RTNORM;
        }
        if (r != RTNORM) return required(r);
        // Runs counterclockwise from the start, so an end point at -90 degrees with a start at 0
        // makes an arc of 270 degrees.
        addArc(ed, centre, radius, a0, angleTo(centre, end));
        return RTNORM;
    }
    Point3d end;
    if ((r = ed.getPoint("Specify end point of arc:", &second, end)) != RTNORM) return required(r);
    auto c = circleThrough(start, second, end);
    if (!c) return invalid(ed, "arc");
    const double a0 = angleTo(c->first, start), a1 = angleTo(c->first, end);
    // Through the second point: counterclockwise when the three turn left.
    const double turn = (second.x - start.x) * (end.y - second.y) - (second.y - start.y) * (end.x - second.x);
    // For (1,0), (0,1), (-1,0) turn is 2 and the arc runs from 0 to pi; taken in reverse order,
    // turn is -2 and the swapped angles give the same arc. Points in line were refused above, so
    // turn isn't zero here.
    if (turn > 0) addArc(ed, c->first, c->second, a0, a1);
    else addArc(ed, c->first, c->second, a1, a0);
    return RTNORM;
}

}  // namespace

// The commands hold the editor by reference, so they must not be run after it is gone.
void registerDrawCommands(Editor& ed) {
    addDraftCommand(ed, "LINE", [&ed] { return lineCommand(ed); });
    addDraftCommand(ed, "PLINE", [&ed] { return plineCommand(ed); });
    addDraftCommand(ed, "RECTANG", [&ed] { return rectangCommand(ed); });
    addDraftCommand(ed, "CIRCLE", [&ed] { return circleCommand(ed); });
    addDraftCommand(ed, "ARC", [&ed] { return arcCommand(ed); });
    addDraftAlias(ed, "L", "LINE");
    addDraftAlias(ed, "PL", "PLINE");
    addDraftAlias(ed, "REC", "RECTANG");
    addDraftAlias(ed, "RECTANGLE", "RECTANG");
    addDraftAlias(ed, "C", "CIRCLE");
    addDraftAlias(ed, "A", "ARC");
}

}  // namespace cad::detail
