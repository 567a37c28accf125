// The main window's frame: colour marking, tool bar, hints, keys, dialogs, archive, placement.

#include "EditorFixture.h"
#include "controls/DBDateEdit.h"
#include "controls/DBEdit.h"
#include "controls/DBLookupBox.h"
#include "controls/DBMemo.h"
#include "controls/DBNumberEdit.h"
#include "controls/TZfDBLookupComboBox.h"
#include "editor/TSpeedBar.h"
#include "editor/TSpeedBarSetup.h"
#include "editor/ToolGlyphs.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

using namespace kestrel;
using namespace kestrel::test;

namespace {

class MainWindowTest : public EditorFixture
{
protected:
    using Colours = std::array<QColor, 3>;
    Colours colours() const
    {
        return {form->Header.HeaderPanel->palette().color(QPalette::Window),
                form->Payer.Panel2->palette().color(QPalette::Window),
                form->Recipient.DstPanel->palette().color(QPalette::Window)};
    }
    static Colours marked()
    {
        return {TMainForm::headerColor(true), QColor(192, 220, 192), QColor(240, 202, 166)};
    }
    static Colours plain()
    {
        const QColor face = QApplication::palette().color(QPalette::Button);
        return {face, face, face};
    }
    void expectToggles(bool down, bool checked, const Colours& c)
    {
        EXPECT_EQ(form->ColorItm->isChecked(), down);
        EXPECT_EQ(form->ColorMI->isChecked(), checked);
        EXPECT_EQ(colours(), c);
    }
    void reopen()
    {
        prompter.answer(QMessageBox::No);
        ASSERT_TRUE(closeForm());
        openForm();
    }
    QString statusAfterTip(QWidget* w)
    {
        QStatusTipEvent tip(w->statusTip());
        QApplication::sendEvent(w, &tip);
        return form->StatusText->text();
    }
};

TEST_F(MainWindowTest, ColourMarkingTogglesFromToolAndMenu)
{
    TMainForm& f = openForm();
    ASSERT_NE(marked(), plain());
    expectToggles(true, true, marked());
    f.ColorItm->trigger();
    expectToggles(false, false, plain());
    f.ColorItm->trigger(); // twice: back to the marking
    expectToggles(true, true, marked());
    f.ColorMI->trigger();
    expectToggles(false, false, plain());
    f.ColorMI->trigger();
    expectToggles(true, true, marked());
    f.ColorItm->trigger();
    f.ColorMI->trigger();
    expectToggles(true, true, marked());
}

TEST_F(MainWindowTest, StoredMarkingOffRestoresTheTogglesButNotTheColours)
{
    openForm().ColorItm->trigger();
    reopen();
    expectToggles(false, false, marked());
    form->ColorItm->trigger(); // goes down: stays coloured
    expectToggles(true, true, marked());
    form->ColorItm->trigger();
    expectToggles(false, false, plain());
    reopen();
    expectToggles(false, false, marked());
}

TEST_F(MainWindowTest, DoubleClickOnThePayerPanelChoosesItsColour)
{
    TMainForm& f = openForm();
    int opened = 0;
    QColor offered;
    prompter.onExec = [&](QDialog& d) {
        ++opened;
        auto& dialog = dynamic_cast<QColorDialog&>(d);
        offered = dialog.currentColor();
        dialog.setCurrentColor(Qt::red);
        return opened == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    QTest::mouseDClick(f.Payer.Panel2, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(offered, QColor(192, 220, 192));
    EXPECT_EQ(f.Payer.Panel2->palette().color(QPalette::Window), QColor(Qt::red));
    QTest::mouseDClick(f.Payer.Panel2, Qt::LeftButton, {}, QPoint(2, 2)); // cancelled
    EXPECT_EQ(f.Payer.Panel2->palette().color(QPalette::Window), QColor(Qt::red));
    QTest::mouseDClick(f.Payer.SrcKPPEd, Qt::LeftButton); // a control, not the panel
    EXPECT_EQ(opened, 2);
    // The labels are the panel's background too, not only the few pixels around them.
    const QList<QLabel*> labels = f.Payer.Panel2->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    for (QLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        const int before = opened;
        QTest::mouseDClick(label, Qt::LeftButton);
        EXPECT_EQ(opened, before + 1);
    }
    f.ColorItm->trigger();
    f.ColorItm->trigger();
    EXPECT_EQ(f.Payer.Panel2->palette().color(QPalette::Window), QColor(192, 220, 192));
}

TEST_F(MainWindowTest, ToolBarHasFourSectionsAndKeepsTheUsersLayout)
{
    TMainForm& f = openForm();
    EXPECT_EQ(f.SpeedBar1->sections(),
              (QStringList{u"Файл"_s, u"Настройка"_s, u"Платежки"_s, u"Инструменты"_s}));
    EXPECT_EQ(f.SpeedBar1->sectionItems(u"Платежки"_s).size(), 12);
    EXPECT_FALSE(f.SpeedBar1->isShown(f.PrintSetBut));
    EXPECT_EQ(f.SpeedBar1->shownItems().size(), 20);
    EXPECT_EQ(f.SpeedBar1->buttonOf(f.NewPlat)->size(), QSize(30, 23));
    auto* fromTemplate = qobject_cast<QToolButton*>(f.SpeedBar1->buttonOf(f.FromTemplateBut));
    EXPECT_EQ(fromTemplate->defaultAction()->menu(), f.TemplatesPopup);
    EXPECT_EQ(fromTemplate->popupMode(), QToolButton::InstantPopup);

    int opened = 0;
    prompter.onExec = [&](QDialog& d) {
        ++opened;
        auto& setup = dynamic_cast<TSpeedBarSetup&>(d);
        if (opened > 1)
            return int(QDialog::Accepted);
        setup.SectionList->setCurrentRow(0);                   // "Файл"
        setup.ItemList->item(1)->setCheckState(Qt::Checked);   // "Настройка принтера"
        setup.ItemList->item(3)->setCheckState(Qt::Unchecked); // "Выход"
        setup.ShownList->setCurrentRow(setup.ShownList->count() - 1);
        setup.UpBtn->click();
        return int(QDialog::Accepted);
    };
    f.SpeedBarItm->trigger();
    ASSERT_EQ(opened, 1);
    QStringList expected = f.SpeedBar1->layoutNames();
    EXPECT_FALSE(expected.contains(u"ExitBut"_s));
    EXPECT_EQ(expected.at(expected.size() - 2), u"PrintSetBut"_s);
    EXPECT_EQ(expected.last(), u"CalcBut"_s);

    QTest::mouseDClick(f.SpeedBar1, Qt::LeftButton, {}, QPoint(f.SpeedBar1->width() - 3, 3));
    EXPECT_EQ(opened, 2);
    reopen();
    EXPECT_EQ(form->SpeedBar1->layoutNames(), expected);
}

// At its default size the customisation dialog shows every caption whole, in every section, and
// still fits a 1024 px screen.
TEST_F(MainWindowTest, ToolBarSetupShowsWholeCaptions)
{
    TMainForm& f = openForm();
    TSpeedBarSetup setup(*f.SpeedBar1);
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    EXPECT_LE(setup.width(), 1024);
    const auto fits = [](QListWidget* list) {
        return list->sizeHintForColumn(0) <= list->viewport()->width();
    };
    EXPECT_TRUE(fits(setup.SectionList));
    EXPECT_TRUE(fits(setup.ShownList));
    for (int r = 0; r < setup.SectionList->count(); ++r) {
        setup.SectionList->setCurrentRow(r);
        EXPECT_TRUE(fits(setup.ItemList)) << setup.SectionList->item(r)->text().toStdString();
    }
}

TEST_F(MainWindowTest, StatusBarShowsTheLongPartOfEveryHint)
{
    TMainForm& f = openForm();
    f.PostItm->showStatusText(f.menuBar());
    EXPECT_EQ(f.StatusText->text(), u"Записать платежку в базу данных"_s);
    f.DelItm->showStatusText(f.menuBar());
    EXPECT_EQ(f.StatusText->text(), u"Удаление всех сведений о платежке из базы данных"_s);

    QWidget* post = f.SpeedBar1->buttonOf(f.PostBut);
    EXPECT_EQ(post->toolTip(), u"Записать"_s);
    EXPECT_EQ(statusAfterTip(post), u"Запись платежки в базу данных"_s);
    EXPECT_EQ(statusAfterTip(f.SpeedBar1->buttonOf(f.RefreshContrsBut)), QString());
    EXPECT_EQ(statusAfterTip(f.Lower.OpKindEd), u"Вид операции"_s);
    EXPECT_EQ(f.Lower.OpKindEd->toolTip(), u"Вид операции"_s);
    EXPECT_EQ(f.Lower.PlatDateEd->calendarButton()->toolTip(), u"Календарик"_s);
    EXPECT_EQ(statusAfterTip(f.Lower.PlatDateEd->calendarButton()),
              u"Нажмите на кнопку с изображением календаря для выбора даты из календарика"_s);
    EXPECT_EQ(statusAfterTip(f.Header.DateEd), u"Дата платежки"_s);

    // Tooltips show below the header, never in it.
    const auto tipShown = [](QWidget* w) {
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &help);
        return QToolTip::isVisible() && QToolTip::text() == w->toolTip();
    };
    EXPECT_FALSE(tipShown(f.Header.DateEd));
    EXPECT_FALSE(tipShown(f.Header.DateEd->calendarButton()));
    EXPECT_TRUE(tipShown(f.Lower.OpKindEd));
    QToolTip::hideText();
}

// The first-step hint of an empty directory rests in the status bar between other hints and goes
// once an enterprise is added.
TEST_F(MainWindowTest, TheRestingHintFollowsTheEnterpriseDirectory)
{
    TMainForm& f = openForm();
    const QString first = u"Справочник предприятий пуст."_s;
    f.restingHint = [first] {
        data::Query q;
        q.setSql(u"SELECT ID FROM Enterprise LIMIT 1"_s);
        q.open();
        return q.isEmpty() ? first : QString();
    };
    f.updateRestingHint();
    EXPECT_EQ(f.StatusText->text(), first);
    EXPECT_EQ(statusAfterTip(f.Header.DateEd), u"Дата платежки"_s);
    QStatusTipEvent left{QString()}; // the mouse left the box
    QApplication::sendEvent(f.Header.DateEd, &left);
    EXPECT_EQ(f.StatusText->text(), first);

    prompter.onExec = [this](QDialog&) {
        addRow(u"Enterprise.DB"_s, {{u"ShortName"_s, u"Ромашка"_s}, {u"IsSrc"_s, true}});
        return int(QDialog::Accepted);
    };
    f.ClientsBut->trigger();
    EXPECT_EQ(f.StatusText->text(), QString());
    QApplication::sendEvent(f.Header.DateEd, &left);
    EXPECT_EQ(f.StatusText->text(), QString());
}

// A payer status chosen by mistake is taken back: by the empty row of the list, or by Delete or
// Backspace in the box.
TEST_F(MainWindowTest, ThePayerStatusCanBeTakenBack)
{
    addRow(u"TAuthorStatus.db"_s, {{u"FCode"_s, u"01"_s}, {u"FDesc"_s, u"налогоплательщик"_s}});
    TMainForm& f = openForm();
    DBLookupBox* box = f.Header.PayerStatusLkp;
    box->reload();
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), u"<нет>"_s);
    EXPECT_EQ(box->currentText(), u"<нет>"_s);
    const auto status = [&f] { return f.Plat.fieldByName(u"PayerStatus"_s); };
    box->selectRow(1);
    EXPECT_EQ(status().asString(), u"01"_s);
    box->selectRow(0);
    EXPECT_TRUE(status().isNull());
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        box->selectRow(1);
        QTest::keyClick(box, key);
        EXPECT_TRUE(status().isNull()) << key;
        EXPECT_EQ(box->currentText(), u"<нет>"_s);
    }
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(u"<нет>"_s)) << "the empty row's text shows";
}

