// Every window's title is its caption, no more; a box asked without one is titled with the
// program's name; dialogs offer no maximise button.

#include "EditorFixture.h"
#include "controls/CalculatorDialog.h"
#include "controls/WindowCaption.h"
#include "directories/TAddBankForm.h"
#include "directories/TAddClientForm.h"
#include "directories/TBanksForm.h"
#include "directories/TClientForm.h"
#include "directories/TNaznPlatsForm.h"
#include "directories/TNotFoundForm.h"
#include "directories/TPlatKindForm.h"
#include "directories/TPlatNaznEdForm.h"
#include "directories/TSimpleTableForm.h"
#include "editor/TSpeedBar.h"
#include "editor/TSpeedBarSetup.h"
#include "list/TEditTemplatesForm.h"
#include "list/TPlatForm.h"
#include "list/TQueryForm.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace kestrel::test {
namespace {

// Adds nothing to EditorFixture; the two fixture tests grouped here compare windowTitle() with the
// literal caption. The first opens the main window, then builds each directory, list and dialog
// window in turn. The second raises message boxes through a WidgetPrompter of its own.
class WindowTitlesTest : public EditorFixture
{
};

TEST(WindowCaptionTest, TheTitleIsTheCaption)
{
    // Only the last row has a result that differs from its input: a null caption becomes the
    // program's name. The row ending in " - Kestrel" shows that a caption which already carries
    // the name is neither stripped nor given it twice.
    const struct
    {
        QString caption;
        QString title;
    } cases[] = {
        {u"Клиенты"_s, u"Клиенты"_s},
        {u"Плательщик не найден"_s, u"Плательщик не найден"_s},
        {u"Kestrel"_s, u"Kestrel"_s},
        {u"Справочник видов платежа - Kestrel"_s, u"Справочник видов платежа - Kestrel"_s},
        {QString(), u"Kestrel"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowCaption(c.caption), c.title) << c.caption.toStdString();
}

// The checks are EXPECT, not ASSERT, so one wrong dialog reports all its wrong buttons at once and
// the loop goes on to the next window.
void expectNoMaximise(const QWidget& w)
{
    // With CustomizeWindowHint set, Qt stops adding its default title-bar hints, so the checks
    // that follow see just the buttons the dialog chose.
    const Qt::WindowFlags f = w.windowFlags();
    EXPECT_TRUE(f & Qt::CustomizeWindowHint) << "the buttons are spelled out";
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(f & Qt::WindowTitleHint);
}

TEST_F(WindowTitlesTest, EachWindowShowsItsCaption)
{
    // The main window has to be open first: the tool bar entry further down takes SpeedBar1 out of
    // it.
    TMainForm& main = openForm();
    EXPECT_EQ(main.windowTitle(), u"Kestrel"_s);
    EXPECT_TRUE(main.windowFlags() & Qt::WindowMaximizeButtonHint) << "the main window keeps it";

    // Entries hold factories, not windows, so a window is built on its own turn of the loop and
    // destroyed before the next one. The tool bar factory is the one that captures by reference,
    // since it needs the live main window.
    const struct
    {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        QString title;
    } windows[] = {
        {"clients", [] { return std::make_unique<TClientForm>(); }, u"Клиенты"_s},
        {"add client", [] { return std::make_unique<TAddClientForm>(); }, u"Добавление клиентов"_s},
        {"banks", [] { return std::make_unique<TBanksForm>(); }, u"Банки"_s},
        {"add bank", [] { return std::make_unique<TAddBankForm>(); }, u"Добавление банка"_s},
        {"statuses", [] { return std::make_unique<TAuthorStatusesForm>(); },
         u"Статусы составителя платежного документа"_s},
        {"bases", [] { return std::make_unique<TPayBasesForm>(); }, u"Основания платежа"_s},
        {"types", [] { return std::make_unique<TPayTypesForm>(); }, u"Типы платежа"_s},
        {"kinds", [] { return std::make_unique<TPlatKindForm>(); }, u"Справочник видов платежа - Kestrel"_s},
        {"purpose codes", [] { return std::make_unique<TPlatNaznEdForm>(); },
         u"Справочник назначений платежа"_s},
        {"purpose texts", [] { return std::make_unique<TNaznPlatsForm>(); }, u"Назначения платежа"_s},
        {"calculator", [] { return std::make_unique<CalculatorDialog>(); }, u"Калькулятор"_s},
        {"tool bar", [&] { return std::make_unique<TSpeedBarSetup>(*part<TSpeedBar>(main, u"SpeedBar1"_s)); },
         u"Настройка линейки инструментов"_s},
    };
    for (const auto& w : windows) {
        // The flag checks sit in a shared helper, so without this trace a failure would not say
        // which window it belongs to.
        SCOPED_TRACE(w.name);
        const auto window = w.make();
        EXPECT_EQ(window->windowTitle(), w.title);
        expectNoMaximise(*window);
    }
    // For these windows just the title is checked; nothing is said here about their buttons.
    const struct
    {
        std::function<std::unique_ptr<QWidget>()> make;
        QString title;
    } others[] = {
        {[] { return std::make_unique<TPlatForm>(); }, u"Платежки"_s},
        {[] { return std::make_unique<TEditTemplatesForm>(); }, u"Шаблоны платежек"_s},
        {[] { return std::make_unique<TQueryForm>(); }, u"Запрос - Kestrel"_s},
    };
    // The window lives until the end of the comparison, long enough for its title to be read.
    for (const auto& w : others)
        EXPECT_EQ(w.make()->windowTitle(), w.title);
    EXPECT_EQ(props->windowTitle(), u"Параметры"_s);
    expectNoMaximise(*props);

    QString caption;
    // The handler gets the dialog that Ask would show, notes its title and flags, and answers
    // Rejected so that Ask returns. Were it not called, `caption` would stay null and the
    // comparison after Ask would fail.
    prompter.onExec = [&](QDialog& d) {
        caption = d.windowTitle();
        expectNoMaximise(d);
        return int(QDialog::Rejected);
    };
    TNotFoundForm::Ask(&main, u"Плательщик не найден"_s, u"Плательщик"_s, u"Вос"_s);
    EXPECT_EQ(caption, u"Плательщик не найден"_s);
}

// The boxes the running program shows: their title is the caption asked with, or the program's
// name.
TEST_F(WindowTitlesTest, AMessageBoxIsTitledWithItsCaption)
{
    WidgetPrompter boxes;
    const struct
    {
        QString caption;
        QString title;
    } cases[] = {{u"Найти"_s, u"Найти"_s}, {QString(), u"Kestrel"_s}};
    for (const auto& c : cases) {
        QString title;
        // The timer must be set before inform(), which does not return until its box is closed.
        // The timer fires inside the box's own event loop, where the box is the active modal
        // widget, and done() then lets inform() return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda, not the test; `title` then stays null and
            // the later comparison fails as well.
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            box->done(QMessageBox::Ok);
        });
        boxes.inform(nullptr, u"Текст «Кедр» не найден."_s, Prompter::Information, c.caption);
        EXPECT_EQ(title, c.title);
    }
}

} // namespace
} // namespace kestrel::test
