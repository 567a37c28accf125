#pragma once
// Script errors: a VBScript error number, its description and where it happened.

#include <QString>
#include <exception>

namespace kestrel::script {

namespace err {
enum : int {
    InvalidCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    ArrayFixed = 10,
    DivisionByZero = 11,
    TypeMismatch = 13,
    OutOfStack = 28,
    NotDefined = 35,
    ObjectNotSet = 91,
    InvalidNull = 94,
    ObjectRequired = 424,
    CannotCreateObject = 429,
    NoSuchMember = 438,
    WrongArguments = 450,
    NotCollection = 451,
    KeyExists = 457,
    PermissionDenied = 70,
    FileNotFound = 53,
    Undefined = 500,
    IllegalAssignment = 501,
    ElementNotFound = 32811,
    RegExpSyntax = 5017,
    RegExpQuantifier = 5018,
    RegExpExpectedBracket = 5019,
    RegExpExpectedParen = 5020,
    RegExpInvalidRange = 5021,
    StepBudget = 0x7FFF0001, // not a VBScript number: the caller's step budget ran out
    Syntax = 1002,
    ExpectedColon = 1003,
    ExpectedLParen = 1005,
    ExpectedRParen = 1006,
    ExpectedIdentifier = 1010,
    ExpectedEquals = 1011,
    ExpectedIf = 1012,
    ExpectedTo = 1013,
    ExpectedEnd = 1014,
    ExpectedFunction = 1015,
    ExpectedSub = 1016,
    ExpectedThen = 1017,
    ExpectedWend = 1018,
    ExpectedLoop = 1019,
    ExpectedNext = 1020,
    ExpectedCase = 1021,
    ExpectedSelect = 1022,
    ExpectedExpression = 1023,
    ExpectedStatement = 1024,
    ExpectedEndOfStatement = 1025,
    ExpectedInteger = 1026,
    ExpectedWhileUntil = 1027,
    ExpectedWith = 1029,
    InvalidNumber = 1031,
    InvalidCharacter = 1032,
    UnterminatedString = 1033,
    InvalidExit = 1039,
    InvalidForVariable = 1040,
    NameRedefined = 1041,
    ParenthesesOnSub = 1044,
    ExpectedLiteral = 1045,
    ExpectedIn = 1046,
    ExpectedClass = 1047,
    ExpectedProperty = 1050,
};
}

// The text VBScript gives for an error number ("Type mismatch"); empty when it has none.
QString standardDescription(int number);

class ScriptError : public std::exception
{
public:
    ScriptError(int number, QString description = {});

    int number = 0;
    QString description;
    QString source;     // "Microsoft VBScript runtime error" or "... compilation error"
    int line = 0;       // 1-based; 0 when not known
    int column = 0;     // 1-based; 0 when not known
    bool fatal = false; // not caught by On Error Resume Next (the step budget)
    bool compile = false;

    // "Type mismatch (line 3, column 5)", for messages shown to the user.
    QString message() const;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

[[noreturn]] void raise(int number, const QString& description = {});

} // namespace kestrel::script
