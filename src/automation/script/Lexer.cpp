/*
 * Turns script text into a flat token vector in one left-to-right pass, where each call of next()
 * consumes one piece of text and adds at most one token. The first character picks the branch, and
 * all branches share m_pos, m_start and m_space; each must move m_pos forward before it returns,
 * or run() would loop forever. Literals are converted to Variant values on the spot. The first
 * error throws a ScriptError with its line and column, so no partial token list is returned.
 */
#include "automation/script/Lexer.h"

#include "automation/script/ScriptError.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace kestrel::script {

namespace {

class Lexer
{
public:
    // The reserve is an estimate of one token per three characters, so 300 characters reserve 108
    // slots; the vector still grows for denser text.
    explicit Lexer(const QString& text) : m_s(text) { m_tokens.reserve(size_t(text.size() / 3 + 8)); }

    std::vector<Token> run()
    {
        while (m_pos < m_s.size())
            next();
        // Even an empty script yields these two tokens, so the parser can demand a statement end
        // after the last statement and always has a last token to stop on.
        push(Tok::EndOfStatement, QString());
        push(Tok::EndOfText, QString());
        return std::move(m_tokens);
    }

private:
    // Reports the place where scanning stands (m_pos), not the start of the token. Columns count
    // from 1.
    [[noreturn]] void fail(int number)
    {
        ScriptError e(number);
        e.line = m_line;
        e.column = int(m_pos - m_lineStart) + 1;
        throw e;
    }

    // Past the end this gives a null character, which matches none of the characters tested here,
    // so look-ahead needs no bounds check of its own.
    QChar at(qsizetype i) const { return i < m_s.size() ? m_s[i] : QChar(); }

    // The column comes from m_start, which must still point at the first character of the token.
    // The pending m_space flag is handed to this token and cleared. The returned reference holds
    // only until the next push, which may reallocate the vector.
    Token& push(Tok kind, QString text)
    {
        Token t;
        t.kind = kind;
        t.lower = kind == Tok::Name ? text.toLower() : text;
        t.text = std::move(text);
        t.line = m_line;
        t.column = int(m_start - m_lineStart) + 1;
        t.spaceBefore = m_space;
        m_space = false;
        m_tokens.push_back(std::move(t));
        return m_tokens.back();
    }

    bool atStatementStart() const { return m_tokens.empty() || m_tokens.back().kind == Tok::EndOfStatement; }

    void newLine()
    {
        ++m_line;
        m_lineStart = m_pos;
    }

    void skipToEndOfLine()
    {
        while (m_pos < m_s.size() && m_s[m_pos] != u'\n' && m_s[m_pos] != u'\r')
            ++m_pos;
    }

    void next()
    {
        m_start = m_pos;
        const QChar c = m_s[m_pos];
        if (c == u' ' || c == u'\t' || c == QChar(0xA0)) {
            ++m_pos;
            m_space = true;
            return;
        }
        if (c == u'\r' || c == u'\n') {
            ++m_pos;
            // A carriage return followed by a line feed is one break, so it counts as one line.
            if (c == u'\r' && at(m_pos) == u'\n')
                ++m_pos;
            // Pushed before newLine(), so the token carries the position of the line it ends.
            push(Tok::EndOfStatement, u"\n"_s);
            newLine();
            return;
        }
        if (c == u':') {
            ++m_pos;
            push(Tok::EndOfStatement, u":"_s);
            return;
        }
        if (c == u'\'') {
            // The line break itself stays unread, and the next call turns it into the statement
            // end.
            skipToEndOfLine();
            return;
        }
        if (c == u'_' && !(at(m_pos + 1).isLetterOrNumber() || at(m_pos + 1) == u'_')) {
            // Line continuation: an underscore with only blanks after it before the line break.
            qsizetype p = m_pos + 1;
            while (at(p) == u' ' || at(p) == u'\t')
                ++p;
            if (at(p) == u'\r' || at(p) == u'\n' || p >= m_s.size()) {
                m_pos = p;
                if (at(m_pos) == u'\r')
                    ++m_pos;
                if (at(m_pos) == u'\n')
                    ++m_pos;
                // No token is pushed, so the statement simply goes on, while line and column
                // counting moves to the new line. The break counts as a blank for the next token.
                newLine();
                m_space = true;
                return;
            }
            fail(err::InvalidCharacter);
        }
        if (c == u'"') {
            lexString();
            return;
        }
        if (c == u'#') {
            lexDate();
            return;
        }
        if (c.isDigit() || (c == u'.' && at(m_pos + 1).isDigit())) {
            lexNumber();
            return;
        }
        // lexRadix() refuses when no valid digit follows, so "a &hot" falls through to the
        // operator "&" and the name "hot".
        if (c == u'&' && (at(m_pos + 1).toUpper() == u'H' || at(m_pos + 1).toUpper() == u'O')) {
            if (lexRadix())
                return;
        }
        if (c.isLetter()) {
            lexName();
            return;
        }
        if (c == u'[') {
            const qsizetype end = m_s.indexOf(u']', m_pos);
            if (end < 0)
                fail(err::ExpectedIdentifier);
            m_pos = end + 1;
            // The brackets are cut off: "[my name]" becomes one name with a blank in it.
            push(Tok::Name, m_s.mid(m_start + 1, end - m_start - 1));
            return;
        }
        const QChar c2 = at(m_pos + 1);
        // Tested before the single characters, otherwise "<=" would come out as "<" and "=".
        if ((c == u'<' && (c2 == u'>' || c2 == u'=')) || (c == u'>' && c2 == u'=') ||
            (c == u'=' && (c2 == u'<' || c2 == u'>'))) {
            m_pos += 2;
            // "=<" and "=>" are the same operators as "<=" and ">=".
            QString op = c == u'=' ? QString(c2) + u'=' : QString(c) + c2;
            push(Tok::Op, op);
            return;
        }
        switch (c.unicode()) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '\\':
        case '^':
        case '&':
        case '=':
        case '<':
        case '>':
        case '(':
        case ')':
        case ',':
        case '.':
            ++m_pos;
            push(Tok::Op, QString(c));
            return;
        default:
            break;
        }
        fail(err::InvalidCharacter);
    }

