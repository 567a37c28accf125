/*
 * Implements VBScript's regular expression object on top of QRegularExpression. A pattern is first
 * rewritten by PatternTranslator, which raises the syntax errors it finds itself, then compiled on
 * first use and kept until a property is put. Test matches once; Execute and Replace share
 * matches(), which collects the results before any of them is used. Matching runs on a copy of the
 * text with lone surrogates replaced, while the results are cut from the script's own text by
 * position, so both must keep the same length. Match, SubMatches and Matches hold copies of what
 * they report and do not depend on the RegExp afterwards.
 */
#include "automation/script/RegExp.h"

#include "automation/script/Engine.h"
#include "automation/script/ScriptClock.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kestrel::script {

namespace {

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A character code for the pattern; a surrogate, which the engine cannot take alone, stands for
// the replacement character as in the texts matched (see withoutLoneSurrogates).
QString codePoint(uint value)
{
    if (value >= 0xD800 && value <= 0xDFFF)
        value = 0xFFFD;
    return u"\\x{%1}"_s.arg(value, 0, 16);
}

bool isClassEscape(QChar c)
{
    return QStringView(u"dDwWsS").contains(c);
}

// The engine refuses text with half a surrogate pair; such halves are matched as U+FFFD, one
// code unit for one, so that every position and length stays that of the script's text.
QString withoutLoneSurrogates(const QString& s)
{
    // Stays empty until the first lone half is found, so text without one is returned without
    // building a changed copy. The neighbours are read from `s`, not from `out`, so a replacement
    // made earlier cannot alter how a later half is judged.
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        bool lone = false;
        if (c.isHighSurrogate())
            lone = !(i + 1 < s.size() && s[i + 1].isLowSurrogate());
        else if (c.isLowSurrogate())
            lone = !(i > 0 && s[i - 1].isHighSurrogate());
        if (lone) {
            if (out.isEmpty())
                out = s;
            out[i] = QChar(0xFFFD);
        }
    }
    return out.isEmpty() ? s : out;
}

// The text of group `g` of a match, taken from the script's own text.
QString groupText(const QRegularExpressionMatch& m, int g, const QString& subject)
{
    // `subject` must have the same length as the text that was matched, since the positions are
    // applied to it directly. A group that took no part in the match has length 0 and gives an
    // empty string.
    return subject.mid(m.capturedStart(g), m.capturedLength(g));
}

// Rewrites VBScript's pattern dialect for PCRE (see RegExp.h).
class PatternTranslator
{
public:
    // Keeps a reference to the pattern, which must outlive the translator. The groups are counted
    // over the whole pattern before translation starts, so that a back reference can be told from
    // an octal code even when its group comes later.
    PatternTranslator(const QString& pattern, bool multiline)
        : m_p(pattern), m_n(pattern.size()), m_multiline(multiline), m_groups(countGroups())
    {
    }

