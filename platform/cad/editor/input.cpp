/*
 * Turns typed lines and script text into input items and hands them out one at a time. Items come
 * from the base queue or, while frames are open, from the innermost frame alone. Script lines go
 * through the same conversion as single lines, and an item can describe itself as the answer a
 * prompt echoes.
 */
#include "cad/input.h"

#include <cstdio>

#include "text_util.h"

namespace cad {

InputItem InputItem::fromLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only a line without characters is Enter. A line of blanks stays text with its blanks, since
    // the trimmed upper-case copy serves just the cancel test.
    if (line.empty()) return enter();
    std::string u = detail::upper(detail::trim(line));
    if (u == "^C" || u == "*CANCEL*") return cancel();
    return text_(std::string(line));
}

std::string InputItem::describe() const {
    switch (kind) {
        case Text: return text;
        case Point: {
            // As the coordinates show beneath the view, at every size.
            char buf[3 * 32];
            std::snprintf(buf, sizeof buf, "%.4f,%.4f,%.4f", point.x, point.y, point.z);
            return buf;
        }
        case Enter: return "";
        case Cancel: return "*Cancel*";
        case Pick: return "<pick " + std::to_string(entity.value) + ">";
        case Selection: return "<" + std::to_string(ids.size()) + " selected>";
        case Motion: return "<cursor " + formatReal(point.x) + "," + formatReal(point.y) + ">";
        case Box: {
            // Its two corners, as a point shows.
            char buf[4 * 32];
            std::snprintf(buf, sizeof buf, "<box %.4f,%.4f %.4f,%.4f>", point.x, point.y, corner.x, corner.y);
            return buf;
        }
    }
    return {};
}

void InputQueue::pushScript(std::string_view text) {
    // A line that starts with ";" is a comment of the script.
    auto line = [this](std::string_view l) {
        if (std::string t = detail::trim(l); !t.empty() && t[0] == ';') return;
        push(InputItem::fromLine(l));
    };
    size_t pos = 0;
    // "a\n\nb" queues a, Enter, b. A final newline adds no Enter: for "a\n" the position ends at
    // the size and nothing is left to queue.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            if (pos < text.size()) line(text.substr(pos));
            break;
        }
        line(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
}

void InputQueue::openFrame(std::vector<InputItem> items) {
    frames_.emplace_back(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

void InputQueue::closeFrame() {
    if (!frames_.empty()) frames_.pop_back();
}

std::optional<InputItem> InputQueue::take() {
    // An open frame that has run empty gives nothing; the base queue stays untouched until the
    // frame closes.
    auto& q = frames_.empty() ? base_ : frames_.back();
    if (q.empty()) return std::nullopt;
    InputItem i = std::move(q.front());
    q.pop_front();
    return i;
}

void InputQueue::unget(InputItem item) {
    // The item goes to the front of the queue in use now, so put it back before a frame opens or
    // closes.
    auto& q = frames_.empty() ? base_ : frames_.back();
    q.push_front(std::move(item));
}

}  // namespace cad
