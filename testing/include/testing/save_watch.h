#pragma once
// An action run once, when the host has written a file whose path holds a
// given text: a test makes another workstation act at that moment, between
// a command's file work and its store. Header only: the test program links
// the drawing host.
#include <functional>
#include <string>
#include <utility>

#include "cad/editor.h"
#include "cad/reactors.h"

namespace zt {

class OnceSaved : public cad::EditorReactor {
public:
    OnceSaved(cad::Editor& ed, std::string pathPart, std::function<void()> act)
        : ed_(ed), part_(std::move(pathPart)), act_(std::move(act)) {
        ed_.addReactor(this);
    }
    ~OnceSaved() override { ed_.removeReactor(this); }
    OnceSaved(const OnceSaved&) = delete;
    OnceSaved& operator=(const OnceSaved&) = delete;

    void saveComplete(cad::Database*, const std::string& name) override {
        if (act_ && name.find(part_) != std::string::npos) std::exchange(act_, nullptr)();
    }
    bool ran() const { return !act_; }

private:
    cad::Editor& ed_;
    std::string part_;
    std::function<void()> act_;
};

}  // namespace zt
