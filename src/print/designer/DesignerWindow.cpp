/*
 * Lays out the form designer around one DesignDocument: object bar, field list, canvas, menus and
 * property panel. User actions become calls on the document, which keeps the template, the
 * selection and the undo history. Its `changed` and `selectionChanged` signals come back here and
 * rebuild the property panel, while the undo stack's clean state drives the star in the title.
 * Opening and saving take the user's file name, report failures and leave the design as it was
 * when they fail. Previewing and the question on closing are left to the `preview` and
 * `confirmClose` hooks, which the caller sets before the window is run.
 */
#include "print/designer/DesignerWindow.h"

#include "controls/Prompter.h"
#include "controls/WindowCaption.h"
#include "data/Error.h"
#include "print/FormFile.h"
#include "print/engine/TemplateFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrel::designer {

using namespace Qt::StringLiterals;
using report::Mm;

namespace {

// The field list: a drag carries the field's name to the page.
class FieldList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    // Carries one name only, the first item's text in UTF-8. An empty list still gives a valid
    // object, just without the field format. Qt's item view takes ownership of what is returned.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        auto* mime = new QMimeData;
        if (!items.isEmpty())
            mime->setData(QString::fromLatin1(FieldMimeType), items.front()->text().toUtf8());
        return mime;
    }
    QStringList mimeTypes() const override { return {QString::fromLatin1(FieldMimeType)}; }
};

// A number typed with a decimal comma or point.
std::optional<double> typedNumber(const QString& text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// Text for an edit line, with at most two decimals and a comma, in a form typedNumber() reads
// back. Further decimals are rounded away, so the text is not always the exact value.
QString mmText(double v)
{
    QString s = QString::number(v, 'f', 2);
    // Trailing zeros go only while a point is left: "210.00" shrinks to "210." and then "210",
    // where the loop stops and the integer's own zero stays. 0.5 goes from "0.50" to "0.5" and is
    // returned as "0,5".
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
        s.chop(1);
    return s.replace(u'.', u',');
}

} // namespace

DesignerWindow::DesignerWindow(report::ReportTemplate t, QString fileName, QString dataSet,
                               QStringList fields, QWidget* parent)
    : QDialog(parent, Qt::Window), m_doc(std::move(t)), m_fileName(std::move(fileName)),
      m_dataSet(std::move(dataSet)), m_fields(std::move(fields))
{
    setObjectName(u"DesignerWindow"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);

    auto* bar = new QToolBar(this);
    layout->addWidget(bar);

    // The canvas works on the window's own document, so both see the same template and selection.
    m_canvas = new DesignCanvas(m_doc);
    m_canvas->setDataSetName(m_dataSet);
    m_scroll = new QScrollArea;
    m_scroll->setWidget(m_canvas);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Scrolling normally shifts the pixels already painted and repaints just the strip that
    // appears; this asks for a repaint of the whole visible canvas at each step. The empty
    // qOverload picks the update() without arguments.
    for (QScrollBar* sb : {m_scroll->horizontalScrollBar(), m_scroll->verticalScrollBar()})
        connect(sb, &QScrollBar::valueChanged, m_canvas, qOverload<>(&QWidget::update));

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 4, 4);
    leftLayout->addWidget(new QLabel(u"Поля набора %1:"_s.arg(m_dataSet)));
    m_fieldList = new FieldList;
    m_fieldList->setObjectName(u"FieldList"_s);
    m_fieldList->addItems(m_fields);
    m_fieldList->setDragEnabled(true);
    m_fieldList->setToolTip(u"Двойной щелчок или перетаскивание на страницу вставляет поле"_s);
    connect(m_fieldList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { guarded([&] { insertField(item->text()); }, this); });
    leftLayout->addWidget(m_fieldList);

    m_propsScroll = new QScrollArea;
    // The panel follows the width of its scroll area. The panel itself is put in by
    // rebuildProperties(), so this area must exist before the first call.
    m_propsScroll->setWidgetResizable(true);
    m_propsScroll->setMinimumWidth(270);

    auto* split = new QSplitter;
    split->addWidget(left);
    split->addWidget(m_scroll);
    split->addWidget(m_propsScroll);
    // Only the canvas in the middle takes up extra width when the window grows. The starting
    // widths, 170 + 800 + 280, add up to the 1250 the window is resized to below.
    split->setStretchFactor(1, 1);
    split->setSizes({170, 800, 280});
    layout->addWidget(split, 1);

    // buildMenus() fills m_menuBar and buildPalette() reads the pages of m_doc, so both come after
    // those are set up.
    buildPalette(bar);
    buildMenus();
    // Undo and redo emit `changed` too, so the panel shows the values in force whichever way they
    // were altered.
    connect(&m_doc, &DesignDocument::selectionChanged, this, &DesignerWindow::rebuildProperties);
    connect(&m_doc, &DesignDocument::changed, this, &DesignerWindow::rebuildProperties);
    // Emitted only when the history turns clean or modified, not at each step. Code that changes
    // the file name therefore has to call updateTitle() itself.
    connect(&m_doc.undoStack(), &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);
    connect(m_canvas, &DesignCanvas::editTextRequested, this, &DesignerWindow::editText);
    // Nothing has been signalled yet, so the first panel and title are made by hand.
    rebuildProperties();
    updateTitle();
    resize(1250, 900);
}

