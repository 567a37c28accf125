#pragma once
// The bank directory "Банки": the banks in a grid sorted by a clicked column title, edited in the
// query's cache and written to BANK.DB only by OK; a quick search in a column chosen from a list.
// As a picker it leaves its current bank for the caller (currentBankId). The placement and the
// grid's column layout are kept in "Kestrel2.ini", section "BanksForm".

#include "data/Query.h"
#include "directories/CachedChanges.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace kestrel {

class DBEdit;
class DBGrid;
class DBNavigator;
class TZfDBSearchEdit;

namespace data {
class Field;
}

class TBanksForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr char Section[] = "BanksForm";

    explicit TBanksForm(QWidget* parent = nullptr);
    ~TBanksForm() override;

    data::Query Qry;
    // The field chooser: labels shown in FieldCombo and the field names behind them.
    QStringList FieldLabels;
    QStringList FieldNames;

    DBNavigator* Navigator;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    DBGrid* Grid;
    DBEdit* BIKEd;
    DBEdit* KorAccEd;
    QComboBox* FieldCombo;
    TZfDBSearchEdit* SearchEd;

    void FieldComboChange(int index);
    void GridTitleClick(data::Field* field);
    // Stores the row being edited, writes the cache and closes with OK. A refused change keeps the
    // window open with the cache as it was.
    void OKBtnClick();

    // The current bank's ID; a bank added in the window has it once OK stored it. -1 for none.
    int currentBankId();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupFields();
    void buildFieldChooser();
    void restoreLayout();
    void storeLayout();

    CachedChanges m_changes;
};

// Opens the bank window modally as a picker, on the bank `current` when it is listed: the chosen
// bank's ID, or -1 after Cancel or when no bank is current.
int ChooseBank(QWidget* parent = nullptr, int current = -1);

} // namespace kestrel