    // Walks the pattern once, appending the translation to m_out. The helpers leave m_i on the
    // last character they used, because the loop then steps past it.
    QString run()
    {
        int depth = 0;
        // True when the item just written may take a quantifier. It is false at the start and
        // after "(", "|", "^", "$" or another quantifier, so "*a", "(+" and "a**" raise an error.
        bool canRepeat = false;
        for (m_i = 0; m_i < m_n; ++m_i) {
            const QChar c = m_p[m_i];
            switch (c.unicode()) {
            case u'\\':
                escape(false);
                canRepeat = true;
                break;
            case u'[':
                charClass();
                canRepeat = true;
                break;
            case u'(':
                if (m_i + 1 < m_n && m_p[m_i + 1] == u'?') {
                    // Non-capturing groups and the two lookaheads are accepted; any other "(?"
                    // form, such as "(?<" or "(?i", raises a syntax error before it can reach
                    // PCRE, which would give it a meaning.
                    if (m_i + 2 >= m_n ||
                        (m_p[m_i + 2] != u':' && m_p[m_i + 2] != u'=' && m_p[m_i + 2] != u'!'))
                        raise(err::RegExpSyntax);
                    m_out += m_p.mid(m_i, 3);
                    // Two steps here and one by the loop pass the three characters just copied.
                    m_i += 2;
                } else {
                    m_out += u'(';
                }
                ++depth;
                canRepeat = false;
                break;
            case u')':
                if (depth == 0)
                    raise(err::RegExpSyntax);
                --depth;
                m_out += u')';
                canRepeat = true;
                break;
            case u'|':
                m_out += u'|';
                canRepeat = false;
                break;
            case u'^':
                // With Multiline the lookbehind holds at the start of the text and after either \n
                // or \r: it fails only where the character before is something else.
                m_out += m_multiline ? u"(?<![^\\n\\r])"_s : u"^"_s;
                canRepeat = false;
                break;
            case u'$':
                // PCRE's own "$" also matches before a newline that ends the text. The lookahead
                // used without Multiline holds at the very end alone; the other one also holds
                // before each \n or \r.
                m_out += m_multiline ? u"(?![^\\n\\r])"_s : u"(?![\\s\\S])"_s;
                canRepeat = false;
                break;
            case u'.':
                // Written as a class so that the dot excludes \n alone; it still matches \r.
                m_out += u"[^\\n]"_s;
                canRepeat = true;
                break;
            case u'*':
            case u'+':
            case u'?':
                if (!canRepeat)
                    raise(err::RegExpQuantifier);
                m_out += c;
                quantifierEnd();
                canRepeat = false;
                break;
            case u'{': {
                // A brace that does not form a quantifier is literal: "a{,3}" has no first number,
                // so its brace is written as \{ and may itself be repeated.
                const qsizetype end = quantifierBraces();
                if (end < 0) {
                    m_out += u"\\{"_s;
                    canRepeat = true;
                    break;
                }
                if (!canRepeat)
                    raise(err::RegExpQuantifier);
                // Copies the quantifier from "{" to "}" and moves onto the "}", where
                // quantifierEnd() expects to be.
                m_out += m_p.mid(m_i, end - m_i + 1);
                m_i = end;
                quantifierEnd();
                canRepeat = false;
                break;
            }
            case u'}':
                m_out += u"\\}"_s;
                canRepeat = true;
                break;
            default:
                m_out += c;
                canRepeat = true;
                break;
            }
        }
        // An unclosed group is found only here, at the end of the pattern, while a ")" without a
        // "(" is raised where it stands.
        if (depth > 0)
            raise(err::RegExpExpectedParen);
        return m_out;
    }

private:
    // Capturing groups: every "(" outside a class not followed by "?".
    int countGroups() const
    {
        // Must read escapes and classes the way run() and charClass() do, or the numbers would not
        // fit the groups PCRE makes. In "\((a)[(](?:b)" the count is 1: the first parenthesis is
        // escaped, the third is in a class and the last does not capture.
        int groups = 0;
        bool inClass = false;
        for (qsizetype i = 0; i < m_n; ++i) {
            const QChar c = m_p[i];
            if (c == u'\\') {
                ++i;
            } else if (inClass) {
                if (c == u']')
                    inClass = false;
            } else if (c == u'[') {
                inClass = true;
                // Skips the "^" of a negated class, so that in "[^]" the "]" closes the class, as
                // in charClass().
                if (i + 1 < m_n && m_p[i + 1] == u'^')
                    ++i;
            } else if (c == u'(' && !(i + 1 < m_n && m_p[i + 1] == u'?')) {
                ++groups;
            }
        }
        return groups;
    }

    // After a quantifier: its lazy mark; a possessive mark is an error, as in VBScript.
    void quantifierEnd()
    {
        // Reads ahead from the last character of the quantifier. For "a+?" it consumes the "?"; a
        // further "?" is then refused by run(), since canRepeat is false.
        if (m_i + 1 < m_n && m_p[m_i + 1] == u'?') {
            m_out += u'?';
            ++m_i;
        }
        if (m_i + 1 < m_n && (m_p[m_i + 1] == u'+' || m_p[m_i + 1] == u'*'))
            raise(err::RegExpQuantifier);
    }

