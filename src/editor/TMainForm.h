#pragma once
// The main window: one payment order laid out like the paper form, the menu bar, the sectioned
// tool bar and the status bar. It edits the current row of its orders cursor Plat; from its first
// showing on it always holds a new or a stored order.
//
// The window reads its settings from the settings window (PropsForm) at the moment of use, and
// keeps its placement, the tool bar's layout and the colour toggles in "Kestrel2_1.ini", section
// "MainForm". Commands whose windows are not built yet (form design) are in the menus and on the tool
// bar, disabled.

#include "data/Query.h"
#include "data/Table.h"

#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace kestrel {

class DBDateEdit;
class DBEdit;
class DBLookupBox;
class TZfDBLookupComboBox;
class DBMemo;
class DBNumberEdit;
class PlatActionList;
class TEditTemplatesForm;
class TPropsForm;
class TSpeedBar;

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr char SettingsFile[] = "Kestrel2_1.ini";
    static constexpr char SettingsSection[] = "MainForm";

    // Opens every table of the window; an engine error (missing table) propagates.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- cursors
    data::Table Plat;  // the orders; the controls edit its current row
    data::Table Plat2; // the same table, read only for the last stored number
    data::Table PlatKindTab;
    data::Table PlatNaznTab;
    data::Table AuthorStatusesTab;
    data::Table PayBasesTab;
    data::Table PayTypesTab;
    data::Table SrcTab;    // enterprises that may be payers
    data::Table SrcAccTab; // accounts of the order's payer
    data::Table DstTab;
    data::Table DstAccTab;
    data::Query NewNoQ;
    data::Query ClientsQry; // one enterprise joined with its bank

    // --- panels and controls, in the order of the form
    QFrame* HeaderPanel;
    DBEdit* NoEd;
    DBDateEdit* DateEd;
    DBLookupBox* PlatKindLkp;
    DBNumberEdit* TotalEd;
    DBLookupBox* PayerStatusLkp;

    QFrame* Panel2; // the payer
    QPushButton* BitBtn1;
    TZfDBLookupComboBox* SrcLkp;
    DBEdit* SrcKPPEd;
    DBMemo* SrcNameMemo;
    DBEdit* SrcINNEd;
    DBEdit* SrcBankEd;
    TZfDBLookupComboBox* SrcAccLkp;
    DBEdit* SrcBIKEd;

    QFrame* DstPanel; // the recipient
    QPushButton* BitBtn2;
    TZfDBLookupComboBox* DstLkp;
    DBEdit* DstKPPEd;
    DBMemo* DstNameMemo;
    DBEdit* DstINNEd;
    DBEdit* DstBankEd;
    TZfDBLookupComboBox* DstAccLkp;
    DBEdit* DstBikEd;

    QFrame* LowerPanel;
    TZfDBLookupComboBox* NazPlatEd;
    DBEdit* OpKindEd;
    DBEdit* PlatOrderEd;
    DBDateEdit* PlatDateEd;
    DBNumberEdit* NDSEd;
    DBMemo* NDSSTRMemo;
    DBEdit* KBKEd;
    DBEdit* OKATOEd;
    DBEdit* TaxPeriodEd;
    DBEdit* DocNoEd;
    DBDateEdit* DocDateEd;
    DBLookupBox* PayBaseLkp;
    DBLookupBox* PayTypeLkp;
    QToolButton* SelectNaznPlatBtn;
    DBMemo* RemarksMemo;

    QLabel* StatusText; // the status bar's one text

    // --- tool bar items, by section
    TSpeedBar* SpeedBar1;
    QAction *PreviewBut, *PrintSetBut, *PrintBut, *ExitBut;                  // "Файл"
    QAction *ClientsBut, *BanksBut, *ColorItm, *EditFormBut;                 // "Настройка"
    QAction *NewPlat, *PlatListBut, *PostBut, *CopyBut, *FirstBut, *PrevBut, // "Платежки"
        *NextBut, *LastBut, *DelBut, *NewNoBut, *RefreshContrsBut, *FromTemplateBut;
    QAction* CalcBut; // "Инструменты"
    QMenu* TemplatesPopup;

    // --- menu items
    QMenu *FileMenu, *SetupMenu, *PlatMenu, *ToolsMenu, *HelpMenu;
    QAction *PreviewItm, *PrintSetItm, *PrintItm, *ExitItm;
    QAction *ClientsItm, *BanksItm, *PlatKindItm, *PlatNaznItm, *AuthorStatusesItm, *PayBasesItm,
        *PayTypesItm, *EditTemplatesItem, *SpeedBarItm, *ColorMI, *MacrosItm, *EditFormItm, *PropsN;
    QAction *N6, *PlatListItm, *CopyItm, *PostItm, *DelItm, *NewNoItm, *RefreshContrsItm, *FirstItm, *PrevItm,
        *NextItm, *LastItm, *SelectSrcItm, *SelectDstItm;
    QMenu* FromTemplateItem;
    QAction *CalcItm, *ArcItm, *QueryItm;
    QAction *ShowReadMeItm, *N11, *MailMeItm;

    // --- the order's lifecycle
    void FormShow();
    // Whether the window may close; asks when the order is in edit state.
    bool FormCloseQuery();
    void PlatAfterInsert();
    void PlatAfterPost();
    void PlatAfterCancel();
    void NewPlatClick();
    void N6Click() { NewPlatClick(); }
    void PostButClick();
    void DelItmClick();
    void FirstItmClick();
    void PrevItmClick();
    void NextItmClick();
    void LastItmClick();
    // Asks about unsaved changes; true when the caller may go on.
    bool PromptedPost();
    // Stores the order when it is in edit state; its ID in decimal.
    QString IDList();
    bool lastEditCancelled() const { return m_lastEditCancelled; }

    // --- numbering
    // The default number of a new order: the last stored order's number plus one (empty stays empty).
    QVariant defaultNo();
    // The next number of the order's payer. Error "Плательщик не задан" without a payer;
    // IntegerOverflowError after 2147483647.
    int calcNewNo();
    void NewNoClick();

    // --- payer and recipient
    void FillSrc();
    void FillDst();
    void SrcLkpFound();
    void DstLkpFound();
    void SrcLkpNotFound();
    void DstLkpNotFound();
    void SrcAccLkpNotFound();
    void DstAccLkpNotFound();
    void NazPlatEdNotFound();
    void BitBtn1Click(); // choose the payer in the enterprises window
    void BitBtn2Click(); // choose the recipient
    void RefreshContrsDataClick();
    void SelectNaznPlatClick();

    // --- the order list, templates, the query window
    // The actions offered on the list's orders (not owned); none leaves the list's menu empty.
    PlatActionList* platActions = nullptr;
    // The stored order with this ID as an open query on its row (the database module's); fails with
    // a message when there is none.
    std::function<std::unique_ptr<data::Query>(int id)> orderById;
    void PlatListCLick(); // open the order chosen in the list
    void CopyFromListClick();
    // Copies the order `source` stands on into the editor, into a new order when the settings say so.
    void copyFromDataSet(data::DataSet& source);
    void copyFromTemplate(int orderId);
    void refreshTemplates();
    void EditTemplatesItemClick();
    void QueryItmClick();
    // Lets the templates window follow this window: new templates point to the order shown, and
    // every change of the templates rebuilds the template menus (built once here).
    void attachTemplates(TEditTemplatesForm& window);

    // --- directory windows
    void ClientsClick();
    void BanksClick();
    void PlatKindItmClick();
    void PlatNaznItmClick();
    void AuthorStatusesItmClick();
    void PayBasesItmClick();
    void PayTypesItmClick();

    // --- amount, VAT line, calculator
    void TotalEdit1Change();
    void NDSEdChange();
    void CalcCLick();

    // --- window commands
    void OnAppHint(const QString& hint);
    void ColorItmClick(QAction* sender);
    bool colorMarking() const { return m_colorMarking; }
    void Panel2DblClick();
    void SpeedBar1DblClick();
    void PrintSetButClick();
    // Preview and Print: the amount check, the order stored first, then the preview over its ID.
    void Preview();
    void PrintButClick();
    void PropsNClick();
    void ArcItmClick();
    void ShowReadMeItmClick() { emit readMeRequested(); }
    void N11Click() { emit aboutRequested(); }
    void MailMeItmClick() { emit mailMeRequested(); }
    void ExitItmClick() { close(); }

    // Made when first asked for: a printer loads the system's print support, which start-up need not wait
    // for.
    QPrinter& printer();

    // Marking-on and marking-off colours of the three panels.
    static QColor headerColor(bool marking);
    static QColor payerColor(bool marking);
    static QColor recipientColor(bool marking);

    // Writes placement, tool bar layout and colour toggles to the settings file.
    void saveSettings();

