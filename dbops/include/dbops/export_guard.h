#pragma once
// The boundary of a library export: exceptions never cross it.
#include <utility>

namespace dbops {

// Runs body; anything it throws becomes onError.
template <class R, class F>
R Guard(R onError, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return onError;
    }
}

template <class F>
void GuardVoid(F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

}  // namespace dbops
