#pragma once
// A push button that tells its target window of every click, with the value
// it holds, as the message kColorButtonMessage.
#include <cstdint>

#include "ui/controls.h"

namespace folio {

inline constexpr unsigned kColorButtonMessage = ui::WM_USER + 259;

class CColorButton : public ui::Button {
public:
    void Create(ui::Wnd& parent, int id, std::string_view text = {});
    void SetTarget(ui::Wnd* target) { m_target = target; }
    void SetValue(std::uintptr_t value) { m_value = value; }
    std::uintptr_t GetValue() const { return m_value; }

private:
    ui::Wnd* m_target = nullptr;
    std::uintptr_t m_value = 0;
};

}  // namespace folio