// A hint written on two lines shows on one: the status bar keeps its height and the form below
// it does not jump whenever the payer box is pointed at.
TEST_F(MainWindowTest, ATwoLineHintShowsOnOneLineOfTheStatusBar)
{
    TMainForm& f = openForm();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(statusAfterTip(f.Header.DateEd), u"Дата платежки"_s);
    QCoreApplication::processEvents();
    const int height = f.statusBar()->sizeHint().height();
    EXPECT_EQ(statusAfterTip(f.Payer.SrcLkp),
              u"Краткое наименование плательщика Наберите здесь первые буквы его имени"_s);
    EXPECT_EQ(f.statusBar()->sizeHint().height(), height);
}

// The purpose-text button is reached by Tab, between the document date and the purpose text, and
// Space on it opens the purpose texts.
TEST_F(MainWindowTest, ThePurposeTextButtonIsReachedByKeyboard)
{
    TMainForm& f = openForm();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Lower.DocDateEd->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.Lower.SelectNaznPlatBtn);
    QSignalSpy clicked(f.Lower.SelectNaznPlatBtn, &QToolButton::clicked);
    QTest::keyClick(f.Lower.SelectNaznPlatBtn, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
    prompter.informed.clear(); // this suite has no purpose texts window: the command says so
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.Lower.RemarksMemo);
}