    // The position of the "}" of a quantifier {n}, {n,} or {n,m} at m_i; -1 when the brace is a
    // plain character.
    qsizetype quantifierBraces() const
    {
        qsizetype j = m_i + 1;
        const qsizetype firstDigit = j;
        while (j < m_n && isDigit(m_p[j]))
            ++j;
        if (j == firstDigit)
            return -1;
        if (j < m_n && m_p[j] == u',') {
            ++j;
            while (j < m_n && isDigit(m_p[j]))
                ++j;
        }
        if (j >= m_n || m_p[j] != u'}')
            return -1;
        // For "{3,1}" the upper bound is below the lower one, which is an error. "{3}" and "{3,}"
        // have no upper bound to compare and pass.
        const QStringList parts = m_p.mid(firstDigit, j - firstDigit).split(u',');
        if (parts.size() == 2 && !parts[1].isEmpty() && parts[1].toLongLong() < parts[0].toLongLong())
            raise(err::RegExpQuantifier);
        return j;
    }

    // Translates the class that opens at m_i and leaves m_i on its closing bracket. A class that
    // never closes raises RegExpExpectedBracket.
    void charClass()
    {
        qsizetype j = m_i + 1;
        const bool negated = j < m_n && m_p[j] == u'^';
        if (negated)
            ++j;
        if (j < m_n && m_p[j] == u']') { // [] matches nothing, [^] any character
            // PCRE would take a "]" in first place as a member of the class, so both empty forms
            // are replaced by expressions with the same meaning.
            m_out += negated ? u"[\\s\\S]"_s : u"(?!)"_s;
            m_i = j;
            return;
        }
        m_out += negated ? u"[^"_s : u"["_s;
        bool afterClassEscape = false;
        for (m_i = j; m_i < m_n; ++m_i) {
            const QChar c = m_p[m_i];
            if (c == u']') {
                m_out += u']';
                return;
            }
            // Worked out before escape() moves m_i. In "[a-\d]" the hyphen stands before a class
            // escape and in "[\d-a]" after one; they become "[a\-\d]" and "[\d\-a]".
            const bool classEscape = c == u'\\' && m_i + 1 < m_n && isClassEscape(m_p[m_i + 1]);
            // A range cannot end at \d or \w: the hyphen beside one is a character.
            const bool hyphenBesideClass =
                c == u'-' &&
                (afterClassEscape || (m_i + 2 < m_n && m_p[m_i + 1] == u'\\' && isClassEscape(m_p[m_i + 2])));
            // Updated after the hyphen test, which needs to know what the previous item was, not
            // the current one.
            afterClassEscape = classEscape;
            // A bare "[" is escaped because PCRE reads forms such as "[:alpha:]" inside a class as
            // a named set, where here they are plain characters.
            if (c == u'\\')
                escape(true);
            else if (hyphenBesideClass)
                m_out += u"\\-"_s;
            else if (c == u'[' || c == u'^')
                m_out += u'\\' + QString(c);
            else
                m_out += c;
        }
        raise(err::RegExpExpectedBracket);
    }

    // The escape at m_i; m_i ends on its last character.
    void escape(bool inClass)
    {
        // A backslash at the end of the pattern has nothing to escape and is a syntax error,
        // inside a class too.
        if (m_i + 1 >= m_n)
            raise(err::RegExpSyntax);
        const QChar e = m_p[++m_i];
        switch (e.unicode()) {
        case u'd':
        case u'D':
        case u'w':
        case u'W':
        case u's':
        case u'S':
        case u'f':
        case u'n':
        case u'r':
        case u't':
            m_out += u'\\' + QString(e);
            return;
        case u'b':
            // Inside a class \b is the backspace character; outside it is a word boundary.
            m_out += inClass ? u"\\x08"_s : u"\\b"_s;
            return;
        case u'B':
            m_out += inClass ? u"B"_s : u"\\B"_s;
            return;
        case u'v':
            // Given as a character code because PCRE's own \v stands for any vertical white space,
            // not for the vertical tab alone.
            m_out += u"\\x0b"_s;
            return;
        case u'c':
            if (m_i + 1 < m_n && m_p[m_i + 1].isLetter() && m_p[m_i + 1].unicode() < 128) {
                // The remainder by 32 gives the control code for both cases: "J" is 74 and "j" is
                // 106, and each gives 10, the line feed.
                m_out += codePoint(m_p[++m_i].unicode() % 32);
            } else {
                // Without an ASCII letter after it, the escape matches a backslash followed by
                // "c".
                m_out += u"\\\\c"_s;
            }
            return;
        case u'x':
        case u'u': {
            const int digits = e == u'x' ? 2 : 4;
            // The digits must all lie within the pattern and be hexadecimal. Otherwise the letter
            // stands for itself and what follows is read as ordinary pattern: "\x4" matches "x4",
            // while "\x41" matches "A".
            bool all = m_i + digits < m_n;
            for (int k = 1; all && k <= digits; ++k)
                all = isHex(m_p[m_i + k]);
            if (!all) {
                m_out += e;
                return;
            }
            m_out += codePoint(m_p.mid(m_i + 1, digits).toUInt(nullptr, 16));
            m_i += digits;
            return;
        }
        default:
            break;
        }
        if (isDigit(e)) {
            digitEscape(inClass);
            return;
        }
        // The backslash is kept for ASCII punctuation, which may be special to PCRE. It is dropped
        // before letters, since PCRE would give many of them a meaning or refuse them.
        if (e.unicode() < 128 && !e.isLetterOrNumber())
            m_out += u'\\' + QString(e);
        else
            m_out += e; // \A, \z, \p...: the letter itself
    }

