#pragma once
// The one seam through which the program asks the user anything: questions, message boxes, input
// boxes, file dialogs and modal windows. The running program uses WidgetPrompter; tests install a
// scripted prompter that answers in order and records what was asked. Captions are given as the
// window's own; the widget prompter shows them as every title is shown (windowCaption), a box
// without a caption under the program's name. Code without widgets asks through Questions
// (data/Questions.h); PrompterQuestions puts those questions to the prompter.

#include "data/Questions.h"

#include <QMessageBox>
#include <QString>
#include <memory>
#include <optional>

class QDialog;
class QInputDialog;
class QWidget;

namespace kestrel {

// The progress of a long task: a window with a bar and a Cancel button, shown once the task has
// lasted a moment; it closes when the object goes.
class Progress
{
public:
    virtual ~Progress() = default;
    // `done` steps of the maximum are done; false once the user has asked to stop.
    virtual bool advance(int done) = 0;
};

class Prompter
{
public:
    enum Icon { Information, Warning, Critical, Question };

    virtual ~Prompter() = default;

    // Shows `text` with the given standard buttons; returns the button pressed
    // (QMessageBox::Cancel when the box is closed without an answer and Cancel is offered).
    // `defaultButton` is the one Enter presses; NoButton leaves the toolkit's choice.
    virtual QMessageBox::StandardButton
    ask(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons, Icon icon = Question,
        const QString& caption = {}, QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;
    virtual void inform(QWidget* parent, const QString& text, Icon icon = Information,
                        const QString& caption = {}) = 0;
    // An input box; nullopt when the user cancels.
    virtual std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                             const QString& initial) = 0;
    // File dialogs; an empty text when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    // Runs a modal window and returns its result code.
    virtual int exec(QDialog& dialog) = 0;
    // The progress of a task of `maximum` steps, described by `text`.
    virtual std::unique_ptr<Progress> progress(QWidget* parent, const QString& text, int maximum);

    static Prompter& instance();
    // Installs `prompter` (not owned) in place of the widget one; nullptr restores it.
    static void install(Prompter* prompter);
};

class WidgetPrompter : public Prompter
{
public:
    QMessageBox::StandardButton ask(QWidget* parent, const QString& text,
                                    QMessageBox::StandardButtons buttons, Icon icon, const QString& caption,
                                    QMessageBox::StandardButton defaultButton) override;
    void inform(QWidget* parent, const QString& text, Icon icon, const QString& caption) override;
    std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                     const QString& initial) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    int exec(QDialog& dialog) override;

    // The input box as inputText shows it, wide enough for its whole title.
    static std::unique_ptr<QInputDialog> makeInputDialog(QWidget* parent, const QString& caption,
                                                         const QString& prompt, const QString& initial);
};

// The questions of code without widgets, put to the prompter in force at each question, over
// `parent`.
class PrompterQuestions : public Questions
{
public:
    explicit PrompterQuestions(QWidget* parent = nullptr) : m_parent(parent) {}
    Answer ask(const QString& text, Answers answers, Answer preferred) override;
    void inform(const QString& text) override;
    void showError(const std::exception& e) override;

private:
    QWidget* m_parent;
};

// The application's general error display: the message of `e` in a box.
void showError(const std::exception& e, QWidget* parent = nullptr);

// Runs `action`, showing any exception through the general error display; returns false on failure.
template <typename F> bool guarded(F&& action, QWidget* parent = nullptr)
{
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        showError(e, parent);
        return false;
    }
}

} // namespace kestrel
