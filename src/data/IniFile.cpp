/*
 * Holds an ini file in memory as ordered sections of lines and locates the settings folder and its
 * files. The constructor parses the file; comments, blank lines and unreadable lines are kept as
 * raw text with an empty key, so that save() can write them back in place. The readers get their
 * text through value(), which undoes the escaping, and the writers end in writeString(), which
 * applies it. Writes change only the memory until save() is called. Section and key names match
 * without regard to letter case.
 */
#include "data/IniFile.h"

#include "data/Error.h"
#include "data/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

// Marks a stored value as escaped. A plain value that happens to begin with it is escaped too, or
// unescape() would change it on reading.
const QString kEscapedPrefix = u"@Text("_s;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// Blanks and control characters, as the reader trims them from keys and values.
bool isTrimmed(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0x7F;
}

QString trimmed(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isTrimmed(s.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

// Finds the values that a plain line would not give back: the parser trims blanks at both ends,
// and a line break would split the line. A backslash alone needs nothing, so C:\new is stored as
// it is and read back unchanged, having no prefix.
bool needsEscape(const QString& value)
{
    if (value.isEmpty())
        return false;
    if (isTrimmed(value.front()) || isTrimmed(value.back()) || value.startsWith(kEscapedPrefix))
        return true;
    for (const QChar c : value) {
        if (isControl(c))
            return true;
    }
    return false;
}

// A value with a blank in front, " a)", is stored as "@Text( a))". The inner bracket needs no
// escape, because unescape() cuts off only the last character.
QString escape(const QString& value)
{
    QString out = kEscapedPrefix;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += u"\\\\"_s;
            break;
        case '\n':
            out += u"\\n"_s;
            break;
        case '\r':
            out += u"\\r"_s;
            break;
        case '\t':
            out += u"\\t"_s;
            break;
        default:
            // Control characters end at 0x7F, so two hex digits are enough: character 7 becomes
            // \x07. The fixed width tells unescape() where the code stops.
            if (isControl(c))
                out += u"\\x%1"_s.arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char(')');
    return out;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The inverse of escape(); an escape it does not know is kept as written.
QString unescape(const QString& stored)
{
    if (!stored.startsWith(kEscapedPrefix) || !stored.endsWith(QLatin1Char(')')))
        return stored;
    const QString body = stored.mid(kEscapedPrefix.size(), stored.size() - kEscapedPrefix.size() - 1);
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // A lone backslash at the very end has nothing to escape and stays as text.
        if (c != u'\\' || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        const QChar e = body.at(i + 1);
        if (e == u'\\') {
            out += u'\\';
        } else if (e == u'n') {
            out += u'\n';
        } else if (e == u'r') {
            out += u'\r';
        } else if (e == u't') {
            out += u'\t';
        } else if (e == u'x' && i + 3 < body.size() && hexValue(body.at(i + 2)) >= 0 &&
                   hexValue(body.at(i + 3)) >= 0) {
            out += QChar(char16_t(hexValue(body.at(i + 2)) * 16 + hexValue(body.at(i + 3))));
            // An \x escape takes four characters: two are skipped here, one by the ++i below and
            // one by the loop.
            i += 2;
        } else {
            out += c;
            out += e;
        }
        ++i;
    }
    return out;
}

// Refuses names that would not survive a save and a new parse: the header ends at the first ']',
// blanks around the name are trimmed, and a line break would split it.
void checkSectionName(const QString& name)
{
    bool bad = name.isEmpty() || name != trimmed(name) || name.contains(QLatin1Char(']'));
    for (const QChar c : name)
        bad = bad || isControl(c);
    if (bad)
        throw Error(u"Недопустимое имя раздела ini-файла: \"%1\""_s.arg(name));
}

// The parser cuts a line at its first '=' and takes a leading '[' for a header and ';' for a
// comment, so a key with any of these would come back as something else.
void checkKey(const QString& key)
{
    bool bad = key.isEmpty() || key != trimmed(key) || key.contains(QLatin1Char('=')) ||
               key.startsWith(QLatin1Char('[')) || key.startsWith(QLatin1Char(';'));
    for (const QChar c : key)
        bad = bad || isControl(c);
    if (bad)
        throw Error(u"Недопустимое имя ключа ini-файла: \"%1\""_s.arg(key));
}

const QString kState = u"State"_s;
const QString kLeft = u"Left"_s;
const QString kTop = u"Top"_s;
const QString kWidth = u"Width"_s;
const QString kHeight = u"Height"_s;

} // namespace

QString settingsFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over like an unset one; otherwise the folder would
    // depend on the current directory.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + u"/.config"_s;
    const QString folder = base + u"/Kestrel"_s;
    QDir().mkpath(folder);
    return folder;
}

// The size is cut to the area first and raised to the minimum after, so the minimum wins even in a
// smaller area. The rectangle is then pushed inside: with an area 1920 wide from 0, a window 400
// wide at 1800 moves to 1520.
QRect fittedInto(const QRect& outer, const QRect& area, const QSize& minimum)
{
    QRect r(outer.topLeft(), outer.size().boundedTo(area.size()).expandedTo(minimum));
    // QRect::right() is left + width - 1, hence the + 1. The max() keeps the upper bound from
    // falling below the lower one when the window is wider than the area, which std::clamp does
    // not allow; such a window starts at the area's left edge.
    r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() + 1 - r.width())));
    r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() + 1 - r.height())));
    return r;
}

