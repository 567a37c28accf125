/*
 * Fills a combo box with copies of a lookup data set's rows and stores the key of the chosen row
 * in the field of the edited record. A change to the key field, the shown columns, the empty text
 * or the lookup set rebuilds the list in reload(), which ends by selecting the row of the field's
 * present key. A choice goes the other way: selectRow() writes the key to the field, then
 * showValue() reads it back. Walking or moving the lookup set makes it send notices of its own, so
 * m_busy is held meanwhile to keep them from starting another reload.
 */
#include "controls/DBLookupBox.h"

#include "controls/Prompter.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Format.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

namespace kestrel {

namespace {
// The key is kept on the item of column 0 under its own role, apart from the text shown there.
constexpr int KeyRole = Qt::UserRole + 1;
}

class DBLookupBox::LookupLink : public data::DataLink
{
public:
    explicit LookupLink(DBLookupBox& box) : m_box(box) {}
    void activeChanged() override { changed(); }
    void layoutChanged() override { changed(); }
    void dataSetChanged() override { changed(); }
    // Moving the lookup cursor changes no row of the list, and the box takes its value from its
    // field, not from that cursor.
    void dataSetScrolled(int) override {}
    void recordChanged(data::Field*) override { changed(); }

private:
    void changed()
    {
        // Notices raised by our own walk in reload() or move in followKey() are dropped; reloading
        // on them would start a second walk inside the first.
        if (!m_box.m_busy)
            m_box.reload();
    }
    DBLookupBox& m_box;
};

DBLookupBox::DBLookupBox(QWidget* parent)
    : DataAware(parent), m_lookupLink(std::make_unique<LookupLink>(*this)),
      m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(4);
    m_link.onShowValue = [this] { showValue(true); };
    m_link.onFocus = [this] { setFocus(); };
    // activated comes only from a choice by the user, not from setCurrentIndex(), so showing a
    // value never writes it back.
    connect(this, &QComboBox::activated, this, &DBLookupBox::rowActivated);
}

// Defined here because the unique_ptr needs the complete LookupLink to delete it.
DBLookupBox::~DBLookupBox() = default;

void DBLookupBox::setLookupSource(data::DataSet* lookup)
{
    m_lookupLink->follow(lookup);
    reload();
}

data::DataSet* DBLookupBox::lookupSource() const
{
    return m_lookupLink->dataSet();
}

void DBLookupBox::setLookupField(const QString& keyField)
{
    m_keyField = keyField;
    reload();
}

void DBLookupBox::setLookupDisplay(const QString& fields)
{
    m_displayFields = fields;
    reload();
}

void DBLookupBox::setDisplayIndex(int column)
{
    m_displayIndex = column;
    reload();
}

void DBLookupBox::setDropDownWidth(int pixels)
{
    m_dropDownWidth = pixels;
}

void DBLookupBox::setEmptyText(const QString& text)
{
    m_emptyText = text;
    reload();
}

// Keys are compared and located as text, so a number 7 in the record finds a row whose key is the
// string "7".
QString DBLookupBox::keyText(const QVariant& key)
{
    return isNullValue(key) ? QString() : key.toString();
}

QVariant DBLookupBox::keyValue() const
{
    const int row = currentIndex();
    // Null means either that no row is selected or that the empty row is; the result does not tell
    // them apart.
    return row < 0 ? QVariant() : m_model->item(row, 0)->data(KeyRole);
}

int DBLookupBox::rowOfKey(const QVariant& key) const
{
    // A null key matches only a row with a null key, first of all the empty row at the top. A key
    // that is not null skips such rows, so that its text cannot match by being empty too.
    const bool empty = isNullValue(key);
    const QString text = keyText(key);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QVariant k = m_model->item(row, 0)->data(KeyRole);
        if (empty ? isNullValue(k) : (!isNullValue(k) && keyText(k) == text))
            return row;
    }
    return -1;
}

