#pragma once
// The order list "Платежки": the stored orders of a period in a grid, sorted by a clicked column
// title. The caller shows it modally and reads its result (OK or Cancel) and the current order of
// Table1, which is what the caller opens or copies, whatever rows are selected. Several orders can be
// selected for printing and for the actions of the action list; IDList gives them top to bottom.
// The period, the placement, the search kind and the grid's columns are kept in "Kestrel2.ini",
// section "platist".

#include "controls/TRaDBSearch.h"
#include "data/Query.h"
#include "directories/TscExcelExport.h"

#include <QDialog>
#include <functional>

class QMenu;
class QPushButton;
class QToolButton;

namespace kestrel {

class DateEdit;
class DBGrid;
class DBNavigator;
class PlatActionList;

namespace data {
class Field;
}

class TPlatForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr char Section[] = "platist";

    // `actions` (not owned) fills PlugMenu; none leaves it empty.
    explicit TPlatForm(QWidget* parent = nullptr, PlatActionList* actions = nullptr);
    ~TPlatForm() override;

    data::Query Table1;
    DBGrid* RxDBGrid1;
    DBNavigator* DBNavigator1;
    DateEdit* FromEd;
    DateEdit* ToEd;
    QPushButton* BitBtn4;        // preview
    QPushButton* BitBtn3;        // print
    QToolButton* RxSpeedButton3; // search
    QToolButton* RxSpeedButton4; // export
    QToolButton* PlugBut;
    QMenu* PlugMenu;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    TRaDBSearch dbSearcher;
    TscExcelExport Export;

    // The print entry points, given the ID list; the buttons are disabled while they are not set.
    void setPrintEntryPoints(std::function<void(const QString&)> preview,
                             std::function<void(const QString&)> print);

    // Reads the list anew for the period of the two edits, in the current order.
    void RefreshList();
    // "12,7,30": the selected orders top to bottom, or the current one when none is selected; ""
    // for an empty list. Posts a pending edit first.
    QString IDList();
    void BitBtn4Click();
    void BitBtn3Click();
    void RxSpeedButton3Click();
    void RxSpeedButton4Click();
    void RxDBGrid1TitleClick(data::Field* field);
    void ExecExternal(int index);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupFields();
    void restoreSettings();
    void storeSettings();
    void reopenKeepingLayout(const std::function<void()>& reopen);

    PlatActionList* m_actions;
    std::function<void(const QString&)> m_preview, m_print;
    bool m_shown = false;
};

} // namespace kestrel
