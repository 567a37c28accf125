/*
 * Runs the SQL text of the editor and shows its rows in the grid. Opening and saving move the text
 * between editor and file through textOfFile and fileText, while ExecButClick gives it to fQuery,
 * to which the constructor binds the grid once. Before a run the statement is compiled to see
 * whether it yields columns, and the answer picks execSql or open. Failures leave the handlers as
 * exceptions, so the button connections wrap each handler in guarded.
 */
#include "list/TQueryForm.h"

#include "controls/DBGrid.h"
#include "controls/Prompter.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Field.h"
#include "data/Statement.h"
#include "data/TextFile.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlDriver>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrel {

using namespace Qt::StringLiterals;

const QString TQueryForm::FileFilter = u"Файлы запросов (*.SQL);;Все файлы (*.*)"_s;

namespace {

QToolButton* toolButton(QWidget* parent, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// ExecButClick sends NoRows to execSql and both other answers to open, so a text the engine
// rejects fails there with the engine's own message.
enum class Shape { Rows, NoRows, Unknown };

// Whether the statement `sql` returns rows, asked of the engine without running it. Unknown when the
// engine does not take the text (its message then comes from running the query).
Shape statementShape(data::Database& db, const QString& sql)
{
    try {
        const data::Statement st(data::rawHandle(db.sql()), sql);
        // Columns are counted, not rows: a SELECT that matches nothing still has columns and
        // counts as Rows, while an UPDATE has none.
        return st.columnCount() > 0 ? Shape::Rows : Shape::NoRows;
    } catch (const Error&) {
        return Shape::Unknown;
    }
}

} // namespace

TQueryForm::TQueryForm(QWidget* parent)
    : QDialog(parent), SQLMemo(new QPlainTextEdit(this)), Grid(new DBGrid(this)),
      OpenBut(toolButton(this, u"Открыть"_s)), SaveBut(toolButton(this, u"Сохранить"_s)),
      ExecBut(toolButton(this, u"Выполнить"_s)), BitBtn1(new QPushButton(u"Закрыть"_s, this))
{
    setWindowTitle(u"Запрос - Kestrel"_s);
    SQLMemo->setPlainText(u"SELECT * FROM Bank"_s);
    fQuery.setLive(true);
    Grid->setDataSource(&fQuery);

    connect(OpenBut, &QToolButton::clicked, this, [this] { guarded([&] { OpenButClick(); }, this); });
    connect(SaveBut, &QToolButton::clicked, this, [this] { guarded([&] { SaveButClick(); }, this); });
    connect(ExecBut, &QToolButton::clicked, this, [this] { guarded([&] { ExecButClick(); }, this); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u"Запрос"_s, this));
    top->addStretch();
    top->addWidget(BitBtn1);
    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(u"Файл"_s, this));
    tools->addWidget(OpenBut);
    tools->addWidget(SaveBut);
    tools->addSpacing(16);
    tools->addWidget(new QLabel(u"Запрос"_s, this));
    tools->addWidget(ExecBut);
    tools->addStretch();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(SQLMemo);
    split->addWidget(Grid);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(tools);
    layout->addWidget(split, 1);
    resize(720, 520);
}

TQueryForm::~TQueryForm()
{
    // The child widgets are deleted by the QObject base, after the member fQuery is gone; closing
    // here happens while the grid and its data source both still exist.
    fQuery.close();
}

QString TQueryForm::fileText(const QString& text)
{
    QString out;
    // The last line gets its ending too: "SELECT *\nFROM Bank" becomes "SELECT *\r\nFROM
    // Bank\r\n".
    for (const QString& line : splitLines(text))
        out += line + u"\r\n"_s;
    return out;
}

QString TQueryForm::textOfFile(const QString& path)
{
    return splitLines(readTextFile(path)).join(u'\n');
}

void TQueryForm::OpenButClick()
{
    const QString path =
        Prompter::instance().openFileName(this, u"Выберите фалй для загрузки"_s, u"*.SQL"_s, FileFilter);
    if (path.isEmpty())
        return;
    SQLMemo->setPlainText(textOfFile(path));
}

void TQueryForm::SaveButClick()
{
    QString path =
        Prompter::instance().saveFileName(this, u"Выберите файл для сохранения"_s, u"*.SQL"_s, FileFilter);
    if (path.isEmpty())
        return;
    // Only a name without a suffix is completed: "pay" becomes "pay.SQL", "pay.txt" stays as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += u".SQL"_s;
    writeTextFile(path, fileText(SQLMemo->toPlainText()));
}

void TQueryForm::ExecButClick()
{
    // The old result goes first, so after a blank or failing statement the grid does not keep rows
    // that belong to another text.
    if (fQuery.active())
        fQuery.close();
    const QString text = SQLMemo->toPlainText();
    fQuery.setSql(text);
    if (text.trimmed().isEmpty())
        throw DatabaseError(u"No SQL statement available"_s);
    if (statementShape(fQuery.database(), text) == Shape::NoRows) {
        fQuery.execSql();
        // Thrown after a successful run as well: by now the statement has been carried out, and
        // the message only says that there are no rows to show.
        throw DatabaseError(u"Error creating cursor handle"_s);
    }
    fQuery.open();
    // The columns are titled by the result's own names, not by the labels the tables give them.
    for (const auto& f : fQuery.fields())
        f->setDisplayLabel(f->fieldName());
    // Has to follow the loop, since the titles are to show the labels just set.
    Grid->updateTitles();
}

} // namespace kestrel
