// Every window's title names the window and the program; dialogs offer no maximise button.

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

#include <functional>

namespace kestrel::test {
namespace {

class WindowTitlesTest : public EditorFixture
{
};

TEST(WindowCaptionTest, TheProgramsNameFollowsEveryCaptionOnce)
{
    const struct
    {
        QString caption;
        QString title;
    } cases[] = {
        {u"Клиенты"_s, u"Клиенты — Kestrel"_s},
        {u"Банк не найден"_s, u"Банк не найден — Kestrel"_s},
        {u"Kestrel"_s, u"Kestrel"_s},
        {u"Справочник видов платежа - Kestrel"_s, u"Справочник видов платежа - Kestrel"_s},
        {QString(), u"Kestrel"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowCaption(c.caption), c.title) << c.caption.toStdString();
}

void expectNoMaximise(const QWidget& w)
{
    const Qt::WindowFlags f = w.windowFlags();
    EXPECT_TRUE(f & Qt::CustomizeWindowHint) << "the buttons are spelled out";
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(f & Qt::WindowTitleHint);
}

TEST_F(WindowTitlesTest, EachWindowShowsItsCaptionAndTheProgram)
{
    TMainForm& main = openForm();
    EXPECT_EQ(main.windowTitle(), u"Kestrel"_s);
    EXPECT_TRUE(main.windowFlags() & Qt::WindowMaximizeButtonHint) << "the main window keeps it";

    const struct
    {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        QString title;
    } windows[] = {
        {"clients", [] { return std::make_unique<TClientForm>(); }, u"Клиенты — Kestrel"_s},
        {"add client", [] { return std::make_unique<TAddClientForm>(); }, u"Добавление клиентов — Kestrel"_s},
        {"banks", [] { return std::make_unique<TBanksForm>(); }, u"Банки — Kestrel"_s},
        {"add bank", [] { return std::make_unique<TAddBankForm>(); }, u"Добавление банка — Kestrel"_s},
        {"statuses", [] { return std::make_unique<TAuthorStatusesForm>(); },
         u"Статусы составителя платежного документа — Kestrel"_s},
        {"bases", [] { return std::make_unique<TPayBasesForm>(); }, u"Основания платежа — Kestrel"_s},
        {"types", [] { return std::make_unique<TPayTypesForm>(); }, u"Типы платежа — Kestrel"_s},
        {"kinds", [] { return std::make_unique<TPlatKindForm>(); }, u"Справочник видов платежа - Kestrel"_s},
        {"purpose codes", [] { return std::make_unique<TPlatNaznEdForm>(); },
         u"Справочник назначений платежа — Kestrel"_s},
        {"purpose texts", [] { return std::make_unique<TNaznPlatsForm>(); },
         u"Назначения платежа — Kestrel"_s},
        {"calculator", [] { return std::make_unique<CalculatorDialog>(); }, u"Калькулятор — Kestrel"_s},
        {"tool bar", [&] { return std::make_unique<TSpeedBarSetup>(*main.SpeedBar1); },
         u"Настройка линейки инструментов — Kestrel"_s},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        const auto window = w.make();
        EXPECT_EQ(window->windowTitle(), w.title);
        expectNoMaximise(*window);
    }
    EXPECT_EQ(props->windowTitle(), u"Параметры — Kestrel"_s);
    expectNoMaximise(*props);

    QString caption;
    prompter.onExec = [&](QDialog& d) {
        caption = d.windowTitle();
        expectNoMaximise(d);
        return int(QDialog::Rejected);
    };
    TNotFoundForm::Ask(&main, u"Плательщик не найден"_s, u"Плательщик"_s, u"Вос"_s);
    EXPECT_EQ(caption, u"Плательщик не найден — Kestrel"_s);
}

} // namespace
} // namespace kestrel::test