TEST_F(MainWindowTest, KeysReachTheirCommands)
{
    TMainForm& f = openForm();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Header.NoEd->setFocus();
    int dialogs = 0;
    prompter.onExec = [&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    QTest::keyClick(&f, Qt::Key_F2);
    EXPECT_EQ(f.Plat.state(), data::DataSetState::Browse);
    QTest::keyClick(&f, Qt::Key_F6);
    EXPECT_EQ(f.Plat.state(), data::DataSetState::Insert);
    prompter.answer(QMessageBox::No);
    QTest::keyClick(&f, Qt::Key_F8);
    EXPECT_EQ(prompter.asked.value(0), u"Вы действительно хотите удалить эту платежку ?"_s);
    QTest::keyClick(&f, Qt::Key_F12);
    EXPECT_FALSE(f.ColorItm->isChecked());
    QTest::keyClick(&f, Qt::Key_F11);
    QTest::keyClick(&f, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(prompter.informed.isEmpty());
}

TEST_F(MainWindowTest, CommandsArePresentAndEnabled)
{
    TMainForm& f = openForm();
    EXPECT_TRUE(f.FromTemplateItem->isEnabled());
    EXPECT_FALSE(f.PrintSetItm->isVisible());
    for (QAction* a : {f.NewPlat,         f.PostBut,           f.DelBut,
                       f.FirstBut,        f.PrevBut,           f.NextBut,
                       f.LastBut,         f.NewNoBut,          f.CalcBut,
                       f.ColorItm,        f.ExitBut,           f.ArcItm,
                       f.PropsN,          f.SpeedBarItm,       f.N11,
                       f.ClientsBut,      f.BanksBut,          f.RefreshContrsBut,
                       f.ClientsItm,      f.BanksItm,          f.PlatKindItm,
                       f.PlatNaznItm,     f.AuthorStatusesItm, f.PayBasesItm,
                       f.PayTypesItm,     f.RefreshContrsItm,  f.SelectSrcItm,
                       f.SelectDstItm,    f.PlatListBut,       f.CopyBut,
                       f.FromTemplateBut, f.EditTemplatesItem, f.PlatListItm,
                       f.CopyItm,         f.QueryItm,          f.EditFormBut,
                       f.EditFormItm})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(MainWindowTest, DialogsAndApplicationCommandsGoThroughTheirSeams)
{
    TMainForm& f = openForm();
    QStringList opened;
    prompter.onExec = [&](QDialog& d) {
        if (dynamic_cast<QPrintDialog*>(&d))
            opened << u"printer"_s;
        if (&d == props.get())
            opened << u"settings"_s;
        return int(QDialog::Rejected);
    };
    f.PrintSetBut->trigger();
    f.PropsN->trigger();
    EXPECT_EQ(opened, (QStringList{u"printer"_s, u"settings"_s}));

    QSignalSpy about(&f, &TMainForm::aboutRequested);
    QSignalSpy readMe(&f, &TMainForm::readMeRequested);
    QSignalSpy mail(&f, &TMainForm::mailMeRequested);
    f.N11->trigger();
    f.ShowReadMeItm->trigger();
    f.MailMeItm->trigger();
    EXPECT_EQ(about.count(), 1);
    EXPECT_EQ(readMe.count(), 1);
    EXPECT_EQ(mail.count(), 1);
}

TEST_F(MainWindowTest, ArchiveRunsTheProgramOfTheSettingsOnTheDatabaseFolder)
{
    QTemporaryDir tools;
    const QString script = tools.path() + u"/arc"_s;
    writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit 3\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    props->ArcEdit->setText(script);
    TMainForm& f = openForm();

    bool enabledWhileRunning = true;
    QTimer::singleShot(0, &f, [&] { enabledWhileRunning = f.ArcItm->isEnabled(); });
    f.ArcItm->trigger();
    EXPECT_FALSE(enabledWhileRunning) << "no second archiver while the first runs";
    EXPECT_TRUE(f.ArcItm->isEnabled());
    EXPECT_EQ(prompter.informed, QStringList{u"Архивация выполнена. Код завершения = 3"_s});
    EXPECT_EQ(QString::fromUtf8(readFile(tools.path() + u"/args.txt"_s)),
              u"a\nA:\\platdb\n"_s + folder + u"\\*.*\n"_s);

    props->ArcEdit->setText(tools.path() + u"/missing"_s);
    f.ArcItm->trigger();
    EXPECT_EQ(prompter.informed.value(1), u"Ошибка запуска файла"_s);
}

TEST_F(MainWindowTest, PlacementIsStoredWithTheWindow)
{
    TMainForm& f = openForm();
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized); // first run
    f.setWindowState(Qt::WindowNoState);
    const QSize size = f.minimumSizeHint() + QSize(40, 30);
    f.resize(size);
    reopen();
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->size(), size);
    const IniFile ini(settingsFile(QString::fromLatin1(TMainForm::SettingsFile)));
    EXPECT_EQ(ini.readString(u"MainForm"_s, u"ColorItm_Down"_s), u"True"_s);
    EXPECT_EQ(ini.readString(u"MainForm"_s, u"ColorMI_Checked"_s), u"True"_s);
}

TEST_F(MainWindowTest, ABrokenPlacementIsToldAndTheFirstRunPlacementAndTheRestApply)
{
    const QString path = settingsFile(QString::fromLatin1(TMainForm::SettingsFile));
    writeFile(path,
              "[MainForm]\nState=Normal\nLeft=0\nTop=0\nWidth=2147483647\nHeight=300\nColorItm_Down=False\n");
    TMainForm& f = openForm();
    EXPECT_EQ(prompter.informed,
              QStringList{u"Неверное положение окна в файле настроек \"%1\": раздел [MainForm], ключ "
                          u"Width=2147483647. Оставлено положение по умолчанию."_s.arg(path)});
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(f.ColorItm->isChecked());
}

// Preview, Print and the form designer refuse an order without amount and store nothing; with an amount the
// order is stored and its ID goes to the print command (here without a form in the test's program folder, so
// the command's own error about the form is what comes back).
TEST_F(MainWindowTest, PreviewAndPrintCheckTheAmountAndStoreTheOrderFirst)
{
    TMainForm& f = openForm();
    for (QAction* command : {f.PreviewBut, f.PrintItm, f.EditFormBut}) {
        SCOPED_TRACE(command->objectName().toStdString());
        ASSERT_TRUE(command->isEnabled());
        prompter.informed.clear();
        command->trigger();
        EXPECT_EQ(prompter.informed, QStringList{u"Сумма не задана !"_s});
        EXPECT_EQ(storedOrders(), 0);
    }
    f.Header.TotalEd->setFocus();
    typeText(f.Header.TotalEd, u"150"_s);
    prompter.informed.clear();
    f.PreviewItm->trigger();
    EXPECT_EQ(storedOrders(), 1);
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_TRUE(prompter.informed.first().contains(u"Plat.frf"_s)) << prompter.informed.first().toStdString();
    prompter.informed.clear();
    f.EditFormItm->trigger();
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_TRUE(prompter.informed.first().contains(u"Plat.frf"_s)) << prompter.informed.first().toStdString();
}

// A 1024 x 768 screen, less a task bar, holds the whole window with every field whole; from 1280
// up the budget fields keep to one row as before.
TEST_F(MainWindowTest, FitsASmallScreenWithEveryFieldWhole)
{
    TMainForm& f = openForm();
    f.showNormal();
    const QSize min = f.minimumSizeHint().expandedTo(f.minimumSize());
    EXPECT_LE(min.width(), 1024);
    EXPECT_LE(min.height(), 768 - 48);

    const QList<QWidget*> fields{
        f.Header.NoEd,           f.Header.DateEd,      f.Header.PlatKindLkp,  f.Header.TotalEd,
        f.Header.PayerStatusLkp, f.Payer.SrcLkp,       f.Payer.SrcKPPEd,      f.Payer.SrcINNEd,
        f.Payer.SrcBankEd,       f.Payer.SrcAccLkp,    f.Payer.SrcBIKEd,      f.Recipient.DstLkp,
        f.Recipient.DstKPPEd,    f.Recipient.DstINNEd, f.Recipient.DstBankEd, f.Recipient.DstAccLkp,
        f.Recipient.DstBikEd,    f.Lower.NazPlatEd,    f.Lower.OpKindEd,      f.Lower.PlatOrderEd,
        f.Lower.PlatDateEd,      f.Lower.NDSEd,        f.Lower.KBKEd,         f.Lower.OKATOEd,
        f.Lower.TaxPeriodEd,     f.Lower.DocNoEd,      f.Lower.DocDateEd,     f.Lower.PayBaseLkp,
        f.Lower.PayTypeLkp,      f.Lower.UINEd,        f.Lower.RemarksMemo};
    for (const int width : {1024 - 8, 1280})
        for (QWidget* w : fields) {
            SCOPED_TRACE(width);
            f.resize(width, 700);
            QApplication::processEvents();
            const QRect inWindow(w->mapTo(&f, QPoint(0, 0)), w->size());
            EXPECT_TRUE(f.rect().contains(inWindow)) << qPrintable(w->objectName());
            if (w->minimumWidth() != w->maximumWidth()) { // a width of its own is no squeezing
                EXPECT_GE(w->width(), w->minimumSizeHint().width()) << qPrintable(w->objectName());
            }
        }
    const QFontMetrics digits = f.Payer.SrcKPPEd->fontMetrics();
    f.resize(1024 - 8, 700);
    QApplication::processEvents();
    const struct
    {
        QWidget* w;
        int chars;
    } numbers[] = {{f.Payer.SrcKPPEd, 9},     {f.Payer.SrcINNEd, 12},     {f.Payer.SrcBIKEd, 9},
                   {f.Recipient.DstKPPEd, 9}, {f.Recipient.DstINNEd, 12}, {f.Recipient.DstBikEd, 9},
                   {f.Payer.SrcAccLkp, 20},   {f.Recipient.DstAccLkp, 20}};
    for (const auto& [w, chars] : numbers)
        EXPECT_GT(w->width(), digits.horizontalAdvance(QString(chars, u'0'))) << qPrintable(w->objectName());
    for (const QSize size : {QSize(1280, 900), f.sizeHint()}) {
        f.resize(size);
        QApplication::processEvents();
        const int typeMiddle = f.Lower.PayTypeLkp->mapTo(&f, f.Lower.PayTypeLkp->rect().center()).y();
        const int kbkTop = f.Lower.KBKEd->mapTo(&f, QPoint(0, 0)).y();
        EXPECT_TRUE(typeMiddle > kbkTop && typeMiddle < kbkTop + f.Lower.KBKEd->height())
            << "one row on a large screen and at the window's own size " << size.width();
    }
}

} // namespace

