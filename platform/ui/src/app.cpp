/*
 * Sets up what a Qt program shares across the process: the application object, the names its
 * settings are filed under, INI-backed profile values, and fonts. Each profile call builds its
 * path anew from the app name and registry key, two globals behind one mutex, so a change of
 * either name sends later calls to another file. The font calls share one substitution table,
 * narrowed to the families installed. EnsureApplication creates the application object first and
 * then registers that table.
 */
#include "ui/app.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainterPath>
#include <QRawFont>
#include <QSettings>
#include <QStandardPaths>

#include "qt_util.h"

namespace ui {
using detail::q;
using detail::s;

namespace {

std::mutex g_mutex;
std::string g_appName;
std::string g_registryKey = "Zunro";

// QApplication holds on to argc and argv for as long as it lives, so both are statics.
int& fakeArgc() {
    static int argc = 1;
    return argc;
}
char** fakeArgv() {
    static char name[] = "zunro";
    static char* argv[] = {name, nullptr};
    return argv;
}

// Face names of the dialogs and drawings and the installed families that
// stand in for them, best first.
struct Substitute {
    const char* face;
    QStringList families;
};
const std::vector<Substitute>& substitutes() {
    static const std::vector<Substitute> table = {
        {"宋体", {"WenQuanYi Micro Hei", "Noto Sans CJK SC"}},
        {"新宋体", {"WenQuanYi Micro Hei", "Noto Sans CJK SC"}},
        {"黑体", {"WenQuanYi Micro Hei", "Noto Sans CJK SC"}},
        {"仿宋_GB2312", {"WenQuanYi Micro Hei"}},
        {"楷体_GB2312", {"WenQuanYi Micro Hei"}},
        {"仿宋", {"WenQuanYi Micro Hei"}},
        {"楷体", {"WenQuanYi Micro Hei"}},
        {"SimSun", {"WenQuanYi Micro Hei"}},
        {"SimHei", {"WenQuanYi Micro Hei"}},
        {"Arial", {"Liberation Sans"}},
        {"MS Sans Serif", {"Liberation Sans"}},
        {"MS Shell Dlg", {"Liberation Sans", "WenQuanYi Micro Hei"}},
        {"Tahoma", {"Liberation Sans"}},
        {"Times New Roman", {"Liberation Serif"}},
        {"Courier New", {"Liberation Mono"}},
    };
    return table;
}

}  // namespace

// Reuses an application the program made itself. The font step has its own flag, so it runs once
// in either case, and it comes second because the font database needs the application object.
void EnsureApplication() {
    if (!QApplication::instance()) {
        new QApplication(fakeArgc(), fakeArgv());
    }
    static bool fonts = false;
    if (!fonts) {
        fonts = true;
        InstallFontSubstitutions();
    }
}

void SetAppName(std::string_view name) {
    std::lock_guard lock(g_mutex);
    g_appName = name;
}

// Tries the name given to SetAppName, then Qt's application name, then a fixed one. It locks
// g_mutex itself, so a caller must not hold it.
std::string AppName() {
    std::lock_guard lock(g_mutex);
    if (!g_appName.empty()) return g_appName;
    if (QCoreApplication::instance()) {
        QString n = QCoreApplication::applicationName();
        if (!n.isEmpty()) return s(n);
    }
    return "Zunro";
}

void SetRegistryKey(std::string_view key) {
    std::lock_guard lock(g_mutex);
    g_registryKey = key;
}

std::string ProfilePath() {
    QString base;
    if (const char* dir = std::getenv("ZUNRO_REGISTRY_DIR"); dir && *dir) {
        base = QString::fromLocal8Bit(dir);
    } else {
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/zunro";
    }
    // AppName runs before the block that locks g_mutex, which is not recursive. With
    // ZUNRO_REGISTRY_DIR=/tmp/reg, the default key and the name Demo, the path is
    // /tmp/reg/Zunro/Demo.ini.
    std::string key, app = AppName();
    {
        std::lock_guard lock(g_mutex);
        key = g_registryKey;
    }
    return s(base) + "/" + key + "/" + app + ".ini";
}

namespace {
QString keyOf(std::string_view section, std::string_view entry) { return q(section) + "/" + q(entry); }
}  // namespace

int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) {
    QSettings set(q(ProfilePath()), QSettings::IniFormat);
    bool ok = false;
    // A missing entry and one that does not read as an int both leave ok false and give the
    // default.
    int v = set.value(keyOf(section, entry)).toInt(&ok);
    return ok ? v : defaultValue;
}

