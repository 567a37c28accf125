#pragma once
// The main window: one payment order laid out like the paper form, the menu bar, the sectioned
// tool bar and the status bar. It edits the current row of its orders cursor Plat; from its first
// showing on it always holds a new or a stored order. What happens to the order is OrderEditor's
// (editor/core); the window lays out its panels (MainFormPanels.h) over its cursors, runs the
// commands and hands the order's handlers on to it. Its actions, menus and the controls the panels
// do not name are private: they are found by their object names ("PostItm", "OpKindEd").
//
// The window reads its settings through settings() at the moment of use, and keeps its placement, the tool
// bar's layout and the colour toggles in "Kestrel2_1.ini", section "MainForm". Commands whose windows are not
// built yet (form design) are in the menus and on the tool bar, disabled.

#include "controls/Prompter.h"
#include "data/Query.h"
#include "data/Table.h"
#include "editor/core/OrderEditor.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QImage;
class QLabel;
class QMenu;

namespace kestrel {

class TZfDBLookupComboBox;
class PlatActionList;
class TEditTemplatesForm;
class TSpeedBar;
namespace exchange {
struct CodeOrder;
struct FoundCode;
} // namespace exchange
namespace mainform {
class Header;
class Payer;
class Recipient;
class Lower;
} // namespace mainform

class TMainForm : public QMainWindow
{
    Q_OBJECT
    // First, so that they exist before the cursors that refer to them.
    PrompterQuestions m_questions;
    OrderEditor m_editor;

public:
    static constexpr char SettingsFile[] = "Kestrel2_1.ini";
    static constexpr char SettingsSection[] = "MainForm";

    // Opens every table of the window; an engine error (missing table) propagates.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The orders cursor (the editor's); the controls edit its current row.
    data::Table& Plat;
    // The order without its window: lifecycle, numbers, VAT line, filling.
    OrderEditor& editor() { return m_editor; }

    // The panels, in the order of the form.
    mainform::Header& header() const { return *m_header; }
    mainform::Payer& payer() const { return *m_payer; }
    mainform::Recipient& recipient() const { return *m_recipient; }
    mainform::Lower& lower() const { return *m_lower; }
    // "&Платежки", where the plugins' actions are appended.
    QMenu& platMenu() const { return *PlatMenu; }

    // --- the order's lifecycle, numbering (OrderEditor's)
    void FormShow() { m_editor.show(); }
    // Whether the window may close; asks when the order is in edit state.
    bool FormCloseQuery() { return m_editor.closeQuery(); }
    void PlatAfterInsert() { m_editor.PlatAfterInsert(); }
    void PlatAfterPost() { m_editor.PlatAfterPost(); }
    void PlatAfterCancel() { m_editor.PlatAfterCancel(); }
    void NewPlatClick() { m_editor.newOrder(); }
    void N6Click() { NewPlatClick(); }
    void PostButClick() { m_editor.post(); }
    void DelItmClick() { m_editor.deleteOrder(); }
    void FirstItmClick() { m_editor.first(); }
    void PrevItmClick() { m_editor.prior(); }
    void NextItmClick() { m_editor.next(); }
    void LastItmClick() { m_editor.last(); }
    // Asks about unsaved changes; true when the caller may go on.
    bool PromptedPost() { return m_editor.PromptedPost(); }
    // Stores the order when it is in edit state; its ID in decimal.
    QString IDList() { return m_editor.IDList(); }
    bool lastEditCancelled() const { return m_editor.lastEditCancelled(); }
    QVariant defaultNo() { return m_editor.defaultNo(); }
    int calcNewNo() { return m_editor.calcNewNo(); }
    void NewNoClick() { m_editor.newNo(); }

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
    PlatActionList* platActions() const { return m_platActions; }
    void setPlatActions(PlatActionList* actions) { m_platActions = actions; }
    // The stored order with this ID as an open query on its row (the database module's); fails with
    // a message when there is none.
    using OrderById = std::function<std::unique_ptr<data::Query>(int id)>;
    void setOrderById(OrderById find) { m_orderById = std::move(find); }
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

