#pragma once
// The enterprise directory "Клиенты": the enterprises in a grid beside the pages "Свойства" (the
// current enterprise's details and bank) and "Счета" (its accounts). Rows are stored as the user
// leaves them; OK stores what is still being edited, Cancel drops it. One enterprise can be marked
// as the default payer of new orders. As a picker it leaves its current enterprise and account for
// the caller (currentClientId, currentAccount). The placement is kept in "Kestrel2.ini", section
// "ClientsForm".

#include "controls/TRaDBSearch.h"
#include "data/Table.h"
#include "directories/BankChoice.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QSplitter;
class QTabWidget;
class QToolButton;
class QPushButton;

namespace kestrel {

class DBCheckBox;
class DBEdit;
class DBGrid;
class DBMemo;
class DBNavigator;
class TZfDBLookupComboBox;
class TZfDBSearchEdit;

class TClientForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr char Section[] = "ClientsForm";

    explicit TClientForm(QWidget* parent = nullptr);
    ~TClientForm() override;

    data::Table ClientTab;
    data::Table Accounts;
    data::Table BankTab;
    TRaDBSearch DBSearch1;

    DBNavigator* Navigator;
    QToolButton* ExportBtn;
    QToolButton* SearchBtn;
    TZfDBSearchEdit* SearchEd;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    DBGrid* Grid;
    QSplitter* Splitter;
    QTabWidget* Pages;
    // "Свойства"
    DBMemo* NameMemo;
    QPushButton* BankBtn;
    TZfDBLookupComboBox* BankLkp;
    DBEdit* INNEd;
    DBEdit* KPPEd;
    DBEdit* OKATOEd;
    DBCheckBox* IsSrcCh;
    DBCheckBox* IsDstCh;
    QCheckBox* DefaultCh;
    DBMemo* PlatAImMemo;
    // "Счета"
    DBNavigator* AccNavigator;
    DBGrid* AccGrid;

    void OKBtnClick();
    void BankBtnClick() { m_bank.BankBtnClick(); }
    void BankLkpNotFound();
    // The user's click on "По умолчанию".
    void DefaultChClick();
    // Shows whether the current enterprise is the default payer; not a user's click.
    void SyncDefaultCh();
    void ExportBtnClick();
    void SearchBtnClick();

    // The picker's answer: the current enterprise's ID (-1 for none) and account number (empty
    // when the enterprise has none).
    int currentClientId() const;
    QString currentAccount() const;

    void done(int result) override;

private:
    class ClientLink;
    void openTables();
    void setupFields();
    QWidget* buildTopBar();
    QWidget* buildProperties();
    QWidget* buildAccounts();
    void AccountsBeforeInsert();
    void AccountsBeforePost();
    void storeAccount();

    BankChoice m_bank;
    std::unique_ptr<ClientLink> m_clientLink;
    QMetaObject::Connection m_focusWatch; // storing an account when the focus leaves its page
    bool m_syncingDefault = false;
};

// Opens the enterprise window modally; true after OK, with the window's answer in `id` and
// `account` (see currentClientId, currentAccount).
bool ChooseClient(QWidget* parent, int& id, QString& account);

} // namespace kestrel
