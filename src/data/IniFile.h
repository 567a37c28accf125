#pragma once
// Ini files of settings and window placements: sections of "key=value" lines, section names and
// keys compared without regard to letter case. The whole file is read when the object is made and
// written back by save(); lines the layer does not touch (comments, foreign keys) are kept.
//
// Values are written as they are. A value that could not survive that way - one with a line break
// or another control character, with blanks at either end, or one that begins with "@Text(" - is
// written as @Text(...) with C-style escapes (\\ \n \r \t \xHH), so no value can ever add a line,
// a key or a section to the file.
//
// Settings files live in settingsFolder(); their names are matched there without regard to case.
//
// Nothing read from a file can make the program allocate or size without bound: a list's count is
// bounded by the keys its section holds and a window's geometry by what a screen can show. An
// entry beyond those bounds is a BrokenSettingError naming the file, section and key.

#include "data/Error.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kestrel {

// $XDG_CONFIG_HOME (default ~/.config) followed by "/Kestrel"; created when missing.
QString settingsFolder();
// The path of the settings file `name` in settingsFolder(): an existing file whose name differs
// only in letter case is taken, otherwise the name as given.
QString settingsFile(const QString& name);

// A list count or a placement in a settings file that cannot be right; the reader keeps its
// default for that entry. A ConvertError, so readers that go on after an unreadable value go on
// after this one too.
class BrokenSettingError : public ConvertError
{
public:
    using ConvertError::ConvertError;
};

// A window's normal (not maximised) geometry and whether it is maximised. The position is the
// frame's top-left (as window managers place windows), the size the client area's.
struct WindowPlacement
{
    QRect geometry; // a null rectangle when only the state is kept
    bool maximized = false;
};

// `outer` no larger than `area` (but not below `minimum`) and moved to lie on it whole, as far as it
// fits.
QRect fittedInto(const QRect& outer, const QRect& area, const QSize& minimum = {});
// The frame a window manager adds to a window of this frame and client size; before the first
// showing it is not known yet, and a usual title bar and border are allowed for.
QSize frameAllowance(const QSize& frame, const QSize& client);

class IniFile
{
public:
    // Reads `path` when it exists; a missing file reads as an empty one. FileError when it exists
    // but cannot be read.
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    // Writes the file (UTF-8, the line ends it was read with, LF for a new file). FileError.
    void save() const;

    bool hasSection(const QString& section) const;
    bool contains(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // The stored value, or nullopt when the section or key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // Readers: `defaultValue` when the key is missing. A value that is present but cannot be read as
    // the type asked for fails with ConvertError.
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // Decimal point ".".
    double readFloat(const QString& section, const QString& key, double defaultValue) const;
    // "True" or "False" in any letter case, or an integer (non-zero is true).
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    // A list kept as "Count" and "Item0", "Item1", ... in its own section; empty when the section or
    // its count is missing or 0. Missing items read as empty lines. A count that is not a number,
    // is negative or exceeds the other keys of the section fails with BrokenSettingError.
    QStringList readStrings(const QString& section) const;
    // nullopt when the section has no "State" key. A coordinate or size that is not a number or
    // lies outside +-32767 fails with BrokenSettingError.
    std::optional<WindowPlacement> readPlacement(const QString& section) const;

    // Writers; a key that exists keeps its place and spelling, a new key goes after the section's
    // last key, a new section to the end of the file. Invalid section or key names fail with Error.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeFloat(const QString& section, const QString& key, double value);
    // "True" or "False".
    void writeBool(const QString& section, const QString& key, bool value);
    // Replaces the section by the list; an empty list erases the section.
    void writeStrings(const QString& section, const QStringList& lines);
    // "State" ("Normal" or "Maximized") and, when the geometry is not null, "Left", "Top", "Width"
    // and "Height".
    void writePlacement(const QString& section, const WindowPlacement& placement);

    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

private:
    struct Line
    {
        QString key;   // empty for a line that is not an entry (comment, blank, other text)
        QString value; // the stored (possibly escaped) text of an entry, or the whole other line
    };
    struct Section
    {
        QString name;
        bool hasHeader = true; // false for the lines before the first header
        std::vector<Line> lines;
    };

    void parse(const QString& text);
    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    Section& sectionForWriting(const QString& name);
    static const Line* findLine(const Section& section, const QString& key);
    static Line* findLine(Section& section, const QString& key);
    static bool isBlank(const Line& line);
    [[noreturn]] void broken(const QString& text, const QString& section, const QString& key) const;
    int readBounded(const QString& section, const QString& key, int missing, int low, int high,
                    const QString& what) const;

    QString m_path;
    QString m_lineEnd = QStringLiteral("\n");
    std::vector<Section> m_sections;
};

// The placement of a top-level widget (any QWidget; a template so this layer needs no GUI module).
template <typename Widget> WindowPlacement placementOf(const Widget& w, bool withGeometry = true)
{
    WindowPlacement p;
    p.maximized = w.isMaximized();
    const QRect client = w.isMaximized() ? w.normalGeometry() : w.geometry();
    if (withGeometry && client.isValid()) { // a window shown maximised from the start has none
        const QPoint frame = w.geometry().topLeft() - w.frameGeometry().topLeft();
        p.geometry = QRect(client.topLeft() - frame, client.size());
    }
    return p;
}

// The frame goes back where it was: a client position given back as a frame's (or the other way
// round) would shift the window by its frame at every restore. With a valid `area` (the screen's
// room) a placement stored on a larger screen, or beside this one, is fitted to lie on it whole.
template <typename Widget> void applyPlacement(Widget& w, const WindowPlacement& p, const QRect& area = {})
{
    if (p.geometry.isValid()) {
        QRect client = p.geometry; // the frame's position, the client's size
        if (area.isValid()) {
            const QSize frame = frameAllowance(w.frameGeometry().size(), w.geometry().size());
            const QRect outer =
                fittedInto(QRect(client.topLeft(), client.size() + frame), area, w.minimumSize() + frame);
            client = QRect(outer.topLeft(), outer.size() - frame);
        }
        w.resize(client.size());
        w.move(client.topLeft());
    }
    w.setWindowState(p.maximized ? (w.windowState() | Qt::WindowMaximized)
                                 : (w.windowState() & ~Qt::WindowMaximized));
}

} // namespace kestrel