DesignerWindow::~DesignerWindow()
{
    // The undo stack, going with the document after the members below it, tells it is clean again:
    // the title must not be made from members already gone.
    m_doc.undoStack().disconnect(this);
}

// For "Forms/Plat.frf" with unsaved changes the caption text ends in "Plat.frf *". Both arguments
// go into one arg() call, so a "%2" inside a file name is not taken for a placeholder.
void DesignerWindow::updateTitle()
{
    const QString name = m_fileName.isEmpty() ? u"новая форма"_s : QFileInfo(m_fileName).fileName();
    setWindowTitle(
        windowCaption(u"Дизайнер формы — %1%2"_s.arg(name, m_doc.isModified() ? u" *"_s : QString())));
}

// Makes a menu entry, owned by the menu, whose work runs inside guarded(). The functions behind
// the entries, such as pageSetup() and paste(), may therefore throw. `f` is copied into the
// connection, so a temporary lambda may be passed.
QAction* DesignerWindow::action(QMenu* menu, const QString& text, const QKeySequence& key,
                                const std::function<void()>& f)
{
    QAction* a = menu->addAction(text);
    if (!key.isEmpty())
        a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, f] { guarded(f, this); });
    return a;
}

void DesignerWindow::buildPalette(QWidget* widget)
{
    // The parameter is a plain QWidget, but the cast is unchecked: the caller must pass a
    // QToolBar, as the constructor does.
    auto* bar = static_cast<QToolBar*>(widget);
    bar->addWidget(new QLabel(u" Объекты: "_s));
    // Every kind the engine reads, whatever it is: a kind added to the engine shows up here.
    for (report::ObjectKind kind : report::TemplateFile::objectKinds()) {
        QAction* a = bar->addAction(kindTitle(kind));
        a->setObjectName(u"Place_"_s + report::TemplateFile::kindName(kind));
        a->setToolTip(u"Поставить на страницу: щелчок или протяжка мышью"_s);
        // The button only tells the canvas which kind comes next; the mouse on the page then
        // places it. The focus moves there so that the following keys reach the canvas and not the
        // bar.
        connect(a, &QAction::triggered, this, [this, kind] {
            m_canvas->setPlacing(kind);
            m_canvas->setFocus();
        });
    }
    bar->addSeparator();
    bar->addWidget(new QLabel(u" Масштаб: "_s));
    auto* zoom = new QComboBox;
    zoom->setObjectName(u"Zoom"_s);
    zoom->addItems({u"50 %"_s, u"75 %"_s, u"100 %"_s, u"150 %"_s, u"200 %"_s, u"300 %"_s, u"По странице"_s,
                    u"По ширине"_s});
    // Entry 2 is "100 %". Setting it from code does not emit `activated`, so the canvas is not
    // touched here.
    zoom->setCurrentIndex(2);
    // `activated` comes with every choice by the user, even of the entry already shown, so a fit
    // can be asked for again after the window was resized. Entries 0 to 5 index the table, whose
    // order must match the texts above; 6 fits the page and 7 the width.
    connect(zoom, &QComboBox::activated, this, [this, zoom](int i) {
        static const double zooms[] = {0.5, 0.75, 1, 1.5, 2, 3};
        if (i < 6)
            m_canvas->setZoom(zooms[i]);
        else if (i == 6)
            fitPage();
        else
            fitWidth();
        Q_UNUSED(zoom);
    });
    bar->addWidget(zoom);
    bar->addWidget(new QLabel(u" Сетка: "_s));
    auto* grid = new QComboBox;
    grid->setObjectName(u"Grid"_s);
    grid->addItems({u"1 мм"_s, u"0,5 мм"_s, u"выкл."_s});
    // The entries are matched by position: 0 is 1 mm, 1 is 0.5 mm, and the last one, the grid
    // switched off, passes a default Mm.
    connect(grid, &QComboBox::activated, this, [this](int i) {
        m_canvas->setGrid(i == 0 ? Mm::fromMm(1) : i == 1 ? Mm::fromMm(0.5) : Mm{});
    });
    bar->addWidget(grid);
    // A template of several pages: the page being designed.
    if (m_doc.tmpl().pages.size() > 1) {
        bar->addWidget(new QLabel(u" Страница: "_s));
        auto* pages = new QComboBox;
        pages->setObjectName(u"Page"_s);
        // A page without a name is listed by its number, counted from 1. The list position is the
        // page index given to setPageIndex().
        for (size_t i = 0; i < m_doc.tmpl().pages.size(); ++i)
            pages->addItem(m_doc.tmpl().pages[i].name.isEmpty() ? QString::number(i + 1)
                                                                : m_doc.tmpl().pages[i].name);
        connect(pages, &QComboBox::activated, &m_doc, &DesignDocument::setPageIndex);
        // Keeps the box on the document's current page after any change. setCurrentIndex() does
        // not emit `activated`, so this does not call setPageIndex() back.
        connect(&m_doc, &DesignDocument::changed, pages,
                [this, pages] { pages->setCurrentIndex(m_doc.pageIndex()); });
        bar->addWidget(pages);
    }
}