    // A doubled quote stands for one quote inside the text, so "a""b" gives a"b. A line break or
    // the end of the text before the closing quote is an error.
    void lexString()
    {
        QString value;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_s.size() || m_s[m_pos] == u'\n' || m_s[m_pos] == u'\r')
                fail(err::UnterminatedString);
            if (m_s[m_pos] == u'"') {
                if (at(m_pos + 1) == u'"') {
                    value += u'"';
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            value += m_s[m_pos++];
        }
        Token& t = push(Tok::String, QString());
        t.value = Variant(std::move(value));
    }

    void lexDate()
    {
        const qsizetype end = m_s.indexOf(u'#', m_pos + 1);
        const qsizetype eol = m_s.indexOf(u'\n', m_pos + 1);
        if (end < 0 || (eol >= 0 && eol < end))
            fail(err::Syntax);
        double d = 0;
        if (!parseDate(m_s.mid(m_pos + 1, end - m_pos - 1), d, true))
            fail(err::Syntax);
        m_pos = end + 1;
        Token& t = push(Tok::Date, QString());
        t.value = Variant::date(d);
    }

    void lexNumber()
    {
        qsizetype p = m_pos;
        bool isFloat = false;
        while (at(p).isDigit())
            ++p;
        if (at(p) == u'.') {
            isFloat = true;
            ++p;
            while (at(p).isDigit())
                ++p;
        }
        // The E belongs to the number only if a digit follows, directly or after a sign, as in 1e5
        // or 1e-5. Adding 2 skips the E and that sign or first digit.
        if (at(p).toUpper() == u'E' &&
            (at(p + 1).isDigit() || ((at(p + 1) == u'+' || at(p + 1) == u'-') && at(p + 2).isDigit()))) {
            isFloat = true;
            p += 2;
            while (at(p).isDigit())
                ++p;
        }
        const QString text = m_s.mid(m_pos, p - m_pos);
        m_pos = p;
        // Makes "12abc" an error instead of a number followed by a name.
        if (at(m_pos).isLetter() || at(m_pos) == u'_')
            fail(err::ExpectedEndOfStatement);
        Token& t = push(Tok::Number, text);
        const double d = text.toDouble();
        if (!std::isfinite(d))
            fail(err::InvalidNumber);
        // 2147483647 stays integral; 2147483648 is too large and becomes a double, and so do 1.0
        // and 1e3 because of how they are written.
        if (!isFloat && d <= 2147483647.0)
            t.value = Variant::fromInt64(qint64(d));
        else
            t.value = Variant(d);
    }

    bool lexRadix()
    {
        const QChar kind = at(m_pos + 1).toUpper();
        const int base = kind == u'H' ? 16 : 8;
        qsizetype p = m_pos + (kind == u'H' || kind == u'O' ? 2 : 1);
        const qsizetype digits = p;
        while (p < m_s.size() && (base == 16 ? m_s[p].unicode() < 128 && isxdigit(m_s[p].unicode())
                                             : m_s[p] >= u'0' && m_s[p] <= u'7'))
            ++p;
        if (p == digits)
            return false;
        bool ok = false;
        const qulonglong u = m_s.mid(digits, p - digits).toULongLong(&ok, base);
        if (!ok || u > 0xFFFFFFFFull)
            fail(err::InvalidNumber);
        m_pos = p;
        if (at(m_pos) == u'&')
            ++m_pos;
        Token& t = push(Tok::Number, m_s.mid(m_start, m_pos - m_start));
        // Up to 0xFFFF the bits are read as a signed 16-bit value: &H7FFF is 32767 and &HFFFF is
        // -1. Above that they are read as signed 32 bits: &H10000 is 65536 and &HFFFFFFFF is -1.
        if (u <= 0xFFFF)
            t.value = Variant::integer(qint16(quint16(u)));
        else
            t.value = Variant::lng(qint32(quint32(u)));
        return true;
    }

    void lexName()
    {
        qsizetype p = m_pos;
        while (p < m_s.size() && (m_s[p].isLetterOrNumber() || m_s[p] == u'_'))
            ++p;
        const QString name = m_s.mid(m_pos, p - m_pos);
        m_pos = p;
        // "rem" starts a comment only where a statement can start, so in "x.rem" it remains a
        // name.
        if (name.compare(QLatin1String("rem"), Qt::CaseInsensitive) == 0 && atStatementStart()) {
            skipToEndOfLine();
            return;
        }
        push(Tok::Name, name);
    }

    // Held by reference, so the text must outlive the lexer; tokenize() uses both within one
    // expression.
    const QString& m_s;
    qsizetype m_pos = 0;
    qsizetype m_start = 0;
    qsizetype m_lineStart = 0;
    int m_line = 1;
    bool m_space = true;
    std::vector<Token> m_tokens;
};

} // namespace

std::vector<Token> tokenize(const QString& text)
{
    return Lexer(text).run();
}

} // namespace kestrel::script