// A frame of 816x638 around a client of 800x600 gives 16x38. If either difference is not positive,
// isEmpty() holds and the fixed 16x40 replaces both.
QSize frameAllowance(const QSize& frame, const QSize& client)
{
    const QSize added = frame - client;
    return added.isEmpty() ? QSize(16, 40) : added;
}

// Looks for an existing file whose name differs at most in letter case, so that on a
// case-sensitive file system a second file is not started beside it. With no match the path is
// built from the name as given, and the file need not exist.
QString settingsFile(const QString& name)
{
    const QDir folder(settingsFolder());
    const QStringList present = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : present) {
        if (sameName(entry, name))
            return folder.filePath(entry);
    }
    return folder.filePath(name);
}

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    if (QFileInfo::exists(m_path))
        parse(readTextFile(m_path));
}

void IniFile::parse(const QString& text)
{
    // The first line break decides for the whole file: save() ends every line in the same way,
    // even if the file mixed both kinds.
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    if (firstBreak > 0 && text.at(firstBreak - 1) == u'\r')
        m_lineEnd = u"\r\n"_s;

    // The lines before the first header go into this section without a header, which findSection()
    // does not return under any name.
    m_sections.push_back(Section{QString(), false, {}});
    Section* current = &m_sections.back();
    const QStringList lines = splitLines(text);
    for (const QString& raw : lines) {
        const QString line = trimmed(raw);
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // A header without ']' takes the rest of the line as its name; text after a ']' is not
            // kept.
            const QString name = trimmed(close < 0 ? line.mid(1) : line.mid(1, close - 1));
            // A section that comes again continues the first one, as lookups see only that.
            current = findSection(name);
            if (!current) {
                m_sections.push_back(Section{name, true, {}});
                // Taken again after the push_back, so that `current` does not point into storage
                // the container has left.
                current = &m_sections.back();
            }
            continue;
        }
        // Only the first '=' divides, so "a=b=c" gives the key "a" and the value "b=c". A line
        // that starts with '=' has no key and is kept raw.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? trimmed(line.left(eq)) : QString();
        if (key.isEmpty() || line.startsWith(QLatin1Char(';')))
            current->lines.push_back(Line{QString(), raw});
        else
            current->lines.push_back(Line{key, trimmed(line.mid(eq + 1))});
    }
}

// Raw lines go out as they were read, while entries are rebuilt from their trimmed parts: "A = 1"
// is saved as "A=1".
void IniFile::save() const
{
    QString text;
    for (const Section& section : m_sections) {
        if (section.hasHeader)
            text += QLatin1Char('[') + section.name + QLatin1Char(']') + m_lineEnd;
        for (const Line& line : section.lines) {
            if (line.key.isEmpty())
                text += line.value + m_lineEnd;
            else
                text += line.key + QLatin1Char('=') + line.value + m_lineEnd;
        }
    }
    writeTextFile(m_path, text);
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& s : m_sections) {
        if (s.hasHeader && sameName(s.name, name))
            return &s;
    }
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