bool WriteProfileInt(std::string_view section, std::string_view entry, int value) {
    QSettings set(q(ProfilePath()), QSettings::IniFormat);
    set.setValue(keyOf(section, entry), value);
    // Writes the file now, so that status() can report a failed write.
    set.sync();
    return set.status() == QSettings::NoError;
}

std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view defaultValue) {
    QSettings set(q(ProfilePath()), QSettings::IniFormat);
    QVariant v = set.value(keyOf(section, entry));
    // Only a missing entry gives the default; a stored empty string comes back empty.
    return v.isValid() ? s(v.toString()) : std::string(defaultValue);
}

bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) {
    QSettings set(q(ProfilePath()), QSettings::IniFormat);
    set.setValue(keyOf(section, entry), q(value));
    set.sync();
    return set.status() == QSettings::NoError;
}

void InstallFontSubstitutions() {
    for (const auto& sub : substitutes()) {
        QStringList present;
        for (const QString& f : sub.families)
            if (QFontDatabase::hasFamily(f)) present << f;
        if (!present.isEmpty()) QFont::insertSubstitutions(QString::fromUtf8(sub.face), present);
    }
}

// The table wins over the face itself: Arial becomes Liberation Sans where that is installed, even
// if Arial is too. Failing that, an installed face is returned as given, and for the rest Qt is
// asked which family it would use.
std::string ResolveFontFace(std::string_view face) {
    QString f = q(face);
    for (const auto& sub : substitutes()) {
        if (f.compare(QString::fromUtf8(sub.face), Qt::CaseInsensitive) == 0) {
            for (const QString& fam : sub.families)
                if (QFontDatabase::hasFamily(fam)) return s(fam);
        }
    }
    if (QFontDatabase::hasFamily(f)) return std::string(face);
    return s(QFontInfo(QFont(f)).family());
}

QFont MakeFont(std::string_view face, double pointSize, int weight, bool italic) {
    QFont font(q(ResolveFontFace(face)));
    font.setPointSizeF(pointSize);
    // Weights fall into three steps: 650 gives DemiBold, 500 gives Normal.
    font.setWeight(weight >= 700 ? QFont::Bold : weight >= 600 ? QFont::DemiBold : QFont::Normal);
    font.setItalic(italic);
    return font;
}

namespace {
// The characters of text that the font has as empty outlines; a character the
// family lacks altogether is left to font fallback.
std::vector<char32_t> blankIn(const QRawFont& raw, const QList<uint>& chars) {
    std::vector<char32_t> blank;
    for (uint c : chars) {
        const QChar::Category kind = QChar::category(c);
        // These have no outline by nature and would be reported falsely.
        if (QChar::isSpace(c) || kind == QChar::Other_Control || kind == QChar::Other_Format) continue;
        const char32_t one = c;
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&one, 1));
        if (!glyphs.isEmpty() && glyphs[0] != 0 && raw.pathForGlyph(glyphs[0]).isEmpty()) blank.push_back(one);
    }
    return blank;
}

bool drawsAll(const QFont& font, const std::vector<char32_t>& chars) {
    const QRawFont raw = QRawFont::fromFont(font);
    // Qt may hand back another family than the one asked for, and its glyphs would say nothing
    // about this one.
    if (!raw.isValid() || raw.familyName() != font.family()) return false;
    for (char32_t c : chars) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
        if (glyphs.isEmpty() || glyphs[0] == 0 || raw.pathForGlyph(glyphs[0]).isEmpty()) return false;
    }
    return true;
}
}  // namespace

// Finds the first family, in database order, with outlines for all the characters that font leaves
// blank. Only the family of the copy changes, so size and style stay. The font comes back
// unchanged when nothing is blank or no family will do.
QFont FontDrawing(const QFont& font, const QString& text) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return font;
    const std::vector<char32_t> blank = blankIn(raw, text.toUcs4());
    if (blank.empty()) return font;
    for (const QString& family : QFontDatabase::families()) {
        QFont other = font;
        other.setFamilies({family});
        if (drawsAll(other, blank)) return other;
    }
    return font;
}

// Returns false, with the application font untouched, when the family is not installed.
// NoFontMerging keeps Qt from borrowing glyphs of other families, and the last check asks what the
// font really resolved to.
bool PinFonts() {
    EnsureApplication();
    if (!QFontDatabase::hasFamily("WenQuanYi Micro Hei")) return false;
    QFont font("WenQuanYi Micro Hei");
    font.setPointSizeF(9);
    font.setStyleStrategy(QFont::NoFontMerging);
    QApplication::setFont(font);
    return QFontInfo(QApplication::font()).family() == "WenQuanYi Micro Hei";
}

}  // namespace ui