    // \1...\99 refer back to a group when there are that many; otherwise an octal character code.
    void digitEscape(bool inClass)
    {
        const int first = m_p[m_i].digitValue();
        // With 12 groups or more, "\12" refers to group 12. With 3 groups it refers to group 1 and
        // the "2" is left for run() as a plain character. With none it falls through to the octal
        // code 10.
        if (!inClass && first > 0) {
            int n = first;
            if (m_i + 1 < m_n && isDigit(m_p[m_i + 1]) && n * 10 + m_p[m_i + 1].digitValue() <= m_groups) {
                n = n * 10 + m_p[m_i + 1].digitValue();
                ++m_i;
            }
            if (n <= m_groups) {
                // The condition tests whether the group has matched. If it has not, the reference
                // matches the empty string, where a plain PCRE reference would fail.
                m_out += u"(?(%1)\\g{%1})"_s.arg(n);
                return;
            }
        }
        // 8 and 9 are not octal digits, so without such a group the digit stands for itself.
        if (first > 7) {
            m_out += m_p[m_i];
            return;
        }
        // Takes at most three octal digits and stops before the value would pass 255: "\101" gives
        // 65, while "\400" gives 32 and leaves the last "0" as a plain character.
        uint value = uint(first);
        for (int k = 0; k < 2 && m_i + 1 < m_n && m_p[m_i + 1] >= u'0' && m_p[m_i + 1] <= u'7'; ++k) {
            const uint next = value * 8 + uint(m_p[m_i + 1].digitValue());
            if (next > 0377)
                break;
            value = next;
            ++m_i;
        }
        m_out += codePoint(value);
    }

    // m_p, m_n and m_groups must stay in this order: members are initialised as declared, and
    // countGroups() reads the first two.
    const QString& m_p;
    const qsizetype m_n;
    const bool m_multiline;
    const int m_groups;
    qsizetype m_i = 0;
    QString m_out;
};

Variant indexArg(std::span<Variant> args)
{
    if (args.size() != 1)
        raise(err::WrongArguments);
    return args[0];
}

// Indexes count from 0; a negative one or one past the end raises InvalidCall. Variants are
// returned as they are, while object references are wrapped in a Variant first.
template <class T> Variant itemAt(const std::vector<T>& items, std::span<Variant> args)
{
    const qint32 i = toLong(indexArg(args));
    if (i < 0 || size_t(i) >= items.size())
        raise(err::InvalidCall);
    if constexpr (std::is_same_v<T, Variant>)
        return items[size_t(i)];
    else
        return Variant::object(items[size_t(i)]);
}

class SubMatches : public ScriptObject
{
public:
    explicit SubMatches(std::vector<Variant> values) : m_values(std::move(values)) {}
    QString typeName() const override { return u"ISubMatches"_s; }
    Variant invoke(const QString& name, Invoke kind, std::span<Variant> args) override
    {
        const QString n = name.toLower();
        if (kind == Invoke::Let || kind == Invoke::Set)
            raise(err::NoSuchMember);
        // An empty name means the default member, so the collection can be indexed directly.
        if (n.isEmpty() || n == u"item")
            return itemAt(m_values, args);
        if (n == u"count")
            return Variant::lng(qint32(m_values.size()));
        raise(err::NoSuchMember);
    }
    std::vector<Variant> items() override { return m_values; }

private:
    std::vector<Variant> m_values;
};