void DBLookupBox::reload()
{
    data::DataSet* lookup = lookupSource();
    const QStringList columns = m_displayFields.split(u';', Qt::SkipEmptyParts);
    m_model->clear();
    // clear() drops the columns as well as the rows. At least one column is kept, because the
    // empty row needs an item in column 0 to carry its key.
    m_model->setColumnCount(std::max<qsizetype>(1, columns.size()));
    if (!m_emptyText.isEmpty()) {
        QList<QStandardItem*> items;
        for (qsizetype c = 0; c < std::max<qsizetype>(1, columns.size()); ++c)
            items << new QStandardItem(c == m_displayIndex ? m_emptyText : QString());
        items.first()->setData(QVariant(), KeyRole);
        m_model->appendRow(items);
    }
    if (lookup && lookup->active() && !m_keyField.isEmpty() && !columns.isEmpty()) {
        m_busy = true;
        // The other controls of the lookup set stay still during the walk. Each way out must
        // enable them again, which is why the catch block repeats the two closing steps before
        // rethrowing.
        lookup->disableControls();
        try {
            const data::Bookmark mark = lookup->bookmark();
            data::Field& key = lookup->fieldByName(m_keyField);
            const QList<data::Field*> shown = lookup->fieldsByNames(m_displayFields);
            for (lookup->first(); !lookup->eof(); lookup->next()) {
                QList<QStandardItem*> items;
                for (data::Field* f : shown)
                    items << new QStandardItem(f->displayText());
                items.first()->setData(key.value(), KeyRole);
                m_model->appendRow(items);
            }
            // The walk has left the cursor at the end, so it goes back to the record it stood on,
            // or to the first one if that bookmark no longer holds.
            if (mark.valid && lookup->bookmarkValid(mark))
                lookup->gotoBookmark(mark);
            else
                lookup->first();
        } catch (...) {
            lookup->enableControls();
            m_busy = false;
            throw;
        }
        // Enabled while m_busy is still set, so that a notice sent at this point does not lead to
        // another reload.
        lookup->enableControls();
        m_busy = false;
    }
    if (columns.size() > 1) {
        // The default popup list shows a single column, so several fields need a tree view. It is
        // created once and reused by later reloads; setView() gives it to the combo box.
        if (!qobject_cast<QTreeView*>(view())) {
            auto* tree = new QTreeView;
            tree->setHeaderHidden(true);
            tree->header()->setStretchLastSection(false); // the columns are as wide as their texts
            tree->setRootIsDecorated(false);
            tree->setUniformRowHeights(true);
            tree->setAllColumnsShowFocus(true);
            tree->setItemsExpandable(false);
            setView(tree);
        }
        setModelColumn(m_displayIndex);
    }
    // The lookup data set may have been moved by its owner: show the key, leave the cursor be.
    showValue(false);
}

// The list is at least the set width and as wide as its columns need (within the screen); the
// closed box keeps its own width.
void DBLookupBox::showPopup()
{
    int wanted = m_dropDownWidth > 0 ? m_dropDownWidth : 0;
    if (auto* tree = qobject_cast<QTreeView*>(view())) {
        int columns =
            2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
        for (int c = 0; c < m_model->columnCount(); ++c) {
            tree->resizeColumnToContents(c);
            columns += tree->columnWidth(c);
        }
        wanted = std::max(wanted, columns);
    }
    // With a set width of 300 and columns, frame and scroll bar adding up to 440, the list is 440
    // wide; on a screen offering 400 it is cut to 400.
    if (const QScreen* s = screen())
        wanted = std::min(wanted, s->availableGeometry().width());
    view()->setMinimumWidth(wanted);
    QComboBox::showPopup();
}

void DBLookupBox::keyPressEvent(QKeyEvent* event)
{
    // Delete on the keypad carries KeypadModifier and still counts as a plain key; with Ctrl,
    // Shift or Alt the key goes to the base class.
    const bool clearing = (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
                          !(event->modifiers() & ~Qt::KeypadModifier);
    if (clearing && !m_emptyText.isEmpty() && isEnabled()) {
        // Row 0 is the empty row whenever an empty text is set. If the key is already null nothing
        // is selected, so the record is not put into edit state for no change.
        if (!isNullValue(keyValue()))
            selectRow(0);
        event->accept();
        return;
    }
    DataAware::keyPressEvent(event);
}

void DBLookupBox::showValue(bool follow)
{
    const data::Field* f = m_link.field();
    setEnabled(f && f->canModify());
    const QVariant key = f ? f->value() : QVariant();
    // A key without a row in the list gives -1: the box shows no row, while the field keeps its
    // key.
    setCurrentIndex(f ? rowOfKey(key) : -1);
    if (f && follow)
        followKey(key);
}

void DBLookupBox::followKey(const QVariant& key)
{
    data::DataSet* lookup = lookupSource();
    if (!lookup || !lookup->active() || m_keyField.isEmpty() || m_busy)
        return;
    m_busy = true;
    try {
        // A null key skips the search and goes to the first row, as does a key that is not found.
        if (isNullValue(key) || !lookup->locate(m_keyField, keyText(key)))
            lookup->first();
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
}

void DBLookupBox::rowActivated(int row)
{
    selectRow(row);
}

void DBLookupBox::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QVariant key = m_model->item(row, 0)->data(KeyRole);
    guarded(
        [&] {
            m_link.beginChange();
            m_link.write(key);
        },
        this);
    // Runs whether or not the write succeeded, so after a refusal the box returns to the key the
    // field really holds.
    showValue(true);
}

} // namespace kestrel
