#pragma once
// The classifier windows: a grid over one table, editable in place with several rows selectable
// and a question before a row is deleted, a navigator and OK. A row is stored when the user leaves
// it or presses the navigator's store button; OK stores the row still being edited and closes.
//
// The payer-status, payment-basis and payment-type windows (and the payment-purpose-text window)
// are made once at start-up and kept: closing only hides them, so the current row and a pending
// edit survive until they are shown again.
//
// The keyboard starts in the grid and goes back to it after the navigator's add and edit buttons.
// A row whose first column (its key) is blank is not stored: a new row nobody typed in is dropped
// without a word; one with text elsewhere is refused with a message and stays in editing. The first three are
// shown beside the main window, without blocking it (ShowBeside).

#include "data/Table.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;

namespace kestrel {

class DBGrid;
class DBNavigator;

class TSimpleTableForm : public QDialog
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString label;
        int width; // characters shown
    };

    ~TSimpleTableForm() override;

    data::Table Table;

    DBNavigator* Navigator;
    QPushButton* OKBtn;
    DBGrid* Grid;

    // Stores the row being edited (an untouched new row is dropped) and closes with OK.
    void OKBtnClick();
    // Shows the window without blocking the main window, in front.
    void ShowBeside();

protected:
    // Opens `table` with only `columns` visible in the grid; the caption is the window's title.
    TSimpleTableForm(QWidget* parent, const QString& caption, const QString& table,
                     const QList<Column>& columns);
    // Puts a heading label above the grid.
    void setHeading(const QString& text);
    // A button beside OK, closing with Cancel.
    QPushButton* addCancelButton(const QString& hint);

    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void setupFields(const QList<Column>& columns);
    void requireKey();
    QLabel* m_heading = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_key;
};

class TAuthorStatusesForm : public TSimpleTableForm
{
    Q_OBJECT
public:
    explicit TAuthorStatusesForm(QWidget* parent = nullptr);
};

class TPayBasesForm : public TSimpleTableForm
{
    Q_OBJECT
public:
    explicit TPayBasesForm(QWidget* parent = nullptr);
};

class TPayTypesForm : public TSimpleTableForm
{
    Q_OBJECT
public:
    explicit TPayTypesForm(QWidget* parent = nullptr);
};

// Made at start-up, kept until the program ends.
extern TAuthorStatusesForm* AuthorStatusesForm;
extern TPayBasesForm* PayBasesForm;
extern TPayTypesForm* PayTypesForm;

} // namespace kestrel
