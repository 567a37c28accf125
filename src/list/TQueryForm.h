#pragma once
// The query window "Запрос - Kestrel": an SQL statement typed or loaded from a file, run against the
// program's database, its rows in a grid. A query of one table gives a live result whose edits are
// written back to that table. A statement that returns no rows is carried out and then reported as
// giving no cursor. Query files are read as UTF-8 or windows-1251 and written as UTF-8, each line
// ended by CR LF.

#include "data/Query.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kestrel {

class DBGrid;

class TQueryForm : public QDialog
{
    Q_OBJECT
public:
    static const QString FileFilter;

    explicit TQueryForm(QWidget* parent = nullptr);
    ~TQueryForm() override;

    QPlainTextEdit* SQLMemo;
    DBGrid* Grid;
    QToolButton* OpenBut;
    QToolButton* SaveBut;
    QToolButton* ExecBut;
    QPushButton* BitBtn1;
    data::Query fQuery;

    void OpenButClick();
    void SaveButClick();
    void ExecButClick();

    // The editor's text as the lines of a query file, and back.
    static QString fileText(const QString& text);
    static QString textOfFile(const QString& path);
};

} // namespace kestrel
