/*
 * Turns the program's questions and notices into Qt dialogs. Callers get the prompter from
 * instance(), either the installed one or a shared widget one, whose dialogs block in exec() until
 * the user answers. PrompterQuestions passes its answers on as message box buttons by their equal
 * numeric values and maps the pressed button back with a switch. Exceptions end in the free
 * showError(), which picks the text and shows it as a critical notice.
 */
#include "controls/Prompter.h"

#include "controls/WindowCaption.h"
#include "data/Error.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {
Prompter* g_installed = nullptr;

QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Information:
        return QMessageBox::Information;
    case Prompter::Warning:
        return QMessageBox::Warning;
    case Prompter::Critical:
        return QMessageBox::Critical;
    case Prompter::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

class WidgetProgress : public Progress
{
public:
    // The maximum is at least 1, because a range of 0 to 0 would show a busy indicator instead of
    // a bar.
    WidgetProgress(QWidget* parent, const QString& text, int maximum)
        : m_dialog(text, u"Отмена"_s, 0, std::max(maximum, 1), parent)
    {
        m_dialog.setWindowTitle(windowCaption({}));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(400);
        // With both switched off the window stays up at the maximum, until the object is
        // destroyed.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
    }
    bool advance(int done) override
    {
        // setValue() on a modal dialog processes events, so other slots may run inside this call.
        // That is also how a press on the cancel button gets noticed.
        m_dialog.setValue(std::min(done, m_dialog.maximum())); // a modal one keeps the window alive
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};
} // namespace

// Not pure, unlike the other calls: a prompter that does not override it shows the real progress
// window.
std::unique_ptr<Progress> Prompter::progress(QWidget* parent, const QString& text, int maximum)
{
    return std::make_unique<WidgetProgress>(parent, text, maximum);
}

Prompter& Prompter::instance()
{
    static WidgetPrompter widgets;
    return g_installed ? *g_installed : widgets;
}

void Prompter::install(Prompter* prompter)
{
    // Only the pointer is kept, so the prompter must outlive its installation; install(nullptr)
    // has to come before it is destroyed.
    g_installed = prompter;
}

QMessageBox::StandardButton WidgetPrompter::ask(QWidget* parent, const QString& text,
                                                QMessageBox::StandardButtons buttons, Icon icon,
                                                const QString& caption,
                                                QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(boxIcon(icon), windowCaption(caption), text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // Makes Esc and the window's close button count as Cancel instead of leaving the choice to Qt.
    if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    const int result = box.exec();
    return static_cast<QMessageBox::StandardButton>(result);
}

void WidgetPrompter::inform(QWidget* parent, const QString& text, Icon icon, const QString& caption)
{
    QMessageBox box(boxIcon(icon), windowCaption(caption), text, QMessageBox::Ok, parent);
    box.exec();
}

std::optional<QString> WidgetPrompter::inputText(QWidget* parent, const QString& caption,
                                                 const QString& prompt, const QString& initial)
{
    const auto dialog = makeInputDialog(parent, caption, prompt, initial);
    // An accepted empty text comes back as an empty string, which callers can tell from the
    // nullopt of a cancelled box.
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->textValue();
}

std::unique_ptr<QInputDialog> WidgetPrompter::makeInputDialog(QWidget* parent, const QString& caption,
                                                              const QString& prompt, const QString& initial)
{
    auto dialog = std::make_unique<QInputDialog>(parent);
    setCaption(*dialog, caption);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setLabelText(prompt);
    dialog->setTextValue(initial);
    // A short prompt would leave the box narrower than its title.
    const QSize hint = dialog->sizeHint();
    dialog->resize(std::max(hint.width(), titleBarWidth(*dialog)), hint.height());
    return dialog;
}

QString WidgetPrompter::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, windowCaption(caption), dir, filter);
}

QString WidgetPrompter::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, windowCaption(caption), dir, filter);
}

int WidgetPrompter::exec(QDialog& dialog)
{
    return dialog.exec();
}

// PrompterQuestions::ask() casts answers straight to message box buttons, so the build must fail
// if the values ever drift apart.
static_assert(int(Questions::Yes) == int(QMessageBox::Yes) && int(Questions::No) == int(QMessageBox::No) &&
              int(Questions::Cancel) == int(QMessageBox::Cancel) &&
              int(Questions::NoAnswer) == int(QMessageBox::NoButton));

Questions::Answer PrompterQuestions::ask(const QString& text, Answers answers, Answer preferred)
{
    const QMessageBox::StandardButton pressed =
        Prompter::instance().ask(m_parent, text, QMessageBox::StandardButtons(int(answers)),
                                 Prompter::Question, {}, static_cast<QMessageBox::StandardButton>(preferred));
    switch (pressed) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    case QMessageBox::Cancel:
        return Cancel;
    // Covers a box that ended without one of the three known buttons.
    default:
        return NoAnswer;
    }
}

void PrompterQuestions::inform(const QString& text)
{
    Prompter::instance().inform(m_parent, text);
}

void PrompterQuestions::showError(const std::exception& e)
{
    // The qualified name is needed: inside the class, plain showError would find this method,
    // which takes no parent.
    kestrel::showError(e, m_parent);
}

void showError(const std::exception& e, QWidget* parent)
{
    // The program's own errors carry their message as a QString; for other exceptions what() is
    // decoded as UTF-8.
    const auto* own = dynamic_cast<const Error*>(&e);
    const QString text = own ? own->message() : QString::fromUtf8(e.what());
    Prompter::instance().inform(parent, text, Prompter::Critical);
}

} // namespace kestrel
