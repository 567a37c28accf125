#pragma once
// A prompter for tests: answers questions from a queue, records every text it was shown, and runs
// modal windows through a handler the test sets.

#include "controls/Prompter.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace kestrel::test {

class ScriptedPrompter : public Prompter
{
public:
    ScriptedPrompter() { Prompter::install(this); }
    ~ScriptedPrompter() override { Prompter::install(nullptr); }

    // Answers for the next questions, in order. A question with no answer queued fails the test.
    void answer(QMessageBox::StandardButton b) { m_answers.push_back(b); }
    void answerInput(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }
    void answerFile(QString name) { m_files.push_back(std::move(name)); }
    // Handler for modal windows: gets the window, returns its result code.
    std::function<int(QDialog&)> onExec;
    // Handler for progress reports (steps done, maximum): false asks the task to stop.
    std::function<bool(int, int)> onProgress;
    QStringList progressTexts; // texts of the progress windows, in order

    QStringList asked;                           // texts of questions, in order
    QList<QMessageBox::StandardButton> defaults; // the default button of each question, in order
    QStringList informed;                        // texts of message boxes, in order
    QStringList prompts;                         // prompts of input boxes and captions of file dialogs
    int pendingAnswers() const { return int(m_answers.size()); }

    QMessageBox::StandardButton ask(QWidget*, const QString& text, QMessageBox::StandardButtons buttons, Icon,
                                    const QString&, QMessageBox::StandardButton defaultButton) override;
    // Runs when a message box is shown (after it is recorded).
    std::function<void(const QString&)> onInform;
    void inform(QWidget*, const QString& text, Icon, const QString&) override
    {
        informed << text;
        if (onInform)
            onInform(text);
    }
    std::optional<QString> inputText(QWidget*, const QString& caption, const QString& prompt,
                                     const QString& initial) override;
    QString openFileName(QWidget*, const QString& caption, const QString&, const QString&) override;
    QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&) override;
    int exec(QDialog& dialog) override;
    std::unique_ptr<Progress> progress(QWidget*, const QString& text, int maximum) override;

private:
    std::deque<QMessageBox::StandardButton> m_answers;
    std::deque<std::optional<QString>> m_inputs;
    std::deque<QString> m_files;
};

} // namespace kestrel::test
