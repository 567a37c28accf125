#pragma once
// VBScript's regular expressions: the RegExp object (New RegExp, CreateObject("VBScript.RegExp"))
// with its Matches, Match and SubMatches, on QRegularExpression.
//
// The pattern dialect is VBScript's (JScript's of the same age), rewritten for the PCRE engine
// beneath: `$` matches only at the very end (or before CR/LF with Multiline), `^` with Multiline
// after CR or LF, `.` is any character but LF, `\v` is a vertical tab, `\uHHHH` a character, an
// unknown escape (`\A`, `\z`, `\p`) its letter, `[]` matches nothing and `[^]` anything, a
// back-reference to a group that took no part matches empty. Extensions of the engine beneath
// (lookbehind, named groups, inline flags, possessive quantifiers, atomic groups) are syntax
// errors, as they are in VBScript; a hyphen beside \d, \w or \s in a class is a character. Global
// matching steps past an empty match as VBScript does. Half a surrogate pair is matched as U+FFFD
// (positions and the texts of matches stay the script's). Matching counts against the step budget
// by the time it takes.
//
// Known differences: a character outside the Basic Multilingual Plane is one character to a
// class or a quantifier (VBScript sees two halves); captures inside a repeated group keep the
// value of an earlier pass where VBScript resets them; a back-reference before its group closes
// refers to the group's value from an earlier pass, not to empty.

#include "automation/script/ScriptObject.h"

namespace kestrel::script {

class Engine;

ObjectRef makeRegExp(Engine& engine);

// The pattern rewritten for QRegularExpression; raises VBScript's regular expression errors
// (5017 to 5021).
QString translatePattern(const QString& pattern, bool multiline);

} // namespace kestrel::script
