#include "words/NumbSpellLoading.h"

#include "data/TextFile.h"
#include "words/NumbSpell.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace kestrel::NumbSpellLoading {

namespace {

// Blanks and control characters, as the classification of lines trims them.
QString trimmedLine(const QString& line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && line.at(end - 1).unicode() <= 0x20)
        --end;
    return line.mid(begin, end - begin);
}

// The name of a header line (trimmed text beginning with "["): up to the first "]", or empty when
// there is none.
QString sectionName(const QString& trimmed)
{
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    return close < 0 ? QString() : trimmed.mid(1, close - 1);
}

class Loader
{
public:
    explicit Loader(QString fileName) : m_fileName(std::move(fileName)) {}

    void line(const QString& text, int number)
    {
        const QString trimmed = trimmedLine(text);
        if (trimmed.startsWith(QLatin1Char(';')))
            return;
        if (trimmed.startsWith(QLatin1Char('['))) {
            m_section = sectionName(trimmed);
            return;
        }
        try {
            value(text);
        } catch (const RangeError&) {
            throw RangeError(u"Файл \"%1\", строка %2: лишнее значение в разделе [%3] (%4)"_s.arg(
                QDir::toNativeSeparators(m_fileName), QString::number(number), m_section, capacityText()));
        }
    }

private:
    // Running slot counters per section; a repeated section continues where it stopped.
    int m_thous = 0; // 0..11: row 1 form 1, row 1 form 2, ..., row 4 form 3
    int m_thGender = ThGender.first;
    int m_first20M = First20M.first;
    int m_first20MFemale = First20MFemale.first;
    int m_decim = Decim.first;
    int m_hundr = Hundr.first;
    QString m_section;
    const QString m_fileName;

    void value(const QString& word)
    {
        if (m_section == u"Thous") {
            const int slot = m_thous++;
            Thous[Thous.first + slot / 3][std::size_t(slot % 3)] = word;
        } else if (m_section == u"ThGender") {
            ThGender[m_thGender++] = word == u"Male" ? Gender::Male : Gender::Female;
        } else if (m_section == u"First20M") {
            First20M[m_first20M++] = word;
        } else if (m_section == u"First20MFemale") {
            First20MFemale[m_first20MFemale++] = word;
        } else if (m_section == u"Decim") {
            Decim[m_decim++] = word;
        } else if (m_section == u"Hundr") {
            Hundr[m_hundr++] = word;
        }
        // Values of any other section, or before the first header, are ignored.
    }

    // How many values the current section takes.
    QString capacityText() const
    {
        int capacity = 0;
        if (m_section == u"Thous")
            capacity = Thous.size * 3;
        else if (m_section == u"ThGender")
            capacity = ThGender.size;
        else if (m_section == u"First20M")
            capacity = First20M.size;
        else if (m_section == u"First20MFemale")
            capacity = First20MFemale.size;
        else if (m_section == u"Decim")
            capacity = Decim.size;
        else if (m_section == u"Hundr")
            capacity = Hundr.size;
        return u"наибольшее число значений: %1"_s.arg(capacity);
    }
};

} // namespace

void fromFile(const QString& fileName)
{
    QByteArray bytes = readFileBytes(fileName);
    const qsizetype end = bytes.indexOf('\x1A'); // Ctrl+Z ends the text
    if (end >= 0)
        bytes.truncate(end);
    Loader loader(fileName);
    int badLine = 0;
    const QStringList lines = decodeLines(bytes, badLine);
    for (int i = 0; i < lines.size(); ++i)
        loader.line(lines.at(i), i + 1);
    // The lines before an undecodable one stay loaded, as before a line that overfills a table.
    if (badLine > 0)
        throw invalidUtf8Error(fileName, badLine);
}

} // namespace kestrel::NumbSpellLoading
