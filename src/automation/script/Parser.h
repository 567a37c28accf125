#pragma once
// Turns script text into a Program (statements, procedures, classes) or one expression, raising
// VBScript's compile errors with the line and column.

#include "automation/script/Ast.h"

#include <functional>

namespace kestrel::script {

std::unique_ptr<Program> parseProgram(const QString& text);
// The whole text as one expression; blank lines around it are allowed.
ExprPtr parseExpression(const QString& text);

// Binds the names of `block` that are locals of `locals` (or members of `owner`) to them.
void bindNames(Block& block, const QHash<QString, int>& locals, const ClassDef* owner);
void bindNames(Expr& expr, const QHash<QString, int>& locals, const ClassDef* owner);

} // namespace kestrel::script
