/*
 * Plays the user for code that asks questions or opens windows. Each call records what it was
 * shown, then takes the next prepared answer from its queue or passes the matter to a handler set
 * by the test. A question, input box or modal window that nobody prepared for fails the test but
 * still returns, so the run goes on without waiting.
 */
#include "ScriptedPrompter.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace kestrel::test {

QMessageBox::StandardButton ScriptedPrompter::ask(QWidget*, const QString& text,
                                                  QMessageBox::StandardButtons buttons, Icon, const QString&,
                                                  QMessageBox::StandardButton defaultButton)
{
    asked << text;
    defaults << defaultButton;
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        // Cancel where it is offered, otherwise No, so that the code under test does the least.
        return (buttons & QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
    }
    const auto b = m_answers.front();
    m_answers.pop_front();
    EXPECT_TRUE(buttons & b) << "answer not offered for: " << text.toStdString();
    return b;
}

std::optional<QString> ScriptedPrompter::inputText(QWidget*, const QString& caption, const QString& prompt,
                                                   const QString&)
{
    prompts << caption + QLatin1Char('|') + prompt;
    if (m_inputs.empty()) {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return std::nullopt;
    }
    const std::optional<QString> r = m_inputs.front();
    m_inputs.pop_front();
    // An empty optional in the queue is a prepared cancel, unlike an empty queue.
    if (!r)
        return std::nullopt;
    return *r;
}

QString ScriptedPrompter::openFileName(QWidget*, const QString& caption, const QString&, const QString&)
{
    prompts << caption;
    // No name queued means the file dialog was cancelled; this is not a failure.
    if (m_files.empty())
        return {};
    auto r = m_files.front();
    m_files.pop_front();
    return r;
}

QString ScriptedPrompter::saveFileName(QWidget* w, const QString& caption, const QString& d, const QString& f)
{
    // Open and save dialogs draw on the same queue of names, in the order they are shown.
    return openFileName(w, caption, d, f);
}

std::unique_ptr<Progress> ScriptedPrompter::progress(QWidget*, const QString& text, int maximum)
{
    progressTexts << text;
    struct Scripted : Progress
    {
        ScriptedPrompter& prompter;
        int maximum;
        Scripted(ScriptedPrompter& p, int m) : prompter(p), maximum(m) {}
        // The handler is looked up at each step; without one the task runs on.
        bool advance(int done) override { return !prompter.onProgress || prompter.onProgress(done, maximum); }
    };
    return std::make_unique<Scripted>(*this, maximum);
}

int ScriptedPrompter::exec(QDialog& dialog)
{
    if (!onExec) {
        ADD_FAILURE() << "unexpected modal window: " << dialog.windowTitle().toStdString();
        return QDialog::Rejected;
    }
    return onExec(dialog);
}

} // namespace kestrel::test
