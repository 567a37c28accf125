/*
 * Runs VBScript on one long-lived interpreter and turns results into text. needSc creates the
 * interpreter; evaluate and vatLine call it themselves, while executeStatement refuses to run
 * before it. vatLine assigns both amounts as script variables, then evaluates the joined
 * expression, so the order of those steps matters.
 */
#include "automation/script/ScriptHost.h"

#include <QLocale>
#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace kestrel::script {

namespace {

// Runs f and rethrows a ScriptError as ScriptHostError, keeping number, line and column; other
// exceptions pass through unchanged.
template <class F> auto guarded(F&& f)
{
    try {
        return f();
    } catch (const ScriptError& e) {
        throw ScriptHostError(e);
    }
}

} // namespace

ScriptHostError::ScriptHostError(const ScriptError& e)
    : kestrel::Error(e.message()), number(e.number), line(e.line), column(e.column)
{
}

ScriptHost& ScriptHost::shared()
{
    static ScriptHost host;
    return host;
}

void ScriptHost::needSc(const QString& language)
{
    if (language.compare(QLatin1String("VBScript"), Qt::CaseInsensitive) != 0)
        throw kestrel::Error(u"Script language '%1' is not available"_s.arg(language));
    // Created only once, so variables from earlier statements survive a repeated call.
    if (!m_interpreter) {
        m_interpreter = std::make_unique<Interpreter>();
        m_interpreter->setStepBudget(StepBudget);
        m_interpreter->setUi(m_ui);
    }
    m_language = language;
    m_allowUi = true;
    m_interpreter->setAllowUi(true);
}

void ScriptHost::executeStatement(const QString& statement)
{
    if (!m_interpreter)
        throw kestrel::Error(u"The script host has not been created"_s);
    guarded([&] {
        m_interpreter->execute(statement);
        return 0;
    });
}

Variant ScriptHost::evaluate(const QString& expression, const QString& language)
{
    needSc(language);
    return guarded([&] { return m_interpreter->eval(expression); });
}

QString ScriptHost::vatLine(double total, double nds, const QStringList& expressionLines,
                            const QString& language)
{
    needSc(language);
    // The amounts go in as source text, hence floatToVB: 1234.5 becomes the statement
    // Total=1234.5.
    executeStatement(u"Total="_s + floatToVB(total));
    executeStatement(u"NDS="_s + floatToVB(nds));
    QString expression;
    for (const QString& line : expressionLines)
        expression += line + u"\r\n"_s;
    return variantToText(evaluate(expression, language));
}

QString ScriptHost::floatToVB(double value)
{
    const QString point = QLocale().decimalPoint();
    QString text;
    if (value == 0 || !std::isfinite(value)) {
        text = value == 0 ? u"0"_s : QString::number(value);
    } else {
        // 15 significant digits: d.dddddddddddddde±x
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.14e", value);
        const QString s = QString::fromLatin1(buf);
        const bool negative = s.startsWith(u'-');
        const qsizetype e = s.indexOf(u'e');
        QString digits = s.mid(negative ? 1 : 0, e - (negative ? 1 : 0)).remove(u'.');
        const int exponent = s.mid(e + 1).toInt();
        while (digits.size() > 1 && digits.endsWith(u'0'))
            digits.chop(1);
        // Very large or small values take exponent form: 1.5e20 gives digits 15 and exponent 20,
        // hence 1.5E20 once the point is normalised.
        if (exponent >= 15 || std::fabs(value) < 0.00001) {
            text = digits.left(1);
            if (digits.size() > 1)
                text += point + digits.mid(1);
            text += u"E%1"_s.arg(exponent);
        } else if (exponent >= 0) {
            // For 1200 the digits are 12 and whole is 4, so two zeros are appended; for 1234.5 the
            // point goes after the fourth digit.
            const qsizetype whole = exponent + 1;
            if (digits.size() <= whole)
                text = digits + QString(whole - digits.size(), u'0');
            else
                text = digits.left(whole) + point + digits.mid(whole);
        } else {
            // For 0.05 the exponent is -2, so one zero stands between the point and the 5.
            text = u'0' + point + QString(-exponent - 1, u'0') + digits;
        }
        if (negative)
            text.prepend(u'-');
    }
    QString out;
    out.reserve(text.size());
    // The locale's decimal point may be a comma, which a script literal cannot use.
    for (QChar c : text) {
        if (c == u',')
            out += u'.';
        else if (c != u' ' && c != QChar(0xA0))
            out += c;
    }
    return out;
}

QString ScriptHost::variantToText(const Variant& value)
{
    if (value.isNull() || value.isEmpty())
        return QString();
    return guarded([&] {
        // Raised inside guarded so that callers receive a ScriptHostError.
        if (value.isArray())
            raise(err::TypeMismatch);
        return toStr(value);
    });
}

void ScriptHost::setUi(ScriptUi* ui)
{
    // Remembered even without an interpreter, so needSc can hand it to one created later, also
    // after reset.
    m_ui = ui;
    if (m_interpreter)
        m_interpreter->setUi(ui);
}

void ScriptHost::reset()
{
    m_interpreter.reset();
    m_language.clear();
    m_allowUi = false;
}

} // namespace kestrel::script