IniFile::Section& IniFile::sectionForWriting(const QString& name)
{
    checkSectionName(name);
    if (Section* s = findSection(name))
        return *s;
    // Keep sections apart by a blank line, as hand-written files usually are.
    if (!m_sections.empty()) {
        Section& last = m_sections.back();
        if (!last.lines.empty() && !isBlank(last.lines.back()))
            last.lines.push_back(Line{QString(), QString()});
    }
    m_sections.push_back(Section{name, true, {}});
    return m_sections.back();
}

bool IniFile::isBlank(const Line& line)
{
    return line.key.isEmpty() && trimmed(line.value).isEmpty();
}

// Returns the first line with the key, so when a key is repeated the later lines have no effect on
// reading.
const IniFile::Line* IniFile::findLine(const Section& section, const QString& key)
{
    for (const Line& line : section.lines) {
        if (!line.key.isEmpty() && sameName(line.key, key))
            return &line;
    }
    return nullptr;
}

IniFile::Line* IniFile::findLine(Section& section, const QString& key)
{
    return const_cast<Line*>(findLine(std::as_const(section), key));
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return value(section, key).has_value();
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section& s : m_sections) {
        if (s.hasHeader)
            names << s.name;
    }
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section)) {
        for (const Line& line : s->lines) {
            if (!line.key.isEmpty())
                names << line.key;
        }
    }
    return names;
}

// Tells a missing key from an empty value: "Key=" yields an empty string, not nullopt. The numeric
// readers therefore use their default only when the key is absent and throw on an empty value.
std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    const Line* line = findLine(*s, key);
    if (!line)
        return std::nullopt;
    return unescape(line->value);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const std::optional<QString> text = value(section, key);
    if (!text)
        return defaultValue;
    bool ok = false;
    const int n = text->toInt(&ok, 10);
    if (!ok)
        throw ConvertError::notInteger(*text);
    return n;
}

double IniFile::readFloat(const QString& section, const QString& key, double defaultValue) const
{
    const std::optional<QString> text = value(section, key);
    if (!text)
        return defaultValue;
    bool ok = false;
    // The C locale matches writeFloat(), so the decimal point in the file does not depend on the
    // user's locale.
    const double d = QLocale::c().toDouble(*text, &ok);
    if (!ok)
        throw ConvertError::notFloat(*text);
    return d;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    const std::optional<QString> text = value(section, key);
    if (!text)
        return defaultValue;
    // Besides the two words in any letter case, a whole number is accepted: 0 is false and others
    // are true.
    if (sameName(*text, u"True"_s))
        return true;
    if (sameName(*text, u"False"_s))
        return false;
    bool ok = false;
    const int n = text->toInt(&ok, 10);
    if (!ok)
        throw ConvertError(u"'%1' — неверное логическое значение"_s.arg(*text));
    return n != 0;
}

// All four arguments are put in by one arg() call, so a '%' followed by a digit in the path or
// value is not taken for another place marker. It does not return, which readBounded() relies on.
void IniFile::broken(const QString& text, const QString& section, const QString& key) const
{
    throw BrokenSettingError(
        text.arg(QDir::toNativeSeparators(m_path), section, key, value(section, key).value_or(QString())));
}

// The integer under `key`, `missing` when there is none; BrokenSettingError with `what` when it is
// not a number from `low` to `high`.
int IniFile::readBounded(const QString& section, const QString& key, int missing, int low, int high,
                         const QString& what) const
{
    const std::optional<QString> text = value(section, key);
    if (!text)
        return missing;
    bool ok = false;
    const int n = text->toInt(&ok, 10);
    if (!ok || n < low || n > high)
        broken(what, section, key);
    return n;
}