class Match : public ScriptObject
{
public:
    Match(const QRegularExpressionMatch& m, int groups, const QString& subject)
        : m_value(groupText(m, 0, subject)), m_firstIndex(qint32(m.capturedStart(0)))
    {
        m_subMatches.reserve(size_t(groups));
        // `groups` comes from the compiled pattern, so the list has the same length for each
        // match. A group that took no part is stored as a default Variant, which keeps it apart
        // from one that matched an empty string.
        for (int g = 1; g <= groups; ++g)
            m_subMatches.push_back(m.capturedStart(g) < 0 ? Variant() : Variant(groupText(m, g, subject)));
    }
    QString typeName() const override { return u"IMatch2"_s; }
    Variant invoke(const QString& name, Invoke kind, std::span<Variant> args) override
    {
        const QString n = name.toLower();
        if (kind == Invoke::Let || kind == Invoke::Set)
            raise(err::NoSuchMember);
        if (n == u"submatches") { // m.SubMatches(i) is the default member of the collection
            // A new collection is built from the stored values on each access. Given an index, it
            // is asked for its default member at once, and its own checks apply to the arguments.
            auto subMatches = std::make_shared<SubMatches>(m_subMatches);
            if (args.empty())
                return Variant::object(std::move(subMatches));
            return subMatches->invoke(QString(), kind, args);
        }
        if (!args.empty())
            raise(err::WrongArguments);
        if (n.isEmpty() || n == u"value")
            return Variant(m_value);
        if (n == u"firstindex")
            return Variant::lng(m_firstIndex);
        // Length and FirstIndex count UTF-16 code units, so a character outside the basic plane
        // counts as two.
        if (n == u"length")
            return Variant::lng(qint32(m_value.size()));
        raise(err::NoSuchMember);
    }

private:
    QString m_value;
    qint32 m_firstIndex;
    std::vector<Variant> m_subMatches;
};

class Matches : public ScriptObject
{
public:
    explicit Matches(std::vector<ObjectRef> matches) : m_matches(std::move(matches)) {}
    QString typeName() const override { return u"IMatchCollection2"_s; }
    Variant invoke(const QString& name, Invoke kind, std::span<Variant> args) override
    {
        const QString n = name.toLower();
        if (kind == Invoke::Let || kind == Invoke::Set)
            raise(err::NoSuchMember);
        if (n.isEmpty() || n == u"item")
            return itemAt(m_matches, args);
        if (n == u"count")
            return Variant::lng(qint32(m_matches.size()));
        raise(err::NoSuchMember);
    }
    std::vector<Variant> items() override
    {
        std::vector<Variant> out;
        out.reserve(m_matches.size());
        for (const ObjectRef& m : m_matches)
            out.push_back(Variant::object(m));
        return out;
    }

private:
    std::vector<ObjectRef> m_matches;
};

class RegExp : public ScriptObject
{
public:
    explicit RegExp(Engine& engine) : m_engine(engine), m_engineAlive(engine.aliveFlag()) {}
    QString typeName() const override { return u"IRegExp2"_s; }

