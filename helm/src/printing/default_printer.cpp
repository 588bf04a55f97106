// The default printer through the print system's list of installed printers.
#include "printing/default_printer.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace helmapp {

namespace {

// Failures were reported to a debug channel that shows nothing.
void DebugMsg(const char*) {}

}  // namespace

// Qt reports a missing default printer as an empty name; it becomes an empty optional here, which
// GetPrinterDC accepts and answers with null.
std::optional<std::string> GetDefaultPrinterName() {
    const std::string name = QPrinterInfo::defaultPrinterName().toStdString();
    if (name.empty()) {
        DebugMsg("no default printer");
        return std::nullopt;
    }
    return name;
}

// Null and empty stay distinct: an empty text gives an empty string, not a missing value.
std::optional<std::string> CopyString(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

std::optional<PrinterDevMode> GetDefaultPrinterDevMode(const std::string& printerName) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printerName));
    if (info.isNull()) {
        DebugMsg("printer has no settings");
        return std::nullopt;
    }
    PrinterDevMode mode;
    mode.deviceName = printerName;
    // The print system names no default orientation: portrait.
    mode.orientation = ui::DMORIENT_PORTRAIT;
    mode.color = info.defaultColorMode() == QPrinter::Color;
    const QList<int> resolutions = info.supportedResolutions();
    // The first resolution listed is used; a printer that lists none keeps the 300 of
    // PrinterDevMode. The copies also keep their default of 1.
    if (!resolutions.isEmpty()) mode.resolution = resolutions.front();
    return mode;
}

std::unique_ptr<ui::PrinterDC> GetPrinterDC(const std::optional<std::string>& printerName,
                                            const PrinterDevMode* devMode) {
    if (!printerName || printerName->empty()) return nullptr;
    // Declared outside the branch because devMode points into it until the DC is set up.
    std::optional<PrinterDevMode> own;
    if (!devMode) {
        own = GetDefaultPrinterDevMode(*printerName);
        if (!own) return nullptr;
        devMode = &*own;
    }
    auto dc = std::make_unique<ui::PrinterDC>(std::string(), devMode->resolution, devMode->orientation, *printerName);
    dc->SetCopies(devMode->copies);
    // A DC without a printable width counts as not opened. The unique_ptr frees it on this return.
    if (dc->GetDeviceCaps(ui::HORZRES) <= 0) {
        DebugMsg("printer DC not made");
        return nullptr;
    }
    return dc;
}

// With no default printer the empty name goes through and the result is null.
std::unique_ptr<ui::PrinterDC> GetDefaultPrinterDC() { return GetPrinterDC(GetDefaultPrinterName()); }

}  // namespace helmapp
