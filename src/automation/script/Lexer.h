#pragma once
// Splits script text into tokens: names (case kept, compared in lower case), literals, operators
// and statement ends (line breaks and ':'). Comments and line continuations are dropped here.

#include "automation/script/Variant.h"

#include <QString>
#include <vector>

namespace kestrel::script {

enum class Tok { Name, Number, String, Date, Op, EndOfStatement, EndOfText };

struct Token
{
    Tok kind = Tok::EndOfText;
    QString text;  // the name or the operator as written
    QString lower; // lower-case name; operators as written
    Variant value; // literals
    int line = 1;
    int column = 1;
    bool spaceBefore = false; // for ".name" inside With
};

// Raises compile errors (1032 Invalid character, 1033 Unterminated string constant, ...).
std::vector<Token> tokenize(const QString& text);

} // namespace kestrel::script