    // --- an invoice's payment QR code
    // "Из QR-кода счета...": an invoice (PDF or picture) chosen in a file dialog.
    void FromInvoiceQrClick();
    // A new order from the first payment code of the invoice; its recipient is found in the
    // directory by INN and account, or added there through the add windows, prefilled. Not stored.
    void fillFromInvoiceFile(const QString& path);
    void fillFromInvoiceImage(const QImage& image);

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
    // Shows the long part of `hint` in the status bar; no hint (the mouse left) shows the resting one.
    void OnAppHint(const QString& hint);
    // The status bar's text while no hint is shown (the first step of an empty database); asked
    // again when the directories may have changed (after the enterprise window, an enterprise added
    // from a box, the window coming to the front).
    void setRestingHint(std::function<QString()> hint) { m_restingHintOf = std::move(hint); }
    void updateRestingHint();
    void ColorItmClick(QAction* sender);
    bool colorMarking() const { return m_colorMarking; }
    void Panel2DblClick();
    void SpeedBar1DblClick();
    void PrintSetButClick();
    // Preview and Print: the amount check, the order stored first, then the preview over its ID.
    void Preview();
    void PrintButClick();
    // "Настройка формы" / "Форма": the designer over the current order, with the same checks.
    void EditFormClick();
    void PropsNClick();
    void ArcItmClick();
    void ShowReadMeItmClick() { emit readMeRequested(); }
    void N11Click() { emit aboutRequested(); }
    void MailMeItmClick() { emit mailMeRequested(); }
    void ExitItmClick() { close(); }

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
    // --- the lists of the boxes
    data::Table PlatNaznTab;
    data::Table AuthorStatusesTab;
    data::Table PayBasesTab;
    data::Table PayTypesTab;
    data::Table SrcTab; // enterprises that may be payers
    data::Table DstTab;

    mainform::Header* m_header;
    mainform::Payer* m_payer;
    mainform::Recipient* m_recipient;
    mainform::Lower* m_lower;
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
    QAction* FromInvoiceQrItm; // "Из QR-кода счета..."
    QAction *CalcItm, *ArcItm, *QueryItm;
    QAction *ShowReadMeItm, *N11, *MailMeItm;

    PlatActionList* m_platActions = nullptr;
    OrderById m_orderById;
    std::function<QString()> m_restingHintOf;
    QString m_restingHint;

    void openTables();
    void connectLookups();
    void buildForm();
    void buildActions();
    void buildSpeedBar();
    void buildMenus();
    void connectCommands();
    void restoreSettings();

    void setMarking(bool on);
    static void paintPanel(QFrame* panel, const QColor& color);
    // Runs a command; a failure goes to the general error display and stops the command.
    template <typename F> void command(F&& f);

    // The default payer of a new order, checked in the payer box as if typed.
    void checkDefaultPayer(const QString& shortName);
    void checkWaitingPayer();

    data::Field& field(const char* name) const;
    // One side of the order (payer or recipient): its list and boxes.
    struct Side
    {
        bool payer;
        const char* client; // "Src" or "Dst"
        QString prefix;
        QString role; // "плательщик" or "получатель"
        data::Table& list;
        TZfDBLookupComboBox* box;
        TZfDBLookupComboBox* accountBox;
    };
    Side side(bool payer);
    // Copies one side from the directory (OrderEditor::fillSide); the box follows.
    void fillSide(const Side& s, bool changed);
    void sideFound(bool payer);
    void sideNotFound(bool payer);
    void addSide(const Side& s, const QString& typed);
    void chooseSide(bool payer);
    void accountNotFound(bool payer);
    void useScriptDialogs();

    void fillFromInvoiceCodes(const QList<exchange::FoundCode>& found, const QString& source);
    int addRecipientFromCode(const exchange::CodeOrder& code);
    void installInvoiceDrop();

    bool m_payerCheckWaits = false; // the default payer is checked once the window is on screen
    bool m_colorMarking = true;
    QPointer<TEditTemplatesForm> m_templates;
};

// The application's main window, set by start-up.
extern TMainForm* MainForm;

// Start-up: the templates window, kept hidden beside `main` for the whole run and set as
// EditTemplatesForm.
TEditTemplatesForm* createEditTemplatesForm(TMainForm& main);

} // namespace kestrel
