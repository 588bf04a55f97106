#pragma once
// The default printer and a DC for a printer by name, from the installed
// printers the print system lists. A missing value is an empty optional or a
// null DC.
#include <memory>
#include <optional>
#include <string>

#include "ui/dc.h"

namespace helmapp {

// A printer's default settings.
struct PrinterDevMode {
    std::string deviceName;
    int orientation = ui::DMORIENT_PORTRAIT;
    int copies = 1;
    int resolution = 300;
    bool color = false;
};

// The default printer's name; none when no printer is the default.
std::optional<std::string> GetDefaultPrinterName();
// A copy of a text; none for a null text.
std::optional<std::string> CopyString(const char* text);
// The printer's default settings; none for a printer the system does not know.
std::optional<PrinterDevMode> GetDefaultPrinterDevMode(const std::string& printerName);
// A DC for the named printer, with those settings or its own defaults; null
// for no name or a printer that cannot be opened.
std::unique_ptr<ui::PrinterDC> GetPrinterDC(const std::optional<std::string>& printerName,
                                            const PrinterDevMode* devMode = nullptr);
std::unique_ptr<ui::PrinterDC> GetDefaultPrinterDC();

}  // namespace helmapp
