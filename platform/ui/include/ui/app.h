#pragma once
// The process's application object, its name, the profile settings (window
// placement and the like) and the face names of the fonts.
#include <string>
#include <string_view>

class QFont;
class QString;

namespace ui {

// Makes sure a QApplication exists (a plug-in inside a host finds the host's).
// Installs the font substitutions on first use.
void EnsureApplication();

// The program's name, used as the default message-box caption.
void SetAppName(std::string_view name);
std::string AppName();

// Profile settings in INI form: <base>/<registry key>/<app name>.ini, where base
// is ZUNRO_REGISTRY_DIR when set, else the user's configuration folder.
void SetRegistryKey(std::string_view key);
std::string ProfilePath();
int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue);
bool WriteProfileInt(std::string_view section, std::string_view entry, int value);
std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view defaultValue = {});
bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);

// Fonts: the face names the dialogs and drawings ask for (宋体, 黑体, Arial,
// Times New Roman ...) are substituted by installed families.
void InstallFontSubstitutions();
// The installed family a face name resolves to.
std::string ResolveFontFace(std::string_view face);
// A font by face name and point size, substitution applied.
QFont MakeFont(std::string_view face, double pointSize, int weight = 400, bool italic = false);
// A font that draws every character of text: font itself, unless its family
// has a character only as an empty outline (WenQuanYi Micro Hei has Ⅴ and Ⅹ
// so, and font fallback never replaces a glyph that is there); then the
// first installed family that draws them all, at the same size and weight.
QFont FontDrawing(const QFont& font, const QString& text);
// For tests that measure text: the application font becomes 宋体 9 pt, which
// must resolve to WenQuanYi Micro Hei; false when that family is missing.
bool PinFonts();

}  // namespace ui
