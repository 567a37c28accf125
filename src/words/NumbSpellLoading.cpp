#include "words/NumbSpellLoading.h"

#include "data/TextFile.h"
#include "words/NumbSpell.h"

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
    void line(const QString& text)
    {
        const QString trimmed = trimmedLine(text);
        if (trimmed.startsWith(QLatin1Char(';')))
            return;
        if (trimmed.startsWith(QLatin1Char('['))) {
            m_section = sectionName(trimmed);
            return;
        }
        value(text);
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
};

} // namespace

void fromFile(const QString& fileName)
{
    QByteArray bytes = readFileBytes(fileName);
    const qsizetype end = bytes.indexOf('\x1A'); // Ctrl+Z ends the text
    if (end >= 0)
        bytes.truncate(end);
    Loader loader;
    const QStringList lines = splitLines(decodeText(bytes));
    for (const QString& line : lines)
        loader.line(line);
}

} // namespace kestrel::NumbSpellLoading
