#include "controls/Prompter.h"

#include "data/Error.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QProgressDialog>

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

QString captionOr(const QString& caption)
{
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}
class WidgetProgress : public Progress
{
public:
    WidgetProgress(QWidget* parent, const QString& text, int maximum)
        : m_dialog(text, QStringLiteral("Отмена"), 0, std::max(maximum, 1), parent)
    {
        m_dialog.setWindowTitle(captionOr({}));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(400);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
    }
    bool advance(int done) override
    {
        m_dialog.setValue(std::min(done, m_dialog.maximum())); // a modal one keeps the window alive
        return !m_dialog.wasCanceled();
    }

private:
    QProgressDialog m_dialog;
};
} // namespace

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
    g_installed = prompter;
}

QMessageBox::StandardButton WidgetPrompter::ask(QWidget* parent, const QString& text,
                                                QMessageBox::StandardButtons buttons, Icon icon,
                                                const QString& caption,
                                                QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(boxIcon(icon), captionOr(caption), text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    const int result = box.exec();
    return static_cast<QMessageBox::StandardButton>(result);
}

void WidgetPrompter::inform(QWidget* parent, const QString& text, Icon icon, const QString& caption)
{
    QMessageBox box(boxIcon(icon), captionOr(caption), text, QMessageBox::Ok, parent);
    box.exec();
}

std::optional<QString> WidgetPrompter::inputText(QWidget* parent, const QString& caption,
                                                 const QString& prompt, const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString WidgetPrompter::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString WidgetPrompter::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

int WidgetPrompter::exec(QDialog& dialog)
{
    return dialog.exec();
}

void showError(const std::exception& e, QWidget* parent)
{
    const auto* own = dynamic_cast<const Error*>(&e);
    const QString text = own ? own->message() : QString::fromUtf8(e.what());
    Prompter::instance().inform(parent, text, Prompter::Critical);
}

} // namespace kestrel