void DesignerWindow::buildMenus()
{
    QMenu* file = m_menuBar->addMenu(u"&Файл"_s);
    action(file, u"Открыть…"_s, QKeySequence::Open, [this] { openForm(); });
    action(file, u"Сохранить"_s, QKeySequence::Save, [this] { save(); });
    action(file, u"Сохранить как…"_s, QKeySequence::SaveAs, [this] { saveAs(); });
    file->addSeparator();
    action(file, u"Параметры страницы…"_s, {}, [this] { pageSetup(); });
    // The hook gets the template as it stands, unsaved changes included; without a hook nothing is
    // shown. Afterwards the window and the canvas are made active again so that the keys go on
    // working on the page.
    action(file, u"Предварительный просмотр"_s, QKeySequence(u"Ctrl+P"_s), [this] {
        if (preview)
            preview(m_doc.tmpl());
        activateWindow();
        m_canvas->setFocus();
    });
    file->addSeparator();
    // close() on a dialog goes through reject() to done(), so the closing question is asked on
    // this path too.
    action(file, u"Закрыть"_s, QKeySequence(u"Ctrl+W"_s), [this] { close(); });

    QMenu* edit = m_menuBar->addMenu(u"&Правка"_s);
    // The stack's own actions enable and disable themselves and add the name of the step to the
    // text. They call the stack directly, not through action().
    QAction* undo = m_doc.undoStack().createUndoAction(this, u"Отменить"_s);
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_doc.undoStack().createRedoAction(this, u"Повторить"_s);
    redo->setShortcuts({QKeySequence(u"Ctrl+Y"_s), QKeySequence(u"Ctrl+Shift+Z"_s)});
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    action(edit, u"Вырезать"_s, QKeySequence::Cut, [this] { cut(); });
    action(edit, u"Копировать"_s, QKeySequence::Copy, [this] { copy(); });
    action(edit, u"Вставить"_s, QKeySequence::Paste, [this] { paste(); });
    action(edit, u"Дублировать"_s, QKeySequence(u"Ctrl+D"_s), [this] { m_doc.duplicate(); });
    action(edit, u"Удалить"_s, QKeySequence::Delete, [this] { m_doc.deleteSelection(); });
    edit->addSeparator();
    action(edit, u"Выделить все"_s, QKeySequence::SelectAll, [this] { m_doc.selectAll(); });

    QMenu* object = m_menuBar->addMenu(u"&Объект"_s);
    QMenu* align = object->addMenu(u"Выровнять"_s);
    action(align, u"По левому краю"_s, {}, [this] { m_doc.align(Align::Left); });
    action(align, u"По правому краю"_s, {}, [this] { m_doc.align(Align::Right); });
    action(align, u"По верхнему краю"_s, {}, [this] { m_doc.align(Align::Top); });
    action(align, u"По нижнему краю"_s, {}, [this] { m_doc.align(Align::Bottom); });
    action(align, u"По центру горизонтально"_s, {}, [this] { m_doc.align(Align::HCenter); });
    action(align, u"По центру вертикально"_s, {}, [this] { m_doc.align(Align::VCenter); });
    action(object, u"Одинаковая ширина"_s, {}, [this] { m_doc.makeSameSize(Size::Width); });
    action(object, u"Одинаковая высота"_s, {}, [this] { m_doc.makeSameSize(Size::Height); });
    action(object, u"Распределить по горизонтали"_s, {}, [this] { m_doc.distribute(Spread::Horizontal); });
    action(object, u"Распределить по вертикали"_s, {}, [this] { m_doc.distribute(Spread::Vertical); });
    object->addSeparator();
    action(object, u"На передний план"_s, QKeySequence(u"Ctrl+]"_s), [this] { m_doc.bringToFront(); });
    action(object, u"На задний план"_s, QKeySequence(u"Ctrl+["_s), [this] { m_doc.sendToBack(); });
    object->addSeparator();
    // Works on exactly one object; with none or several selected the key does nothing.
    action(object, u"Текст…"_s, QKeySequence(u"F2"_s), [this] {
        if (m_doc.selection().size() == 1)
            editText(m_doc.selection().front());
    });

    QMenu* view = m_menuBar->addMenu(u"&Вид"_s);
    // Larger and smaller use the same factor, so one undoes the other: 1 × 1.25 = 1.25, and 1.25 /
    // 1.25 = 1.
    action(view, u"Крупнее"_s, QKeySequence::ZoomIn, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    action(view, u"Мельче"_s, QKeySequence::ZoomOut, [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    action(view, u"100 %"_s, QKeySequence(u"Ctrl+0"_s), [this] { m_canvas->setZoom(1); });
    action(view, u"Страница целиком"_s, {}, [this] { fitPage(); });
    action(view, u"По ширине страницы"_s, {}, [this] { fitWidth(); });
}

void DesignerWindow::fitPage()
{
    // Measured against the viewport, the area inside the scroll bars, at the moment of the call; a
    // later resize does not fit the page again by itself.
    m_canvas->setZoom(m_canvas->zoomToFitPage(m_scroll->viewport()->size()));
}

void DesignerWindow::fitWidth()
{
    m_canvas->setZoom(m_canvas->zoomToFitWidth(m_scroll->viewport()->width()));
}

void DesignerWindow::insertField(const QString& field)
{
    // A page without bands has nowhere to put an object, so the request is dropped.
    if (m_doc.page().bands.empty())
        return;
    // Below the selected object, or at the top of the first band.
    int band = 0;
    QPointF at(0, 0);
    if (!m_doc.selection().empty()) {
        // The selection is kept sorted, so its front is the object in the lowest-numbered band.
        // The height may be negative, hence the absolute value. For an object at y = 20 mm, 5 mm
        // high, the field goes to the same x and y = 20 + 5 + 1 = 26 mm in the same band.
        const ObjRef r = m_doc.selection().front();
        const auto& ob = m_doc.object(r);
        band = r.band;
        at = QPointF(ob.x.mm(), ob.y.mm() + std::abs(ob.height.mm()) + 1);
    }
    m_doc.insertField(m_dataSet, field, band, at);
}

// ---------------------------------------------------------------- files

bool DesignerWindow::saveTo(const QString& file)
{
    // The file name and the clean mark change only after the write went through; on failure the
    // window keeps its old name and the star.
    try {
        print::saveForm(m_doc.tmpl(), file);
    } catch (const std::exception& e) {
        // The design stays open with its changes; the user may save elsewhere.
        Prompter::instance().inform(this, QString::fromUtf8(e.what()), Prompter::Critical);
        return false;
    }
    // The name is set before markSaved(), which may already refresh the title through
    // cleanChanged. The explicit updateTitle() covers "save as" on an unmodified form, where that
    // signal does not come.
    m_fileName = file;
    m_doc.markSaved();
    updateTitle();
    return true;
}

bool DesignerWindow::save()
{
    // A form that has no file yet asks for one. False means that the user cancelled or that the
    // write failed.
    return m_fileName.isEmpty() ? saveAs() : saveTo(m_fileName);
}

bool DesignerWindow::saveAs()
{
    const QString file = Prompter::instance().saveFileName(this, u"Сохранить форму"_s, m_fileName,
                                                           u"Печатные формы (*.frf)"_s);
    return !file.isEmpty() && saveTo(file);
}

bool DesignerWindow::openForm()
{
    const QString file =
        Prompter::instance().openFileName(this, u"Открыть форму"_s, m_fileName, u"Печатные формы (*.frf)"_s);
    if (file.isEmpty())
        return false;
    // Asked only once a file has been picked and only when there are changes to lose; any answer
    // but Yes keeps the current design.
    if (m_doc.isModified() &&
        Prompter::instance().ask(this, u"Изменения формы не сохранены. Открыть другую форму без них?"_s,
                                 QMessageBox::Yes | QMessageBox::No, Prompter::Question, {},
                                 QMessageBox::No) != QMessageBox::Yes)
        return false;
    try {
        // load() runs before reset() is entered, so a file it refuses leaves the template, its
        // history and the file name untouched.
        m_doc.reset(report::TemplateFile::load(file));
    } catch (const std::exception& e) {
        Prompter::instance().inform(this, QString::fromUtf8(e.what()), Prompter::Critical);
        return false;
    }
    m_fileName = file;
    updateTitle();
    return true;
}

void DesignerWindow::keyPressEvent(QKeyEvent* e)
{
    // QDialog would close on Escape; here the key clears the selection instead and goes no
    // further.
    if (e->key() == Qt::Key_Escape) {
        m_doc.select({});
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// accept(), reject() and close() all end here, which makes it the one place for the question.
// Returning without the base call keeps the window open, as when the hook could not write the
// form. Without a hook the window closes at once.
void DesignerWindow::done(int result)
{
    if (confirmClose && !confirmClose())
        return;
    QDialog::done(result);
}

// ---------------------------------------------------------------- clipboard

void DesignerWindow::copy()
{
    // With nothing selected the clipboard keeps what it had. setMimeData() takes ownership of the
    // object passed to it.
    if (!m_doc.selection().empty())
        QGuiApplication::clipboard()->setMimeData(m_doc.mimeForSelection());
}

void DesignerWindow::cut()
{
    // Copying must come first, since deleting leaves none of these objects selected to copy.
    copy();
    m_doc.deleteSelection();
}

void DesignerWindow::paste()
{
    // Other kinds of clipboard content are ignored. No band is given, so the document takes that
    // of the first selected object; data it refuses is thrown on to guarded() around the menu
    // entry.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime && mime->hasFormat(QString::fromLatin1(ObjectsMimeType)))
        m_doc.paste(mime->data(QString::fromLatin1(ObjectsMimeType)));
}

// ---------------------------------------------------------------- dialogs

void DesignerWindow::editText(ObjRef r)
{
    QDialog dialog(this);
    dialog.setWindowTitle(windowCaption(u"Текст объекта"_s));
    auto* layout = new QHBoxLayout(&dialog);
    auto* left = new QVBoxLayout;
    auto* text = new QPlainTextEdit(m_doc.object(r).text);
    text->setObjectName(u"Text"_s);
    left->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    left->addWidget(buttons);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(u"Поля (двойной щелчок вставляет):"_s));
    auto* fields = new QListWidget;
    fields->setObjectName(u"Fields"_s);
    fields->addItems(m_fields);
    // The reference goes in at the cursor and replaces any selected text. Data set D and field F
    // give [D."F"].
    connect(fields, &QListWidget::itemDoubleClicked, text, [this, text](QListWidgetItem* item) {
        text->insertPlainText(u"[%1.\"%2\"]"_s.arg(m_dataSet, item->text()));
    });
    right->addWidget(fields);
    layout->addLayout(right);
    dialog.resize(620, 320);
    if (Prompter::instance().exec(dialog) == QDialog::Accepted) {
        // setProperty() acts on the whole selection, so the selection is narrowed to `r` first;
        // otherwise the text would go to every selected object. Cancel leaves both the selection
        // and the text alone.
        m_doc.select({r});
        m_doc.setProperty(Prop::Text, text->toPlainText());
    }
}

void DesignerWindow::pageSetup()
{
    const report::ReportPage& page = m_doc.page();
    QDialog dialog(this);
    dialog.setWindowTitle(windowCaption(u"Параметры страницы"_s));
    auto* form = new QFormLayout(&dialog);
    auto* paper = new QComboBox;
    paper->setObjectName(u"Paper"_s);
    paper->addItems({u"A4"_s, u"A5"_s, u"A3"_s, u"Letter"_s, u"custom"_s});
    paper->setCurrentText(page.paper);
    auto* width = new QLineEdit(mmText(page.paperWidth.mm()));
    auto* height = new QLineEdit(mmText(page.paperHeight.mm()));
    auto* orientation = new QComboBox;
    orientation->addItems({u"книжная"_s, u"альбомная"_s});
    // The enum value is used as the list position here and turned back by a cast below, so the two
    // entries must stay in the order of report::Orientation.
    orientation->setCurrentIndex(int(page.orientation));
    QLineEdit* margins[4];
    // The order left, top, right, bottom is shared with the titles and with the initialiser of
    // Margins below; changing one means changing all three.
    const Mm given[4] = {page.margins.left, page.margins.top, page.margins.right, page.margins.bottom};
    const QString titles[4] = {u"Поле слева, мм"_s, u"Поле сверху, мм"_s, u"Поле справа, мм"_s,
                               u"Поле снизу, мм"_s};
    form->addRow(u"Бумага"_s, paper);
    form->addRow(u"Ширина (custom), мм"_s, width);
    form->addRow(u"Высота (custom), мм"_s, height);
    form->addRow(u"Ориентация"_s, orientation);
    for (int i = 0; i < 4; ++i) {
        margins[i] = new QLineEdit(mmText(given[i].mm()));
        form->addRow(titles[i], margins[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (Prompter::instance().exec(dialog) != QDialog::Accepted)
        return;
    // Accepts 0 to 10000 mm, both ends included; anything else throws with the text as typed. The
    // dialog has closed by then and nothing has been written to the document, so a refusal changes
    // nothing.
    auto mm = [](QLineEdit* e) {
        const auto v = typedNumber(e->text());
        if (!v || *v < 0 || *v > 10000)
            throw Error(u"«%1» — недопустимый размер в миллиметрах"_s.arg(e->text()));
        return Mm::fromMm(*v);
    };
    const report::Margins m{mm(margins[0]), mm(margins[1]), mm(margins[2]), mm(margins[3])};
    const bool custom = paper->currentText() == "custom"_L1;
    // Width and height are read only for "custom", so whatever stands in these two lines cannot
    // block a named paper size.
    const Mm w = custom ? mm(width) : Mm{}, h = custom ? mm(height) : Mm{};
    // A page used only for the check: sheetMm() gives the size of the sheet for the chosen paper
    // and orientation before the document is touched.
    report::ReportPage probe;
    probe.paper = paper->currentText();
    probe.paperWidth = w;
    probe.paperHeight = h;
    probe.orientation = report::Orientation(orientation->currentIndex());
    const QSizeF sheet = probe.sheetMm();
    // A custom sheet with a zero side is empty and refused. The margins must leave something over:
    // on a sheet 210 mm wide, 100 + 110 is refused and 100 + 109 passes.
    if (sheet.isEmpty() || (m.left + m.right).mm() >= sheet.width() ||
        (m.top + m.bottom).mm() >= sheet.height())
        throw Error(u"Поля не оставляют места на листе."_s);
    m_doc.setPageSetup(probe.paper, w, h, probe.orientation, m);
}

// ---------------------------------------------------------------- property panel

void DesignerWindow::rebuildProperties()
{
    // The panel is built anew at every call and swapped in at the end, so the editors hold no
    // state that must be kept in step with the document.
    auto* panel = new QWidget;
    panel->setObjectName(u"Properties"_s);
    auto* form = new QFormLayout(panel);
    const Selection& sel = m_doc.selection();
    if (sel.empty()) {
        // Nothing selected: the bands of the page, their names and heights.
        form->addRow(new QLabel(u"<b>Полосы страницы</b>"_s));
        for (int b = 0; b < int(m_doc.page().bands.size()); ++b) {
            const report::Band& band = m_doc.band(b);
            auto* name = new QLineEdit(band.name);
            name->setObjectName(u"BandName%1"_s.arg(b));
            // editingFinished comes on Enter and again when the focus leaves. Comparing with the
            // document keeps an unchanged name from becoming a step of the history.
            connect(name, &QLineEdit::editingFinished, this, [this, b, name] {
                if (name->text() != m_doc.band(b).name)
                    m_doc.setBandName(b, name->text());
            });
            auto* height = new QLineEdit(mmText(band.height.mm()));
            height->setObjectName(u"BandHeight%1"_s.arg(b));
            connect(height, &QLineEdit::editingFinished, this, [this, b, height] {
                const auto v = typedNumber(height->text());
                // The height must be above 0 and below 10000 mm. The comparison is made in Mm,
                // after conversion, so retyping 10 as "10,0" makes no step. Other input is dropped
                // without a message.
                if (v && *v > 0 && *v < 10000 && Mm::fromMm(*v) != m_doc.band(b).height)
                    m_doc.setBandHeight(b, Mm::fromMm(*v));
            });
            form->addRow(u"Полоса %1"_s.arg(b + 1), name);
            form->addRow(u"Высота, мм"_s, height);
        }
    } else {
        QString kinds;
        if (sel.size() == 1)
            kinds =
                kindTitle(m_doc.object(sel.front()).kind) + u" «"_s + m_doc.object(sel.front()).name + u"»"_s;
        else
            kinds = u"Выделено объектов: %1"_s.arg(sel.size());
        // The label shows rich text, so an object name containing "<" or "&" has to be escaped.
        form->addRow(new QLabel(u"<b>%1</b>"_s.arg(kinds.toHtmlEscaped())));
        for (const PropInfo& info : allProps()) {
            if (!m_doc.appliesToSelection(info.prop))
                continue;
            // Position and name are each object's own: with several selected they are shown only
            // where all agree, and a value typed goes to all.
            const QVariant shared = m_doc.sharedValue(info.prop);
            const Prop prop = info.prop;
            QWidget* editor = nullptr;
            switch (info.type) {
            case PropType::Flag: {
                auto* box = new QCheckBox;
                // An invalid shared value means that the objects differ. The box then starts
                // partly checked, and the first click moves it to checked, which sets the flag on
                // all of them.
                box->setTristate(!shared.isValid());
                box->setCheckState(!shared.isValid() ? Qt::PartiallyChecked
                                   : shared.toBool() ? Qt::Checked
                                                     : Qt::Unchecked);
                // `clicked` comes from the user only; setCheckState() above does not trigger it.
                connect(box, &QCheckBox::clicked, this,
                        [this, prop](bool on) { guarded([&] { m_doc.setProperty(prop, on); }, this); });
                editor = box;
                break;
            }
            case PropType::Choice: {
                auto* box = new QComboBox;
                box->addItems(info.choices);
                if (!shared.isValid()) {
                    // The extra entry shifts the real choices down by one, which `base` takes
                    // back: the second choice is then i = 2 and is stored as 2 - 1 = 1. Picking
                    // the extra entry itself, i = 0, changes nothing.
                    box->insertItem(0, u"(разные)"_s);
                    box->setCurrentIndex(0);
                } else {
                    box->setCurrentIndex(shared.toInt());
                }
                const int base = shared.isValid() ? 0 : 1;
                connect(box, &QComboBox::activated, this, [this, prop, base](int i) {
                    if (i >= base)
                        m_doc.setProperty(prop, i - base);
                });
                editor = box;
                break;
            }
            default: {
                auto* line = new QLineEdit;
                if (shared.isValid())
                    line->setText(info.type == PropType::Length || info.type == PropType::Number
                                      ? mmText(shared.toDouble())
                                      : shared.toString());
                else
                    line->setPlaceholderText(u"(разные)"_s);
                const PropType type = info.type;
                connect(line, &QLineEdit::editingFinished, this, [this, prop, type, line, shared] {
                    // Only text the user edited is written. Merely leaving the line would
                    // otherwise send the empty text of differing objects to all of them, or
                    // replace a length by its value rounded to two decimals.
                    if (!line->isModified())
                        return;
                    // Cleared before anything else happens, because a message box takes the focus
                    // and may raise editingFinished again. A refused text stays in the line and is
                    // not sent again until it is edited.
                    line->setModified(false);
                    QVariant v = line->text();
                    if (type == PropType::Length || type == PropType::Number) {
                        const auto n = typedNumber(line->text());
                        if (!n) {
                            Prompter::instance().inform(
                                this, u"«%1» — недопустимое число"_s.arg(line->text()), Prompter::Warning);
                            return;
                        }
                        v = *n;
                    }
                    // On success the document signals the change and this panel is replaced while
                    // the handler is still running; see the end of the function for why `line`
                    // survives that.
                    if (!m_doc.setProperty(prop, v))
                        Prompter::instance().inform(this,
                                                    u"Значение «%1» свойства «%2» недопустимо."_s.arg(
                                                        line->text(), propInfo(prop).title),
                                                    Prompter::Warning);
                });
                editor = line;
                // A single object's text also gets a button for the larger editor. The row then
                // stands in for the line, so the object name set below goes to the row and not to
                // the line inside it.
                if (prop == Prop::Text && sel.size() == 1) {
                    auto* row = new QWidget;
                    auto* h = new QHBoxLayout(row);
                    h->setContentsMargins(0, 0, 0, 0);
                    h->addWidget(line, 1);
                    auto* more = new QToolButton;
                    more->setText(u"…"_s);
                    more->setToolTip(u"Текст и поля набора данных"_s);
                    const ObjRef r = sel.front();
                    connect(more, &QToolButton::clicked, this, [this, r] { editText(r); });
                    h->addWidget(more);
                    editor = row;
                }
                break;
            }
            }
            editor->setObjectName(u"Prop_%1"_s.arg(int(prop)));
            form->addRow(info.title, editor);
        }
    }
    // setWidget() would delete the previous panel at once, yet this function often runs inside a
    // signal of one of that panel's editors. Taking the panel out first and deleting it later lets
    // that handler finish. On the first call there is no old panel.
    QWidget* old = m_propsScroll->takeWidget();
    m_propsScroll->setWidget(panel);
    if (old)
        old->deleteLater();
}

} // namespace kestrel::designer
