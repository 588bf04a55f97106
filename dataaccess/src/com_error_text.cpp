#include <cstdio>
#include <cstdlib>

#include "dataaccess/ado_wrapper.h"
#include "module_state.h"
#include "win/gbk.h"

namespace dataaccess {

namespace {
std::string format(const char* fmt, auto... args) {
    int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}
}  // namespace

std::string ComErrorMeaning(const adodb::ComError& e) {
    std::string text = e.ErrorMessage();
    if (!text.empty()) return text;
    const auto code = static_cast<uint32_t>(e.Error());
    // Codes of the interface range carry their own number, as the COM runtime shows them.
    if (code >= 0x80040200u && code <= 0x8004FFFFu)
        return format("IDispatch error #%d", static_cast<int>(code - 0x80040200u));
    return format("Unknown error 0x%0lX", static_cast<unsigned long>(code));
}

void PrintComError(const adodb::ComError& e) {
    const auto code = static_cast<unsigned long>(static_cast<uint32_t>(e.Error()));
    std::printf("Error\n");
    std::printf("\a\tCode=%08lx\n", code);
    std::printf("\a\tCode meaning=%s", ComErrorMeaning(e).c_str());
    std::printf("\a\tSource=%s\n", e.Source().c_str());
    std::printf("\a\tDescription=%s\n", e.Description().c_str());
    std::fflush(stdout);
}

namespace detail {

std::string ComErrorDumpText(const char* className, const adodb::ComError& e) {
    const auto code = static_cast<unsigned long>(static_cast<uint32_t>(e.Error()));
    std::string text = format("%s Error\n\tCode = %08lx\n\tCode meaning = %s\n\tSource = %s\n"
                              "\tDescription = %s\n",
                              className, code, ComErrorMeaning(e).c_str(), e.Source().c_str(),
                              e.Description().c_str());
    return win::gbkTruncate(text, 511);  // the dump's buffer
}

void DumpComErrorOf(const char* className, const adodb::ComError& e) {
    std::string text = ComErrorDumpText(className, e);
    const char* trace = std::getenv("ZUNRO_TRACE_SQL");
    if (trace && *trace) {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace detail

namespace detail {

// A drawing larger than the memory left ends the call with a sentence the
// user can act on, not with the name of an exception.
void ReportTooLarge(const char* doing) {
    constexpr auto kOutOfMemory = static_cast<adodb::HRESULT>(0x8007000E);
    PrintComError(adodb::ComError(kOutOfMemory, "Zunro",
                                  std::string("The drawing is too large to ") + doing +
                                      " in the memory available. Close other programs and try "
                                      "again."));
}

}  // namespace detail

}  // namespace dataaccess
