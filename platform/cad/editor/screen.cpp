// The drawing window's screen as modules draw on it: temporary vectors and
// inverted rectangles over the drawing, the status line, the cursor, and the
// input of a module's own tracking loop.
#include <algorithm>
#include <cmath>
#include <thread>

#include "cad/editor.h"
#include "editor_detail.h"

namespace cad {

void Clock::pause(std::chrono::milliseconds d) const { std::this_thread::sleep_for(d); }

void Editor::setScreenSize(int width, int height) {
    screenW_ = std::max(1, width);
    screenH_ = std::max(1, height);
}

// The view shows VIEWSIZE drawing units across the client height, centred on VIEWCTR.
void Editor::worldToPixel(const Point3d& p, int& x, int& y) const {
    const double scale = screenH_ / (view_.height > 0 ? view_.height : 1.0);
    x = static_cast<int>(std::lround(screenW_ / 2.0 + (p.x - view_.center.x) * scale));
    y = static_cast<int>(std::lround(screenH_ / 2.0 - (p.y - view_.center.y) * scale));
}

Point3d Editor::pixelToWorld(int x, int y) const {
    const double unit = (view_.height > 0 ? view_.height : 1.0) / screenH_;
    return {view_.center.x + (x - screenW_ / 2.0) * unit, view_.center.y - (y - screenH_ / 2.0) * unit, 0};
}

// What was drawn over another drawing is gone from the screen: a vector
// drawn to take it back would draw it anew instead.
void Editor::forgetOtherDrawingsScreen() {
    if (screenDocument_ == documents_) return;
    vectors_.clear();
    inverted_.clear();
    screenDocument_ = documents_;
}

const std::vector<Editor::ScreenVector>& Editor::screenVectors() const {
    static const std::vector<ScreenVector> none;
    return screenDocument_ == documents_ ? vectors_ : none;
}

const std::vector<Editor::PixelRect>& Editor::invertedRects() const {
    static const std::vector<PixelRect> none;
    return screenDocument_ == documents_ ? inverted_ : none;
}

void Editor::grDraw(const Point3d& from, const Point3d& to, int color, bool highlight) {
    forgetOtherDrawingsScreen();
    ScreenVector v{from, to, color, highlight};
    if (color == -1) {
        auto same = [&](const ScreenVector& o) {
            return o.color == -1 && ((isEqual(o.from, from) && isEqual(o.to, to)) || (isEqual(o.from, to) && isEqual(o.to, from)));
        };
        if (auto it = std::find_if(vectors_.begin(), vectors_.end(), same); it != vectors_.end()) {
            vectors_.erase(it);
            if (onScreenChanged) onScreenChanged();
            return;
        }
    }
    vectors_.push_back(v);
    if (onScreenChanged) onScreenChanged();
}

void Editor::invertRect(const PixelRect& r) {
    forgetOtherDrawingsScreen();
    ++inversions_;
    if (auto it = std::find(inverted_.begin(), inverted_.end(), r); it != inverted_.end()) inverted_.erase(it);
    else inverted_.push_back(r);
    if (onScreenChanged) onScreenChanged();
}

void Editor::setStatusText(std::string_view text) {
    status_ = text;
    if (onStatusText) onStatusText(status_);
}

void Editor::clearScreenGraphics() {
    vectors_.clear();
    inverted_.clear();
    if (onScreenChanged) onScreenChanged();
}

Editor::TrackEvent Editor::trackInput() {
    PromptRequest req{PromptKind::Track, "", {}, {}};
    auto item = nextInput(req);
    if (!item) return {TrackEvent::End, {}};
    switch (item->kind) {
        case InputItem::Motion:
            cursor_ = item->point;
            return {TrackEvent::Move, item->point};
        case InputItem::Point:
        case InputItem::Pick:
            cursor_ = item->point;
            return {TrackEvent::Click, item->point};
        case InputItem::Enter: return {TrackEvent::Click, cursor_.value_or(Point3d{})};
        case InputItem::Text: {
            // Coordinates typed on the command line place as a click there.
            Point3d typed;
            if (!detail::parsePoint(item->text, lastPoint_, typed)) return {TrackEvent::Cancel, {}};
            cursor_ = typed;
            return {TrackEvent::Click, typed};
        }
        case InputItem::Cancel: return {TrackEvent::Cancel, {}};
        default: return {TrackEvent::Cancel, {}};
    }
}

}  // namespace cad