namespace kestrel {
TEST(ToolGlyphs, EveryToolBarGlyphHasItsPicture)
{
    for (int g = int(Glyph::Preview); g <= int(Glyph::Calculator); ++g)
        EXPECT_FALSE(glyph(Glyph(g)).pixmap(16, 16).isNull()) << g;
}
// The first start is maximised, and even where nothing maximises the window (no window manager)
// it fills the screen's room; a placement stored on a larger screen comes back on the screen whole.
TEST_F(MainWindowTest, OpensMaximisedFirstAndFitsAStoredPlacementToTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        TMainForm& f = openForm();
        EXPECT_TRUE(f.isMaximized());
        const QRect normal = f.normalGeometry();
        EXPECT_TRUE(area.contains(normal)) << normal.width() << "x" << normal.height();
        EXPECT_GE(normal.width(), area.width() - 16);
        EXPECT_GE(normal.height(), area.height() - 40);
        prompter.answer(QMessageBox::No);
        ASSERT_TRUE(closeForm());
    }
    IniFile ini(settingsFile(QString::fromLatin1(TMainForm::SettingsFile)));
    ini.writePlacement(u"MainForm"_s,
                       WindowPlacement{QRect(area.left() + 300, area.top() + 200, 1600, 1200)});
    ini.save();
    TMainForm& f = openForm();
    EXPECT_FALSE(f.isMaximized());
    EXPECT_TRUE(area.contains(f.frameGeometry()))
        << f.frameGeometry().x() << "," << f.frameGeometry().y() << " " << f.frameGeometry().width() << "x"
        << f.frameGeometry().height();
    EXPECT_GE(f.width(), area.width() - 16) << "as large as the screen allows";
}

} // namespace kestrel
