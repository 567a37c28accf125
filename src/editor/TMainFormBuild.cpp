// The main window's layout, tool bar and menus.

#include "controls/Prompter.h"
#include "editor/Hints.h"
#include "editor/MainFormPanels.h"
#include "editor/TMainForm.h"
#include "editor/TSpeedBar.h"
#include "editor/ToolGlyphs.h"
#include "list/BankExchange.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kestrel {

// Lays the four panels out in one column and puts a single text into the status bar, then switches
// the colour marking on. The panels get references to the window's and the editor's tables, so
// they show and edit whatever row those cursors stand on. The other builders work in a chain:
// buildActions creates the tool bar's actions, buildSpeedBar then places them, and buildMenus
// creates a second set of actions for the menus. A command on both the tool bar and a menu
// therefore has two QAction objects, such as PreviewBut and PreviewItm, and a change of state or
// wiring must reach both.
void TMainForm::buildForm()
{
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    m_header = new mainform::Header(Plat, m_editor.PlatKindTab, AuthorStatusesTab);
    m_payer = new mainform::Payer(Plat, SrcTab, m_editor.SrcAccTab);
    // The filter is set on the panel object itself, so the window's eventFilter sees events
    // delivered to the panel, not those that one of its boxes receives and accepts.
    m_payer->installEventFilter(this); // a double-click on its background
    m_recipient = new mainform::Recipient(Plat, DstTab, m_editor.DstAccTab);
    m_lower = new mainform::Lower(Plat, PlatNaznTab, PayBasesTab, PayTypesTab);
    column->addWidget(m_header);
    column->addWidget(m_payer);
    column->addWidget(m_recipient);
    // The only panel with a stretch factor: extra height of the window goes here, while the three
    // above keep to the height they ask for.
    column->addWidget(m_lower, 1);
    setCentralWidget(central);
    // The payer's and the recipient's fields start at one line, as on the paper form.
    const int labels = std::max(m_payer->labelColumnWidth(), m_recipient->labelColumnWidth());
    // Both widths are measured before either is set, and the larger one wins. With 90 and 110
    // pixels both columns become 110, so the narrower panel's fields move right and no caption of
    // the wider one is cut.
    m_payer->setLabelColumnWidth(labels);
    m_recipient->setLabelColumnWidth(labels);

    StatusText = new QLabel;
    StatusText->setObjectName(u"StatusText"_s);
    // Stretch 1 gives the label the free width of the bar. It is a normal widget, not a permanent
    // one, so QStatusBar hides it for as long as a temporary message is shown with showMessage.
    statusBar()->addWidget(StatusText, 1);
    statusBar()->setSizeGripEnabled(true);

    // Agrees with the initial value of m_colorMarking and with the checked state that ColorItm and
    // ColorMI are created in. Change one of these starting values and the others must follow.
    setMarking(true);
}

