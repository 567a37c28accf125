#include "automation/script/ScriptError.h"

namespace kestrel::script {

QString standardDescription(int number)
{
    switch (number) {
    case err::InvalidCall:
        return QStringLiteral("Invalid procedure call or argument");
    case err::Overflow:
        return QStringLiteral("Overflow");
    case err::OutOfMemory:
        return QStringLiteral("Out of memory");
    case err::SubscriptOutOfRange:
        return QStringLiteral("Subscript out of range");
    case err::ArrayFixed:
        return QStringLiteral("This array is fixed or temporarily locked");
    case err::DivisionByZero:
        return QStringLiteral("Division by zero");
    case err::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case err::OutOfStack:
        return QStringLiteral("Out of stack space");
    case err::NotDefined:
        return QStringLiteral("Sub or Function not defined");
    case err::ObjectNotSet:
        return QStringLiteral("Object variable not set");
    case err::InvalidNull:
        return QStringLiteral("Invalid use of Null");
    case err::ObjectRequired:
        return QStringLiteral("Object required");
    case err::CannotCreateObject:
        return QStringLiteral("ActiveX component can't create object");
    case err::NoSuchMember:
        return QStringLiteral("Object doesn't support this property or method");
    case err::WrongArguments:
        return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case err::NotCollection:
        return QStringLiteral("Object not a collection");
    case err::PermissionDenied:
        return QStringLiteral("Permission denied");
    case err::FileNotFound:
        return QStringLiteral("File not found");
    case err::KeyExists:
        return QStringLiteral("This key is already associated with an element of this collection");
    case err::Undefined:
        return QStringLiteral("Variable is undefined");
    case err::IllegalAssignment:
        return QStringLiteral("Illegal assignment");
    case err::ElementNotFound:
        return QStringLiteral("Element not found");
    case err::RegExpSyntax:
        return QStringLiteral("Syntax error in regular expression");
    case err::RegExpQuantifier:
        return QStringLiteral("Unexpected quantifier");
    case err::RegExpExpectedBracket:
        return QStringLiteral("Expected ']' in regular expression");
    case err::RegExpExpectedParen:
        return QStringLiteral("Expected ')' in regular expression");
    case err::RegExpInvalidRange:
        return QStringLiteral("Invalid range in character set");
    case err::StepBudget:
        return QStringLiteral("The script ran longer than its step budget allows");
    case err::Syntax:
        return QStringLiteral("Syntax error");
    case err::ExpectedColon:
        return QStringLiteral("Expected ':'");
    case err::ExpectedLParen:
        return QStringLiteral("Expected '('");
    case err::ExpectedRParen:
        return QStringLiteral("Expected ')'");
    case err::ExpectedIdentifier:
        return QStringLiteral("Expected identifier");
    case err::ExpectedEquals:
        return QStringLiteral("Expected '='");
    case err::ExpectedIf:
        return QStringLiteral("Expected 'If'");
    case err::ExpectedTo:
        return QStringLiteral("Expected 'To'");
    case err::ExpectedEnd:
        return QStringLiteral("Expected 'End'");
    case err::ExpectedFunction:
        return QStringLiteral("Expected 'Function'");
    case err::ExpectedSub:
        return QStringLiteral("Expected 'Sub'");
    case err::ExpectedThen:
        return QStringLiteral("Expected 'Then'");
    case err::ExpectedWend:
        return QStringLiteral("Expected 'Wend'");
    case err::ExpectedLoop:
        return QStringLiteral("Expected 'Loop'");
    case err::ExpectedNext:
        return QStringLiteral("Expected 'Next'");
    case err::ExpectedCase:
        return QStringLiteral("Expected 'Case'");
    case err::ExpectedSelect:
        return QStringLiteral("Expected 'Select'");
    case err::ExpectedExpression:
        return QStringLiteral("Expected expression");
    case err::ExpectedStatement:
        return QStringLiteral("Expected statement");
    case err::ExpectedEndOfStatement:
        return QStringLiteral("Expected end of statement");
    case err::ExpectedInteger:
        return QStringLiteral("Expected integer constant");
    case err::ExpectedWhileUntil:
        return QStringLiteral("Expected 'While' or 'Until'");
    case err::ExpectedWith:
        return QStringLiteral("Expected 'With'");
    case err::InvalidNumber:
        return QStringLiteral("Invalid number");
    case err::InvalidCharacter:
        return QStringLiteral("Invalid character");
    case err::UnterminatedString:
        return QStringLiteral("Unterminated string constant");
    case err::InvalidExit:
        return QStringLiteral("Invalid 'exit' statement");
    case err::InvalidForVariable:
        return QStringLiteral("Invalid 'for' loop control variable");
    case err::NameRedefined:
        return QStringLiteral("Name redefined");
    case err::ParenthesesOnSub:
        return QStringLiteral("Cannot use parentheses when calling a Sub");
    case err::ExpectedLiteral:
        return QStringLiteral("Expected literal constant");
    case err::ExpectedIn:
        return QStringLiteral("Expected 'In'");
    case err::ExpectedClass:
        return QStringLiteral("Expected 'Class'");
    case err::ExpectedProperty:
        return QStringLiteral("Expected 'Property'");
    default:
        return {};
    }
}

ScriptError::ScriptError(int num, QString desc) : number(num), description(std::move(desc))
{
    if (description.isEmpty())
        description = standardDescription(number);
    if (description.isEmpty())
        description = QStringLiteral("Unknown runtime error");
    compile = number >= 1001 && number <= 1100;
    source = compile ? QStringLiteral("Microsoft VBScript compilation error")
                     : QStringLiteral("Microsoft VBScript runtime error");
    fatal = number == err::StepBudget;
}

QString ScriptError::message() const
{
    if (line <= 0)
        return description;
    if (column <= 0)
        return QStringLiteral("%1 (line %2)").arg(description).arg(line);
    return QStringLiteral("%1 (line %2, column %3)").arg(description).arg(line).arg(column);
}

const char* ScriptError::what() const noexcept
{
    m_what = message().toUtf8();
    return m_what.constData();
}

void raise(int number, const QString& description)
{
    throw ScriptError(number, description);
}

} // namespace kestrel::script