    Variant invoke(const QString& name, Invoke kind, std::span<Variant> args) override
    {
        const QString n = name.toLower();
        const bool put = kind == Invoke::Let || kind == Invoke::Set;
        if (n == u"pattern" || n == u"global" || n == u"ignorecase" || n == u"multiline") {
            // Putting a property takes exactly the new value, reading it takes no argument.
            if (args.size() != (put ? 1u : 0u))
                raise(err::WrongArguments);
            if (n == u"pattern")
                return property(put, args, m_pattern);
            return property(put, args,
                            n == u"global"       ? m_global
                            : n == u"ignorecase" ? m_ignoreCase
                                                 : m_multiline);
        }
        if (put)
            raise(err::NoSuchMember);
        if (n == u"test") {
            if (args.size() != 1)
                raise(err::WrongArguments);
            // Test looks for one match from the start of the text, whatever Global is set to.
            const QRegularExpression& re = compiled();
            const QString text = withoutLoneSurrogates(toStr(args[0]));
            // Must be created before the match and passed to charge() after it, so that it spans
            // the work being counted.
            const MatchCharge cost;
            const bool found = re.match(text).hasMatch();
            charge(cost, text.size());
            return Variant(found);
        }
        if (n == u"execute") {
            if (args.size() != 1)
                raise(err::WrongArguments);
            const QString subject = toStr(args[0]);
            const int groups = compiled().captureCount();
            std::vector<ObjectRef> found;
            // Each Match is given the original subject, not the text that was searched, so its
            // values show the script's own characters.
            for (const QRegularExpressionMatch& m : matches(subject))
                found.push_back(std::make_shared<Match>(m, groups, subject));
            return Variant::object(std::make_shared<Matches>(std::move(found)));
        }
        if (n == u"replace") {
            if (args.size() != 2)
                raise(err::WrongArguments);
            return Variant(replace(toStr(args[0]), args[1]));
        }
        raise(err::NoSuchMember);
    }

private:
    Variant property(bool put, std::span<Variant> args, QString& field)
    {
        // The compiled form depends on the properties, so a put drops it and the next use compiles
        // again. The pattern is not checked here: an error in it is raised by the next Test,
        // Execute or Replace.
        if (put) {
            field = toStr(args[0]);
            m_compiled.reset();
        }
        return Variant(field);
    }

    Variant property(bool put, std::span<Variant> args, bool& field)
    {
        if (put) {
            field = toBool(args[0]);
            m_compiled.reset();
        }
        return Variant(field);
    }

    // Matching counts against the script's step budget, so that a pattern that backtracks without
    // end over a long text ends the script as an endless loop does.
    void charge(const MatchCharge& cost, qsizetype subjectLength)
    {
        // The script object can outlive the engine that made it. The shared flag is tested first
        // because m_engine is a plain reference and must not be used once the engine is gone.
        if (*m_engineAlive)
            m_engine.chargeSteps(cost.steps(subjectLength));
    }

    const QRegularExpression& compiled()
    {
        if (m_compiled)
            return *m_compiled;
        // Lone surrogates are replaced in the pattern as they are in the text, so that the two
        // still match each other. Global has no part here; it is read in matches().
        QRegularExpression re(translatePattern(withoutLoneSurrogates(m_pattern), m_multiline),
                              m_ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                           : QRegularExpression::NoPatternOption);
        if (!re.isValid()) {
            const QString why = re.errorString();
            // Reversed ranges such as "[z-a]" are not checked by the translator but left to the
            // library. The error is chosen by the wording of its message, so this text must agree
            // with what the library reports.
            raise(why.contains(QLatin1String("range out of order")) ? err::RegExpInvalidRange
                                                                    : err::RegExpSyntax);
        }
        // Stored only once it is known to be valid, so a bad pattern raises its error again on
        // each use.
        m_compiled = std::move(re);
        return *m_compiled;
    }

    // The matches VBScript finds: the first, or with Global each next one from where the last
    // ended, one character further after an empty match.
    std::vector<QRegularExpressionMatch> matches(const QString& subject)
    {
        const QRegularExpression& re = compiled();
        const QString text = withoutLoneSurrogates(subject);
        std::vector<QRegularExpressionMatch> out;
        qsizetype pos = 0;
        // The end of the text is a valid start, for an empty match there. With Global, "a*" on
        // "baa" gives an empty match at 0, "aa" at 1 and an empty match at 3; the position then
        // becomes 4 and the loop ends.
        while (pos <= text.size()) {
            const MatchCharge cost;
            // The whole text is passed with an offset rather than its tail, so that lookbehinds
            // and "\b" see what comes before `pos` and "^" does not match there by mistake.
            QRegularExpressionMatch m = re.match(text, pos);
            charge(cost, text.size() - pos);
            if (!m.hasMatch())
                break;
            if (qint64(out.size()) >= MaxArrayElements)
                raise(err::OutOfMemory);
            const qsizetype end = m.capturedEnd(0);
            // Without the extra step an empty match would be found again at the same place without
            // end.
            pos = end == m.capturedStart(0) ? end + 1 : end;
            out.push_back(std::move(m));
            if (!m_global)
                break;
        }
        return out;
    }