// Fills the action members that buildSpeedBar reads; they have no initial value, so it has to run
// before that method. No shortcut is given here: the keys belong to the menu items, because Qt
// treats one key on two active actions as ambiguous and triggers neither.
void TMainForm::buildActions()
{
    // The window is the parent and so owns the action. The hint carries two texts parted by "|", a
    // short one and a longer one for the status bar; an entry ending in "|" has no longer text.
    const auto tool = [this](const char* name, const QString& caption, const QString& hint, Glyph g) {
        auto* a = new QAction(glyph(g), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        setHint(a, hint);
        return a;
    };
    PreviewBut = tool("PreviewBut", u"Предварительный просмотр"_s,
                      u"Предварительный просмотр|Посмотреть, как будет выглядеть напечатанная платежка"_s,
                      Glyph::Preview);
    PrintSetBut = tool("PrintSetBut", u"Настройка принтера"_s, u"Настройка принтера|"_s, Glyph::PrinterSetup);
    PrintBut = tool("PrintBut", u"Печать"_s, u"Печать|Печать платежки на принтер"_s, Glyph::Print);
    ExitBut = tool("ExitBut", u"Выход"_s, u"Выход|Завершить работу с программой"_s, Glyph::Exit);
    ClientsBut = tool("ClientsBut", u"Предприятия"_s, u"Предприятия|Редактирование списка предприятий"_s,
                      Glyph::Clients);
    BanksBut = tool("BanksBut", u"Банки"_s, u"Банки|Редактирование списка банков"_s, Glyph::Banks);
    ColorItm = tool("ColorItm", u"Цвет"_s,
                    u"Цвет|Включить/Выключить выделение цветом плательщика и получателя"_s, Glyph::Color);
    // A checkable action flips its own state before it emits triggered. Qt does not link it to
    // ColorMI, the menu's toggle for the same setting, so the two have to be kept equal by code.
    ColorItm->setCheckable(true);
    ColorItm->setChecked(true);
    EditFormBut = tool("EditFormBut", u"Настройка формы"_s,
                       u"Настройка формы|Настроить форму печати платежки"_s, Glyph::EditForm);
    NewPlat = tool("NewPlat", u"Новая"_s, u"Новая|Завести новую платежку"_s, Glyph::NewOrder);
    PlatListBut =
        tool("PlatListBut", u"Выбор из списка"_s, u"Выбор из списка|Выбор платежки из списка"_s, Glyph::List);
    PostBut = tool("PostBut", u"Записать"_s, u"Записать|Запись платежки в базу данных"_s, Glyph::Save);
    CopyBut = tool("CopyBut", u"Копировать из списка"_s,
                   u"Копировать из списка|Заведение новой платежки - копии выбранной"_s, Glyph::Copy);
    FirstBut = tool("FirstBut", u"Первая"_s, u"Первая|Первая введенная платежка"_s, Glyph::First);
    PrevBut = tool("PrevBut", u"Предыдущая"_s, u"Предыдущая|Перейти на предыдущую платежку"_s, Glyph::Prior);
    NextBut = tool("NextBut", u"Следующая"_s, u"Следующая|Перейти на следующую платежку"_s, Glyph::Next);
    LastBut = tool("LastBut", u"Последняя"_s, u"Последняя|Перейти на последнюю платежку"_s, Glyph::Last);
    DelBut = tool("DelBut", u"Удалить"_s, u"Удалить|Удалить платежку"_s, Glyph::Delete);
    NewNoBut = tool("NewNoBut", u"Новый Номер"_s, u"Новый Номер|Получить новый номер по плательщику"_s,
                    Glyph::NewNumber);
    RefreshContrsBut =
        tool("RefreshContrsBut", u"Обновить данный контрагентов|J,yjdbnm данные плательшика и получателя"_s,
             u"Обновить данный контрагентов|"_s, Glyph::Refresh);
    FromTemplateBut = tool("FromTemplateBut", u"Из шаблона"_s,
                           u"Из шаблона|Создание новой платежки по шаблону"_s, Glyph::FromTemplate);
    // Created empty; its entries come from the order templates and are rebuilt when those change.
    // It is a separate menu from FromTemplateItem in the menu bar, so a rebuild has to fill both.
    // The window is its parent because setMenu does not take ownership.
    TemplatesPopup = new QMenu(this);
    TemplatesPopup->setObjectName(u"TemplatesPopup"_s);
    FromTemplateBut->setMenu(TemplatesPopup);
    CalcBut = tool("CalcBut", u"Калькулятор"_s, u"Калькулятор|Калькулятор с выводом в текущее поле"_s,
                   Glyph::Calculator);
}

// Needs the actions from buildActions. addItem is told no section, so an action's section follows
// from its place among the calls: moving a line past an addSection call moves the button to
// another group.
void TMainForm::buildSpeedBar()
{
    SpeedBar1 = new TSpeedBar(u"Линейка инструментов"_s, this);
    SpeedBar1->setObjectName(u"SpeedBar1"_s);
    SpeedBar1->addSection(u"Файл"_s);
    SpeedBar1->addItem(PreviewBut);
    // The one item added with false; its menu counterpart PrintSetItm is hidden in buildMenus, so
    // the two should be changed together.
    SpeedBar1->addItem(PrintSetBut, false);
    SpeedBar1->addItem(PrintBut);
    SpeedBar1->addItem(ExitBut);
    SpeedBar1->addSection(u"Настройка"_s);
    for (QAction* a : {ClientsBut, BanksBut, ColorItm, EditFormBut})
        SpeedBar1->addItem(a);
    SpeedBar1->addSection(u"Платежки"_s);
    for (QAction* a : {NewPlat, PlatListBut, PostBut, CopyBut, FirstBut, PrevBut, NextBut, LastBut, DelBut,
                       NewNoBut, RefreshContrsBut, FromTemplateBut})
        SpeedBar1->addItem(a);
    SpeedBar1->addSection(u"Инструменты"_s);
    SpeedBar1->addItem(CalcBut);
    addToolBar(Qt::TopToolBarArea, SpeedBar1);
}

// Creates the menu bar from left to right, in the order of the calls. Most actions go into members
// and are only created here; the two bank exchange items and the Ctrl+P action are locals and are
// therefore connected on the spot.
void TMainForm::buildMenus()
{
    // The menu owns the action it returns. Before giving a new item a key, check the other calls
    // and the Ctrl+P action below: each key may be used once in the window.
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                             const QString& hint) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        // The status tip keeps the whole hint with its "|", and the part to show is picked when it
        // is displayed. The tool tip gets only the short part; where that is empty, QAction falls
        // back to the caption.
        a->setStatusTip(hint);
        a->setToolTip(GetShortHint(hint));
        return a;
    };
    // An empty sequence, which leaves the action without a shortcut.
    const QKeySequence none;
    const auto menu = [this](const char* name, const QString& title) {
        QMenu* m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    FileMenu = menu("FileMenu", u"&Файл"_s);
    PreviewItm = item(FileMenu, "PreviewItm", u"Предварительный просмотр"_s, Qt::Key_F3,
                      u"|Посмотреть, как будет выглядеть напечатанная платежка"_s);
    PrintSetItm = item(FileMenu, "PrintSetItm", u"Настройка принтера"_s, none, {});
    // Hidden rather than left out, so the member still points to a real action and can be
    // connected or looked up by name.
    PrintSetItm->setVisible(false);
    PrintItm = item(FileMenu, "PrintItm", u"Печать"_s, Qt::Key_F5, u"|Напечатать платежку"_s);
    FileMenu->addSeparator();
    ExitItm = item(FileMenu, "ExitItm", u"Вы&xод"_s, Qt::ALT | Qt::Key_X, u"Закончить работу с программой"_s);

    SetupMenu = menu("SetupMenu", u"&Настройка"_s);
    ClientsItm =
        item(SetupMenu, "ClientsItm", u"&Предприятия"_s, Qt::Key_F9, u"Редактировние списка предприятий"_s);
    BanksItm = item(SetupMenu, "BanksItm", u"&Банки"_s, none, u"Редактирование списка банков"_s);
    PlatKindItm = item(SetupMenu, "PlatKindItm", u"Виды платежа"_s, none, {});
    PlatNaznItm = item(SetupMenu, "PlatNaznItm", u"Справочник назначений платежа"_s, none,
                       u"Редактирование справочника назначений платежа"_s);
    AuthorStatusesItm =
        item(SetupMenu, "AuthorStatusesItm", u"Статусы составителя платежного документа"_s, none, {});
    PayBasesItm = item(SetupMenu, "PayBasesItm", u"Основания платежа"_s, none, {});
    PayTypesItm = item(SetupMenu, "PayTypesItm", u"Типы платежа"_s, none, {});
    EditTemplatesItem =
        item(SetupMenu, "EditTemplatesItem", u"Шаблоны"_s, none, u"Шаблоны|Шаблоны платежек"_s);
    SetupMenu->addSeparator();
    SpeedBarItm = item(SetupMenu, "SpeedBarItm", u"Линейка инструментов"_s, Qt::Key_F11,
                       u"|Редактирование расположения кнопок на линейке инструментов"_s);
    ColorMI = item(SetupMenu, "ColorMI", u"Цвет"_s, Qt::Key_F12,
                   u"|Включить/Выключить выделение цветом плательщика и получателя"_s);
    ColorMI->setCheckable(true);
    ColorMI->setChecked(true);
    MacrosItm = item(SetupMenu, "MacrosItm", u"Макросы..."_s, none, {});
    EditFormItm = item(SetupMenu, "EditFormItm", u"Форма"_s, none, u"|Редактирование формы платежки"_s);
    PropsN = item(SetupMenu, "PropsN", u"Остальные..."_s, none, u"|Остальные настройки"_s);

    PlatMenu = menu("PlatMenu", u"&Платежки"_s);
    N6 = item(PlatMenu, "N6", u"&Ввод новой"_s, Qt::Key_F6, u"|Ввести новую платежку"_s);
    // A submenu does not go through item(), so its name and status tip are set by hand. The tip
    // belongs on menuAction(), the entry that PlatMenu actually shows.
    FromTemplateItem = PlatMenu->addMenu(u"Из шаблона"_s);
    FromTemplateItem->setObjectName(u"FromTemplateItem"_s);
    FromTemplateItem->menuAction()->setStatusTip(u"|Создание новой платежки из шаблона"_s);
    FromInvoiceQrItm =
        item(PlatMenu, "FromInvoiceQrItm", u"Из QR-кода счета..."_s, none,
             u"|Новая платежка по платежному QR-коду счета (PDF или рисунок); счет можно и перетащить на "
             u"окно или вставить рисунком из буфера обмена (Ctrl+V)"_s);
    PlatListItm =
        item(PlatMenu, "PlatListItm", u"&Просмотр всех"_s, Qt::Key_F7, u"|Выбор платежки из списка"_s);
    CopyItm = item(PlatMenu, "CopyItm", u"Копировать из списка"_s, none,
                   u"|Создать новую платежку - копию выбранной"_s);
    // The bank client's exchange file: the current order out, a file of orders in.
    QAction* toBank = item(PlatMenu, "ExportToBankItm", u"Выгрузить в банк"_s, none,
                           u"|Записать платежку в файл обмена с банк-клиентом"_s);
    // IDList() first stores the order if it is being edited, so the file is made from stored
    // values, and then gives its ID as text, for example "42" for order 42.
    connect(toBank, &QAction::triggered, this,
            [this] { guarded([this] { exportOrdersToBank(this, IDList()); }, this); });
    QAction* fromBank = item(PlatMenu, "ImportFromBankItm", u"Загрузить из банка..."_s, none,
                             u"|Загрузить платежки из файла обмена с банк-клиентом"_s);
    connect(fromBank, &QAction::triggered, this, [this] {
        guarded(
            [this] {
                // The cursor is re-read only when at least one order came in. While the current
                // order is in edit state the refresh is skipped, so that unsaved input is not
                // disturbed; the new orders are then not picked up at this point.
                if (importOrdersFromBank(this) > 0 && !Plat.inEditState())
                    Plat.refresh();
            },
            this);
    });
    PostItm = item(PlatMenu, "PostItm", u"Записать"_s, Qt::Key_F2, u"|Записать платежку в базу данных"_s);
    DelItm = item(PlatMenu, "DelItm", u"Удалить"_s, Qt::Key_F8,
                  u"Удалить платежку|Удаление всех сведений о платежке из базы данных"_s);
    NewNoItm = item(PlatMenu, "NewNoItm", u"Новый номер"_s, none,
                    u"|Присвоить платежке новый номер по плательщику"_s);
    RefreshContrsItm =
        item(PlatMenu, "RefreshContrsItm", u"Обновить данные контрагентов"_s, none,
             u"Обновить данные контрагентов|J,yjdbnm данные плательщика и получателя из справочника"_s);
    PlatMenu->addSeparator();
    // The four moves use Ctrl, which leaves the plain arrow and page keys to the control that has
    // the focus.
    FirstItm =
        item(PlatMenu, "FirstItm", u"Первая"_s, Qt::CTRL | Qt::Key_PageUp, u"|Перейти на первую платежку"_s);
    PrevItm = item(PlatMenu, "PrevItm", u"Предыдущая"_s, Qt::CTRL | Qt::Key_Up,
                   u"|Перейти на следующую платежку"_s);
    NextItm = item(PlatMenu, "NextItm", u"Следующая"_s, Qt::CTRL | Qt::Key_Down,
                   u"|Переход на следующую платежку"_s);
    LastItm = item(PlatMenu, "LastItm", u"Последняя"_s, Qt::CTRL | Qt::Key_PageDown,
                   u"|Переход на последнюю платежку"_s);
    PlatMenu->addSeparator();
    SelectSrcItm = item(PlatMenu, "SelectSrcItm", u"Выбрать плательщика"_s, Qt::ALT | Qt::Key_F1,
                        u"|Выбор плательщика из списка"_s);
    // The last entry made here; actions that plugins append through platMenu() come after it.
    SelectDstItm = item(PlatMenu, "SelectDstItm", u"Выбрать получателя"_s, Qt::ALT | Qt::Key_F2,
                        u"|Выьрать получателя из списка"_s);
    // Ctrl+P opens the menu itself.
    auto* openPlatMenu = new QAction(this);
    openPlatMenu->setShortcut(Qt::CTRL | Qt::Key_P);
    // Making the menu's own action active in the menu bar drops the menu down, as a click on its
    // title would.
    connect(openPlatMenu, &QAction::triggered, this,
            [this] { menuBar()->setActiveAction(PlatMenu->menuAction()); });
    // This action is in no menu or tool bar, and a parent alone does not make a shortcut work:
    // without being added to a widget it would never react to Ctrl+P.
    addAction(openPlatMenu);

    ToolsMenu = menu("ToolsMenu", u"Инструменты"_s);
    CalcItm = item(ToolsMenu, "CalcItm", u"Калькулятор"_s, Qt::CTRL | Qt::Key_F9, {});
    ArcItm = item(ToolsMenu, "ArcItm", u"Архивация"_s, Qt::CTRL | Qt::Key_F10, {});
    QueryItm = item(ToolsMenu, "QueryItm", u"Запрос"_s, none, {});

    HelpMenu = menu("HelpMenu", u"&Справка"_s);
    // The window's methods for the read-me, About and mail commands only emit signals, so these
    // commands have no effect until something is connected to readMeRequested, aboutRequested and
    // mailMeRequested.
    ShowReadMeItm = item(HelpMenu, "ShowReadMeItm", u"Документация"_s, none, {});
    HelpMenu->addSeparator();
    N11 = item(HelpMenu, "N11", u"&О программе..."_s, none, u"|Посмотрите обязательно"_s);
    MailMeItm = item(HelpMenu, "MailMeItm", u"Спросить у автора"_s, none, u"|Отправить письмо к автору"_s);
}

} // namespace kestrel
