#pragma once
// The dialogs a script opens (MsgBox, InputBox) shown through the program's question seam.

#include "automation/script/Interpreter.h"

namespace kestrel {

class ScriptDialogs : public script::ScriptUi
{
public:
    int messageBox(const QString& prompt, int buttons, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
};

} // namespace kestrel