signals:
    // Commands served by the application layer (About box, read-me, mail link).
    void aboutRequested();
    void readMeRequested();
    void mailMeRequested();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openTables();
    void connectHooks();
    void connectLookups();
    void buildForm();
    QFrame* buildHeader();
    QFrame* buildPayer();
    QFrame* buildRecipient();
    struct SidePanel;
    QFrame* buildSide(const SidePanel& side, const QString& prefix, const QString& panelName,
                      const QString& buttonText, const QString& lookupHint, const QString& whose,
                      const QString& bankLabel, bool bankHint);
    QFrame* buildLower();
    void alignSideColumns();
    void buildActions();
    void buildSpeedBar();
    void buildMenus();
    void connectCommands();
    void disableLaterCommands();
    void restoreSettings();

    void setMarking(bool on);
    static void paintPanel(QFrame* panel, const QColor& color);
    // Runs a command; a failure goes to the general error display and stops the command.
    template <typename F> void command(F&& f);

    // New-order defaults, one function per step.
    void setDefaultNumber();
    void setDefaultDate();
    void checkDefaultPayer();
    void checkWaitingPayer();
    void setDefaultPlatKind();
    void setDefaultOpKind();
    void setDefaultPlatDate();
    void setDefaultPlatOrder();

    data::Field& field(const char* name) const;
    // One side of the order (payer or recipient): its fields, lists and boxes.
    struct Side
    {
        const char* client; // "Src" or "Dst"
        QString prefix;
        QString role; // "плательщик" or "получатель"
        data::Table& list;
        data::Table& accounts; // the accounts of the order's own enterprise of this side
        const char* account;
        TZfDBLookupComboBox* box;
        TZfDBLookupComboBox* accountBox;
    };
    Side side(bool payer);
    // Copies one side from the directory; `changed`: the side has just been set to another
    // enterprise. An order without that side's enterprise is left as it is.
    void fillSide(const Side& s, bool changed);
    void sideFound(bool payer);
    void sideNotFound(bool payer);
    void addSide(const Side& s, const QString& typed);
    void chooseSide(bool payer);
    void accountNotFound(bool payer);
    static TPropsForm& settings();

    bool m_lastEditCancelled = false;
    bool m_payerCheckWaits = false; // the default payer is checked once the window is on screen
    bool m_colorMarking = true;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<TEditTemplatesForm> m_templates;
};

// The application's main window, set by start-up.
extern TMainForm* MainForm;

// Start-up: the templates window, kept hidden beside `main` for the whole run and set as
// EditTemplatesForm.
TEditTemplatesForm* createEditTemplatesForm(TMainForm& main);

} // namespace kestrel