QStringList IniFile::readStrings(const QString& section) const
{
    const QString countKey = u"Count"_s;
    // The items can be no more than the section's other keys: a count beyond them is broken.
    const int room = std::max(0, int(keys(section).size()) - (contains(section, countKey) ? 1 : 0));
    const int count = readBounded(section, countKey, 0, 0, room,
                                  u"Испорчен список в файле настроек \"%1\": раздел [%2], ключ "
                                  "%3=%4. Оставлены значения по умолчанию."_s);
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << readString(section, u"Item%1"_s.arg(i));
    return lines;
}

// State decides whether there is a placement at all. Without both Width and Height the geometry
// stays unset, but the maximized flag is still returned; a missing Left or Top counts as 0.
std::optional<WindowPlacement> IniFile::readPlacement(const QString& section) const
{
    const std::optional<QString> state = value(section, kState);
    if (!state)
        return std::nullopt;
    WindowPlacement p;
    p.maximized = sameName(*state, u"Maximized"_s);
    if (contains(section, kWidth) && contains(section, kHeight)) {
        // The window system's coordinates are 16-bit: anything beyond is no placement on a screen
        // (a size below 1 is harmless: the window keeps its minimum size).
        const QString what = u"Неверное положение окна в файле настроек \"%1\": раздел [%2], "
                             "ключ %3=%4. Оставлено положение по умолчанию."_s;
        constexpr int limit = 32767;
        const int left = readBounded(section, kLeft, 0, -limit, limit, what);
        const int top = readBounded(section, kTop, 0, -limit, limit, what);
        const int width = readBounded(section, kWidth, 0, -limit, limit, what);
        const int height = readBounded(section, kHeight, 0, -limit, limit, what);
        p.geometry = QRect(left, top, width, height);
    }
    return p;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Checked before the section is looked up, so that a bad key does not leave a new empty
    // section behind.
    checkKey(key);
    Section& s = sectionForWriting(section);
    const QString stored = needsEscape(value) ? escape(value) : value;
    if (Line* line = findLine(s, key)) {
        line->value = stored;
        return;
    }
    // A new key goes in front of the blank lines that end the section, which keeps them as the gap
    // before the next header.
    auto pos = s.lines.end();
    while (pos != s.lines.begin() && isBlank(*std::prev(pos)))
        --pos;
    s.lines.insert(pos, Line{key, stored});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    // The shortest form that still reads back as the same double: 0.1 is written as 0.1.
    writeString(section, key, QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? u"True"_s : u"False"_s);
}

void IniFile::writeStrings(const QString& section, const QStringList& lines)
{
    // Clearing first removes the items of a longer earlier list, along with anything else in the
    // section. An empty list leaves no section, which readStrings() reads as an empty list again.
    eraseSection(section);
    if (lines.isEmpty())
        return;
    writeInteger(section, u"Count"_s, int(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        writeString(section, u"Item%1"_s.arg(i), lines.at(i));
}

void IniFile::writePlacement(const QString& section, const WindowPlacement& placement)
{
    writeString(section, kState, placement.maximized ? u"Maximized"_s : u"Normal"_s);
    // A null rectangle has no width and no height. Only the state is then updated, and coordinates
    // stored earlier stay in the file.
    if (placement.geometry.isNull())
        return;
    writeInteger(section, kLeft, placement.geometry.x());
    writeInteger(section, kTop, placement.geometry.y());
    writeInteger(section, kWidth, placement.geometry.width());
    writeInteger(section, kHeight, placement.geometry.height());
}

// One match is enough: parse() and sectionForWriting() add a header only when none of that name
// exists.
void IniFile::eraseSection(const QString& section)
{
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if (it->hasHeader && sameName(it->name, section)) {
            m_sections.erase(it);
            return;
        }
    }
}

// Removes the entry alone: comments around it stay, and so does the section, even when no key is
// left in it. A missing section or key changes nothing.
void IniFile::deleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s)
        return;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (!it->key.isEmpty() && sameName(it->key, key)) {
            s->lines.erase(it);
            return;
        }
    }
}

} // namespace kestrel
