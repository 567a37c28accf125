#pragma once
// The widget-free half of the prompter seam: how code below the windows asks the user a question,
// tells them something or shows a failure in the general error display. A window hands its
// widget-free parts one that asks through the prompter over that window (PrompterQuestions,
// controls/Prompter.h); tests hand in a scripted one.

#include <QFlags>
#include <QString>
#include <exception>

namespace kestrel {

class Questions
{
public:
    // The answers a question offers; the values are those of the toolkit's standard buttons.
    enum Answer { NoAnswer = 0, Yes = 0x00004000, No = 0x00010000, Cancel = 0x00400000 };
    Q_DECLARE_FLAGS(Answers, Answer)

    virtual ~Questions() = default;

    // Asks `text` offering `answers`; Cancel when the box is closed while Cancel is offered.
    // `preferred` is the answer Enter gives; NoAnswer leaves the toolkit's choice.
    virtual Answer ask(const QString& text, Answers answers, Answer preferred = NoAnswer) = 0;
    // A message with an OK button.
    virtual void inform(const QString& text) = 0;
    // The general error display: the message of `e` in a box.
    virtual void showError(const std::exception& e) = 0;
};

} // namespace kestrel

// At the global scope, where the toolkit's own operators are: inside the namespace they would hide
// them.
Q_DECLARE_OPERATORS_FOR_FLAGS(kestrel::Questions::Answers)