    QString replace(const QString& subject, const Variant& with)
    {
        // All matches are found before any replacement is made, so a replacement function that
        // changes this object's properties does not affect which matches are replaced.
        const std::vector<QRegularExpressionMatch> found = matches(subject);
        // An object is called once per match through its default member; anything else, or an
        // object Variant without an object, is converted to replacement text.
        const ObjectRef function = with.isObject() ? with.rawObject() : nullptr;
        const QString text = function ? QString() : toStr(with);
        const int groups = compiled().captureCount();
        QString out;
        qsizetype last = 0;
        for (const QRegularExpressionMatch& m : found) {
            // Copies the unmatched text since the previous match. `last` then moves to the end of
            // this one, and what remains after the last match is added below the loop.
            out += QStringView(subject).mid(last, m.capturedStart(0) - last);
            if (function) {
                // A function reference gets the match, each submatch, the position and the text.
                std::vector<Variant> args;
                args.push_back(Variant(groupText(m, 0, subject)));
                for (int g = 1; g <= groups; ++g)
                    args.push_back(m.capturedStart(g) < 0 ? Variant() : Variant(groupText(m, g, subject)));
                args.push_back(Variant::lng(qint32(m.capturedStart(0))));
                args.push_back(Variant(subject));
                out += toStr(valueOf(function->invoke(QString(), Invoke::Get, args)));
            } else {
                expand(out, text, m, subject, groups);
            }
            // Checked after each match and not only at the end, because a short text with many
            // matches can grow very long.
            checkLength(out.size());
            last = m.capturedEnd(0);
        }
        out += QStringView(subject).mid(last);
        checkLength(out.size());
        return out;
    }

    // The replacement text with $1...$99, $&, $`, $' and $$ put in.
    static void expand(QString& out, const QString& text, const QRegularExpressionMatch& m,
                       const QString& subject, int groups)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text[i];
            // A "$" at the end of the replacement text has nothing after it and is kept.
            if (c != u'$' || i + 1 >= n) {
                out += c;
                continue;
            }
            const QChar d = text[i + 1];
            if (d == u'$') {
                out += u'$';
                ++i;
            } else if (d == u'&') {
                out += groupText(m, 0, subject);
                ++i;
            } else if (d == u'`') {
                out += QStringView(subject).left(m.capturedStart(0));
                ++i;
            } else if (d == u'\'') {
                out += QStringView(subject).mid(m.capturedEnd(0));
                ++i;
            } else if (isDigit(d)) {
                int g = d.digitValue();
                qsizetype used = 1;
                // Two digits are taken when they name an existing group. With 3 groups "$12" is
                // group 1 followed by "2", with 12 groups it is group 12, and "$01" is group 1.
                if (i + 2 < n && isDigit(text[i + 2]) && g * 10 + text[i + 2].digitValue() >= 1 &&
                    g * 10 + text[i + 2].digitValue() <= groups) {
                    g = g * 10 + text[i + 2].digitValue();
                    used = 2;
                }
                // For "$0" or a group the pattern lacks, the "$" is kept and its digits follow as
                // ordinary text, since `i` has not moved past them.
                if (g < 1 || g > groups) {
                    out += c;
                    continue;
                }
                out += groupText(m, g, subject);
                i += used;
            } else {
                out += c;
            }
        }
    }

    Engine& m_engine;
    std::shared_ptr<bool> m_engineAlive;
    QString m_pattern;
    bool m_global = false;
    bool m_ignoreCase = false;
    bool m_multiline = false;
    std::optional<QRegularExpression> m_compiled;
};

} // namespace

// Raises the errors the translator detects; a pattern that passes can still be refused when the
// library compiles it, as compiled() checks.
QString translatePattern(const QString& pattern, bool multiline)
{
    return PatternTranslator(pattern, multiline).run();
}

ObjectRef makeRegExp(Engine& engine)
{
    return std::make_shared<RegExp>(engine);
}

} // namespace kestrel::script
