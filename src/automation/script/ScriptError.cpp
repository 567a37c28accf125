/*
 * Turns an error number into the exception that carries a script failure. raise throws a
 * ScriptError, whose constructor takes a missing description from standardDescription and derives
 * the source, compile and fatal fields from the number alone. Line and column start at 0, and
 * message leaves them out until they are set. what gives the same text as UTF-8.
 */
#include "automation/script/ScriptError.h"

using namespace Qt::StringLiterals;

namespace kestrel::script {

// Each number needs its own case here; one without a case yields an empty string, which makes
// ScriptError fall back to its generic text.
QString standardDescription(int number)
{
    switch (number) {
    case err::InvalidCall:
        return u"Invalid procedure call or argument"_s;
    case err::Overflow:
        return u"Overflow"_s;
    case err::OutOfMemory:
        return u"Out of memory"_s;
    case err::SubscriptOutOfRange:
        return u"Subscript out of range"_s;
    case err::ArrayFixed:
        return u"This array is fixed or temporarily locked"_s;
    case err::DivisionByZero:
        return u"Division by zero"_s;
    case err::TypeMismatch:
        return u"Type mismatch"_s;
    case err::OutOfStack:
        return u"Out of stack space"_s;
    case err::NotDefined:
        return u"Sub or Function not defined"_s;
    case err::ObjectNotSet:
        return u"Object variable not set"_s;
    case err::InvalidNull:
        return u"Invalid use of Null"_s;
    case err::ObjectRequired:
        return u"Object required"_s;
    case err::CannotCreateObject:
        return u"ActiveX component can't create object"_s;
    case err::NoSuchMember:
        return u"Object doesn't support this property or method"_s;
    case err::WrongArguments:
        return u"Wrong number of arguments or invalid property assignment"_s;
    case err::NotCollection:
        return u"Object not a collection"_s;
    case err::PermissionDenied:
        return u"Permission denied"_s;
    case err::FileNotFound:
        return u"File not found"_s;
    case err::KeyExists:
        return u"This key is already associated with an element of this collection"_s;
    case err::Undefined:
        return u"Variable is undefined"_s;
    case err::IllegalAssignment:
        return u"Illegal assignment"_s;
    case err::ElementNotFound:
        return u"Element not found"_s;
    // The regular expression errors, 5017 to 5021, lie above the compilation range, so a bad
    // pattern is reported as a runtime error.
    case err::RegExpSyntax:
        return u"Syntax error in regular expression"_s;
    case err::RegExpQuantifier:
        return u"Unexpected quantifier"_s;
    case err::RegExpExpectedBracket:
        return u"Expected ']' in regular expression"_s;
    case err::RegExpExpectedParen:
        return u"Expected ')' in regular expression"_s;
    case err::RegExpInvalidRange:
        return u"Invalid range in character set"_s;
    // The one text in Russian, for the one number the constructor marks fatal: the script was
    // stopped for running more steps than it was allotted, probably in an endless loop.
    case err::StepBudget:
        return u"Сценарий остановлен: он выполнил больше шагов, чем ему отведено (похоже, зациклился)"_s;
    // From here to the default the numbers lie between 1002 and 1050, inside the range the
    // constructor counts as compilation errors.
    case err::Syntax:
        return u"Syntax error"_s;
    case err::ExpectedColon:
        return u"Expected ':'"_s;
    case err::ExpectedLParen:
        return u"Expected '('"_s;
    case err::ExpectedRParen:
        return u"Expected ')'"_s;
    case err::ExpectedIdentifier:
        return u"Expected identifier"_s;
    case err::ExpectedEquals:
        return u"Expected '='"_s;
    case err::ExpectedIf:
        return u"Expected 'If'"_s;
    case err::ExpectedTo:
        return u"Expected 'To'"_s;
    case err::ExpectedEnd:
        return u"Expected 'End'"_s;
    case err::ExpectedFunction:
        return u"Expected 'Function'"_s;
    case err::ExpectedSub:
        return u"Expected 'Sub'"_s;
    case err::ExpectedThen:
        return u"Expected 'Then'"_s;
    case err::ExpectedWend:
        return u"Expected 'Wend'"_s;
    case err::ExpectedLoop:
        return u"Expected 'Loop'"_s;
    case err::ExpectedNext:
        return u"Expected 'Next'"_s;
    case err::ExpectedCase:
        return u"Expected 'Case'"_s;
    case err::ExpectedSelect:
        return u"Expected 'Select'"_s;
    case err::ExpectedExpression:
        return u"Expected expression"_s;
    case err::ExpectedStatement:
        return u"Expected statement"_s;
    case err::ExpectedEndOfStatement:
        return u"Expected end of statement"_s;
    case err::ExpectedInteger:
        return u"Expected integer constant"_s;
    case err::ExpectedWhileUntil:
        return u"Expected 'While' or 'Until'"_s;
    case err::ExpectedWith:
        return u"Expected 'With'"_s;
    case err::InvalidNumber:
        return u"Invalid number"_s;
    case err::InvalidCharacter:
        return u"Invalid character"_s;
    case err::UnterminatedString:
        return u"Unterminated string constant"_s;
    case err::InvalidExit:
        return u"Invalid 'exit' statement"_s;
    case err::InvalidForVariable:
        return u"Invalid 'for' loop control variable"_s;
    case err::NameRedefined:
        return u"Name redefined"_s;
    case err::ParenthesesOnSub:
        return u"Cannot use parentheses when calling a Sub"_s;
    case err::ExpectedLiteral:
        return u"Expected literal constant"_s;
    case err::ExpectedIn:
        return u"Expected 'In'"_s;
    case err::ExpectedClass:
        return u"Expected 'Class'"_s;
    case err::ExpectedProperty:
        return u"Expected 'Property'"_s;
    default:
        return {};
    }
}

ScriptError::ScriptError(int num, QString desc) : number(num), description(std::move(desc))
{
    // Two tests in a row, since the standard text can itself be empty: 13 gets "Type mismatch",
    // while 1234 has no case and ends with the generic text.
    if (description.isEmpty())
        description = standardDescription(number);
    if (description.isEmpty())
        description = u"Unknown runtime error"_s;
    // Both ends are included: 1010 is a compilation error, 13 is not. The source below depends on
    // this flag, so it is set first.
    compile = number >= 1001 && number <= 1100;
    source = compile ? u"Microsoft VBScript compilation error"_s : u"Microsoft VBScript runtime error"_s;
    fatal = number == err::StepBudget;
}

QString ScriptError::message() const
{
    // The line is tested first, so a column without a line is not shown.
    if (line <= 0)
        return description;
    if (column <= 0)
        return u"%1 (line %2)"_s.arg(description).arg(line);
    return u"%1 (line %2, column %3)"_s.arg(description).arg(line).arg(column);
}

const char* ScriptError::what() const noexcept
{
    // The returned pointer must outlive this call, so the bytes are kept in a mutable member.
    // Rebuilding them picks up a line or column set since, and replaces the bytes an earlier
    // pointer referred to.
    m_what = message().toUtf8();
    return m_what.constData();
}

void raise(int number, const QString& description)
{
    throw ScriptError(number, description);
}

} // namespace kestrel::script
