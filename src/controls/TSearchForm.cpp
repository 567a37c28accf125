/*
 * Lets the user find a record by a field's value, with all state held in the dialog. A change of
 * field or mode ends in cbFieldsChange, which in extended mode calls buildValues; readValues then
 * fills FRecords, the two text buffers and the sorted m_values. The Values model holds positions
 * in m_values, so it must be emptied before they change and filled after. Selecting a row runs
 * followSelection, which moves the data set, and SetDefaultButton then decides whether Enter may
 * accept. Texts the dialog writes into the template itself go through setTemplateQuietly, so they
 * are not taken for typing.
 */
#include "controls/TSearchForm.h"

#include "controls/Prompter.h"
#include "controls/TypedText.h"
#include "controls/WindowCaption.h"
#include "data/Field.h"
#include "data/Format.h"
#include "data/RowSource.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>
#include <string_view>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

constexpr int TopHeight = 65;
constexpr int BottomHeight = 28;
constexpr int MiddleBorder = 6;
constexpr int VisibleValues = 10;
constexpr int DialogWidth = 417;

// Holds the wait cursor for the life of a scope, so it is taken back on an early return or an
// exception as well.
struct Hourglass
{
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

// Texts compared letter by letter after folding, as the storage orders its letter-case-blind
// indexes.
int foldedCompare(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const uint ca = foldChar(a[i].unicode());
        const uint cb = foldChar(b[i].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // The common part is equal here, so the shorter text comes first: "ab" against "abc" gives -1.
    // This is the order readValues sorts in, which the binary search of FindValue depends on.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Rows of fixed height: the font's text height plus 2, the text one pixel in from the left and top.
class ValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), option.fontMetrics.height() + 2);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        const QRect r = option.rect.adjusted(0, 0, 0, 1);
        painter->fillRect(r, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
        painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
        // drawText with a point takes the baseline, not the top of the text, hence the ascent.
        painter->drawText(r.left() + 1, r.top() + 1 + option.fontMetrics.ascent(), index.data().toString());
    }
};

// The field whose type decides which characters a template may hold.
const data::Field* typedField(const data::Field* field)
{
    // A lookup field shows text from another data set, so the type of its result field counts.
    // While that data set is closed or lacks the field, the lookup field's own type is used.
    if (field->kind() == data::FieldKind::Lookup && field->lookup().dataSet &&
        field->lookup().dataSet->active())
        if (const data::Field* result = field->lookup().dataSet->findField(field->lookup().resultField))
            return result;
    return field;
}

// Judges one character without its place in the text: for an integer field "1-2" passes letter by
// letter, while a letter such as "x" is refused.
bool validChar(const data::Field* field, QChar ch)
{
    switch (typedField(field)->type()) {
    case data::FieldType::AutoInc:
    case data::FieldType::Integer:
        return ch.isDigit() || ch == u'+' || ch == u'-';
    case data::FieldType::Money:
    case data::FieldType::Float:
        return ch.isDigit() || ch == u'+' || ch == u'-' || ch == u'e' || ch == u'E' ||
               QString(ch) == QLocale().decimalPoint();
    default:
        return true;
    }
}

// The field's edit mask ("mask;save;blank") as an input mask of the edit.
QString inputMaskOf(const data::Field* field)
{
    const QStringList parts = field->editMask().split(u';');
    if (parts.value(0).isEmpty())
        return {};
    // Qt's input mask has no "save" part, so the middle one is dropped: "00.00;1;_" becomes
    // "00.00;_". With fewer than three parts the mask goes alone, without a blank character.
    return parts.size() >= 3 ? parts[0] + u';' + parts[2] : parts[0];
}

QFont labelFont(QFont font)
{
    font.setFamily(u"Arial"_s);
    font.setBold(true);
    return font;
}

} // namespace

// What lbFindValues shows: some of the sorted values, in their order, by position.
class TSearchForm::Values : public QAbstractListModel
{
public:
    Values(const TSearchForm& form, QObject* parent) : QAbstractListModel(parent), m_form(form) {}

    // A model reset drops the view's current row and selection without a currentChanged signal, so
    // callers select a row again afterwards.
    void show(std::vector<int> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    void showAll()
    {
        std::vector<int> rows(m_form.m_values.size());
        // Positions 0 to n-1 are the sorted order itself, since m_values is already sorted.
        std::iota(rows.begin(), rows.end(), 0);
        show(std::move(rows));
    }
    void clear() { show({}); }
    const std::vector<int>& rows() const { return m_rows; }
    int size() const { return int(m_rows.size()); }
    // Two steps from a list row to its value: with m_rows {4, 9}, row 1 is m_values[9]. The row
    // must be below size().
    const Value& at(int row) const { return m_form.m_values[size_t(m_rows[size_t(row)])]; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : size(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid() && index.row() < size())
            return m_form.textOf(at(index.row())).toString();
        return {};
    }

private:
    const TSearchForm& m_form;
    std::vector<int> m_rows; // positions in m_form.m_values
};

// ---------------------------------------------------------------- creation

std::unique_ptr<TSearchForm> TSearchForm::CreateWithDataSet(QWidget* owner, data::DataSet* dataSet,
                                                            const QList<data::Field*>& fields,
                                                            data::Field* field)
{
    // The constructor is private, so std::make_unique cannot reach it. When CreateFieldList finds
    // no field, the half-made form is destroyed with this pointer.
    std::unique_ptr<TSearchForm> form(new TSearchForm(owner, dataSet));
    if (!form->CreateFieldList(fields, field))
        return nullptr;
    return form;
}

TSearchForm::TSearchForm(QWidget* owner, data::DataSet* dataSet) : QDialog(owner), m_dataSet(dataSet)
{
    FormCreate(owner);
    // Taken before CreateFieldList, which can already move the data set by selecting a first
    // value; done() returns here on cancel.
    FBookMark = m_dataSet->bookmark();
    m_field = nullptr;
}

TSearchForm::~TSearchForm() = default;

void TSearchForm::FormCreate(QWidget* owner)
{
    if (owner)
        setFont(owner->window()->font());
    setCaption(*this, u"Поиск"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The dialog takes the size its layout asks for and cannot be resized by hand; fitToContents
    // relies on this when the list appears or goes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    paTop = new QWidget(this);
    paTop->setMinimumHeight(TopHeight);
    laFields = new QLabel(u"Поле:"_s, paTop);
    laFields->setFont(labelFont(font()));
    cbFields = new QComboBox(paTop);
    cbFields->setEditable(false);
    // The longest field label shows whole.
    cbFields->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbFields->setMinimumWidth(161);
    // The field box gets the button colour as its base; the list of values below is given the same
    // palette.
    QPalette face = cbFields->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    cbFields->setPalette(face);
    laTemplate = new QLabel(u"Образец:"_s, paTop);
    laTemplate->setFont(labelFont(font()));
    edTemplate = new QLineEdit(paTop);
    edTemplate->setMinimumWidth(229);
    laFields->setBuddy(cbFields);
    laTemplate->setBuddy(edTemplate);
    auto* top = new QGridLayout(paTop);
    top->setContentsMargins(8, 6, 8, 6);
    top->setHorizontalSpacing(11);
    top->setVerticalSpacing(3);
    top->addWidget(laFields, 0, 0);
    top->addWidget(cbFields, 1, 0);
    top->addWidget(laTemplate, 0, 1);
    top->addWidget(edTemplate, 1, 1);
    top->setColumnStretch(1, 1);
    layout->addWidget(paTop);

    paMiddle = new QWidget(this);
    auto* middle = new QVBoxLayout(paMiddle);
    middle->setContentsMargins(MiddleBorder, MiddleBorder, MiddleBorder, MiddleBorder);
    lbFindValues = new QListView(paMiddle);
    // The model keeps a reference to the form and reads its texts when the view asks for them, so
    // nothing is copied into it.
    m_shown = new Values(*this, this);
    lbFindValues->setModel(m_shown);
    lbFindValues->setItemDelegate(new ValueDelegate(lbFindValues));
    lbFindValues->setUniformItemSizes(true);
    // Whole rows only: no scroll bar below the rows takes a part of one.
    lbFindValues->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbFindValues->setFixedHeight(listHeight());
    lbFindValues->setSelectionMode(QAbstractItemView::SingleSelection);
    lbFindValues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbFindValues->setPalette(face);
    middle->addWidget(lbFindValues);
    paMiddle->hide();
    layout->addWidget(paMiddle, 1);

    paBottom = new QWidget(this);
    paBottom->setMinimumHeight(BottomHeight);
    ckExtendedSearch = new QCheckBox(u"Расширенный поиск"_s, paBottom);
    // Check boxes and buttons take no focus, so a click on them leaves the typing where it was.
    ckExtendedSearch->setFocusPolicy(Qt::NoFocus);
    ckContext = new QCheckBox(u"Контекстный поиск"_s, paBottom);
    ckContext->setFocusPolicy(Qt::NoFocus);
    // Its place is kept while it is hidden, so the dialog does not change its width.
    QSizePolicy keep = ckContext->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ckContext->setSizePolicy(keep);
    ckContext->hide();
    btOk = new QPushButton(u"O&k"_s, paBottom);
    btCancel = new QPushButton(u"Отмена"_s, paBottom);
    for (QPushButton* b : {btOk, btCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        // Without this the dialog could make another button the default by itself; Enter presses
        // OK just while SetDefaultButton leaves it the default.
        b->setAutoDefault(false);
        b->setMinimumWidth(75);
    }
    btOk->setDefault(true);
    auto* bottom = new QHBoxLayout(paBottom);
    bottom->setContentsMargins(8, 2, 4, 2);
    bottom->setSpacing(10);
    bottom->addWidget(ckExtendedSearch);
    bottom->addWidget(ckContext);
    bottom->addStretch(1);
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);
    layout->addWidget(paBottom);
    paTop->setMinimumWidth(DialogWidth);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Signals are connected after the widgets are built, so building them runs none of the
    // handlers.
    connect(cbFields, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { cbFieldsChange(); }, this); });
    connect(ckExtendedSearch, &QCheckBox::toggled, this,
            [this] { guarded([this] { ckExtendedSearchClick(); }, this); });
    connect(ckContext, &QCheckBox::toggled, this, [this] { guarded([this] { ckContextClick(); }, this); });
    // textChanged also comes from setText, unlike textEdited; the flag tells the dialog's own
    // texts from the user's.
    connect(edTemplate, &QLineEdit::textChanged, this, [this] {
        if (!m_templateQuiet)
            guarded([this] { edTemplateChange(); }, this);
    });
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(lbFindValues->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { guarded([&] { followSelection(current.row()); }, this); });
    connect(lbFindValues, &QListView::doubleClicked, btOk, &QPushButton::click);
    // The form sees the key presses of these widgets first, in eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{cbFields, edTemplate, lbFindValues, ckExtendedSearch,
                                                      ckContext, btOk, btCancel})
        w->installEventFilter(this);
    edTemplate->setFocus();
}

// A list given by the caller is taken as it is, hidden fields included; otherwise the data set's
// visible fields are offered in their order, without Memo and Unknown ones. False means there is
// nothing to search in.
bool TSearchForm::CreateFieldList(const QList<data::Field*>& fields, data::Field* field)
{
    m_fieldList.clear();
    if (!fields.isEmpty()) {
        m_fieldList = fields;
    } else {
        for (const auto& f : m_dataSet->fields()) {
            const bool blob = f->type() == data::FieldType::Memo || f->type() == data::FieldType::Unknown;
            if (!blob && f->visible())
                m_fieldList << f.get();
        }
    }
    if (m_fieldList.isEmpty())
        return false;
    {
        // Adding the first item already changes the current index. With the signal held back, the
        // values are read once, by the call below, and not for a field about to be replaced.
        const QSignalBlocker quiet(cbFields);
        for (const data::Field* f : m_fieldList)
            cbFields->addItem(f->displayLabel());
        // indexOf gives -1 for a field that is null or not in the list; the first field is chosen
        // then.
        cbFields->setCurrentIndex(std::max(0, int(m_fieldList.indexOf(field))));
    }
    cbFieldsChange();
    cbFields->setMaxVisibleItems(cbFields->count());
    return true;
}

// ---------------------------------------------------------------- kinds and fields

bool TSearchForm::extended() const
{
    return ckExtendedSearch->isChecked();
}

bool TSearchForm::context() const
{
    // The context box can stay checked while it is hidden, so its state counts just in extended
    // mode.
    return extended() && ckContext->isChecked();
}

bool TSearchForm::plainSearchable(const data::Field* field) const
{
    // Stored fields and lookup fields; no field of the engine has a get-text handler of its own.
    return field && (field->kind() == data::FieldKind::Data || field->kind() == data::FieldKind::Lookup);
}

void TSearchForm::cbFieldsChange()
{
    // value() gives null for an index out of range, such as -1 with nothing chosen, and the code
    // below allows for a null field.
    m_field = m_fieldList.value(cbFields->currentIndex());
    const bool plain = plainSearchable(m_field);
    ckExtendedSearch->setEnabled(plain);
    // A field that plain search cannot handle forces extended mode. Checking the box runs
    // ckExtendedSearchClick and so this method a second time; returning afterwards keeps the
    // values from being read twice.
    if (!plain && !ckExtendedSearch->isChecked()) {
        ckExtendedSearch->setChecked(true); // runs this again through its click handling
        return;
    }
    edTemplate->setInputMask(m_field ? inputMaskOf(m_field) : QString());
    if (extended()) {
        buildValues();
    } else {
        setTemplateQuietly(QString());
    }
    // While the drop-down list is open the user may still be stepping through the fields, so the
    // focus is left there.
    if (isVisible() && !cbFields->view()->isVisible())
        edTemplate->setFocus();
    SetDefaultButton();
}

int TSearchForm::listHeight() const
{
    // The row height must match ValueDelegate::sizeHint. A text height of 16 gives rows of 18, and
    // ten of them with a frame of 1 give 182.
    const int row = lbFindValues->fontMetrics().height() + 2;
    return row * VisibleValues + 2 * lbFindValues->frameWidth();
}

// The list, when shown, holds about ten whole rows; the dialog is as large as its contents.
void TSearchForm::fitToContents()
{
    ckContext->setVisible(extended());
    paMiddle->setVisible(extended());
    // Applies the new layout at once, so the fixed-size dialog grows or shrinks now and not at the
    // next pass of the event loop.
    layout()->activate();
}

// Both directions go on to cbFieldsChange: turning the box on reads the column anew, turning it
// off empties the template.
void TSearchForm::ckExtendedSearchClick()
{
    fitToContents();
    cbFieldsChange();
}

// Once the dialog is visible, the text already typed becomes the filter. Turning the box off makes
// SetFilter show the whole list and put its first value into the template.
void TSearchForm::ckContextClick()
{
    if (isVisible())
        edTemplate->setFocus();
    else
        setTemplateQuietly(QString());
    SetFilter(edTemplate->text());
    edTemplate->selectAll();
    SetDefaultButton();
}

// Every record gives one value; the list shows them sorted.
void TSearchForm::buildValues()
{
    // The model's rows are positions in m_values, so they go first; otherwise the view could ask
    // for values that are no longer there.
    m_shown->clear();
    FRecords.clear();
    m_values.clear();
    m_texts.clear();
    m_foldedTexts.clear();
    // A filter left from the previous field would let SetFilter narrow rows it never selected.
    m_filter.clear();
    if (m_field && m_dataSet->active())
        readValues();
    m_shown->showAll();
    // Context search starts with an empty template and the full list; otherwise the template
    // starts as the first value. It is set before the row is selected, because followSelection
    // compares the two to decide on the default button.
    if (context())
        setTemplateQuietly(QString());
    else if (m_shown->size() > 0)
        setTemplateQuietly(shownText(0));
    if (m_shown->size() > 0)
        selectValue(0);
}

namespace {

// Letters folded one code unit at a time, as the values' folded runs are.
QString foldUnits(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    // One unit in gives one unit out, so a folded text is as long as its original and the same
    // start and size fit both buffers.
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(char16_t(foldChar(text[i].unicode())));
    return out;
}

} // namespace

// One column read in the data set's order; its texts go into one buffer (a date's text once per
// date: a year of orders holds few dates) and are sorted by their first eight folded code units as
// two integers, by the whole folded texts only where those tie, and in data-set order last.
void TSearchForm::readValues()
{
    Hourglass hourglass;
    data::RowSource& source = m_dataSet->rowSource();
    const std::vector<data::ColumnValue> column = source.allValues(*m_field);
    const size_t n = column.size();
    // Eight units a text is just a starting size; the buffers grow when the texts are longer.
    FRecords.reserve(n);
    m_texts.reserve(n * 8);
    m_foldedTexts.reserve(n * 8);
    std::vector<Value> unsorted(n);
    // The first unit lies in the highest bits, so comparing the integers compares the texts from
    // the left.
    struct Key
    {
        quint64 high = 0, low = 0;
        int index = 0;
    };
    std::vector<Key> keys(n);
    QHash<qint64, Value> byDay;
    const bool dates = m_field->type() == data::FieldType::Date;
    // Values keep offsets, not pointers, because the buffers may move as they grow. Both are
    // filled in step, so one start serves the text and its folded form.
    const auto append = [this](const QString& text) {
        const Value v{quint32(m_texts.size()), quint32(text.size()), 0};
        for (const QChar ch : text) {
            m_texts.push_back(ch.unicode());
            m_foldedTexts.push_back(char16_t(foldChar(ch.unicode())));
        }
        return v;
    };
    for (size_t i = 0; i < n; ++i) {
        const data::ColumnValue& c = column[i];
        FRecords.push_back(RowKey{c.rowid, c.pos});
        // Valid just for a Date field holding a real date; anything else, an empty value included,
        // gets a text run of its own.
        const QDate day = dates && c.value.typeId() == QMetaType::QDate ? c.value.toDate() : QDate();
        if (day.isValid()) {
            auto known = byDay.find(day.toJulianDay());
            if (known == byDay.end())
                known = byDay.insert(day.toJulianDay(), append(m_field->textOf(c.value)));
            unsorted[i] = *known;
        } else {
            unsorted[i] = append(m_field->textOf(c.value));
        }
        // Set after the copy, since values of the same day share one entry in byDay but belong to
        // different records.
        unsorted[i].record = int(i);
    }
    for (size_t i = 0; i < n; ++i) {
        const Value& v = unsorted[i];
        // Taken now that the buffer has stopped growing, so the pointer stays good.
        const char16_t* folded = m_foldedTexts.data() + v.start;
        quint64 parts[2] = {0, 0};
        // Missing units count as zero: three folded units A, B and C give A<<48 | B<<32 | C<<16 in
        // the first part and 0 in the second.
        for (quint32 u = 0; u < 8; ++u)
            parts[u / 4] = parts[u / 4] << 16 | (u < v.size ? folded[u] : 0);
        keys[i] = Key{parts[0], parts[1], int(i)};
    }
    // A text shorter than eight units and one going on with U+0000 share a key: the whole texts
    // decide, as for any tie.
    const auto less = [&](const Key& a, const Key& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        const int c = foldedOf(unsorted[size_t(a.index)]).compare(foldedOf(unsorted[size_t(b.index)]));
        // The index decides between equal texts, so they keep the data set's order although
        // std::sort alone does not promise it.
        return c != 0 ? c < 0 : a.index < b.index;
    };
    // The check is one linear pass, and the small keys are sorted in place of the values.
    if (!std::is_sorted(keys.begin(), keys.end(), less))
        std::sort(keys.begin(), keys.end(), less);
    m_values.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_values[i] = unsorted[size_t(keys[i].index)];
}

QString TSearchForm::shownText(int row) const
{
    return textOf(m_shown->at(row)).toString();
}

// ---------------------------------------------------------------- the template and the list

void TSearchForm::setTemplateQuietly(const QString& text)
{
    // If this text counted as typing, FindValue would go to the first match: with equal values in
    // rows 3 and 4, choosing row 4 would jump back to row 3.
    m_templateQuiet = true;
    edTemplate->setText(text);
    m_templateQuiet = false;
}

// True lets the key through. Control characters pass, and so does everything while the extended
// list is empty or no field is chosen.
bool TSearchForm::edTemplateKeyPress(QChar key) const
{
    if (extended() && m_shown->size() == 0)
        return true;
    if (key.unicode() < 32 || !m_field)
        return true;
    return validChar(m_field, key);
}

void TSearchForm::edTemplateChange()
{
    if (!extended())
        return;
    if (context()) {
        SetFilter(edTemplate->text());
    } else {
        // The selection follows the typing, but the typed text stays as it is. When every value is
        // less than the text, the last selection stays.
        const int found = FindValue(edTemplate->text());
        if (found >= 0)
            selectValue(found);
    }
    SetDefaultButton();
}

int TSearchForm::FindValue(const QString& text) const
{
    if (text.isEmpty())
        return -1;
    int low = 0;
    int high = m_shown->size() - 1;
    bool found = false;
    // Entries before low are less than the text, and entries after high are not. For "ban" in
    // apple, banana, bank, cat: middle 1 is not less, so high becomes 0; middle 0 is less, so low
    // becomes 1, the answer.
    while (low <= high) {
        const int middle = (low + high) / 2;
        const QStringView entry = textOf(m_shown->at(middle)).left(text.size());
        if (foldedCompare(entry, text) < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            found = true;
        }
    }
    // With found still false, low has run past the last row.
    return found ? low : -1;
}

void TSearchForm::SetFilter(const QString& text)
{
    if (!extended())
        return;
    if (!context() || text.isEmpty()) {
        m_filter.clear();
        m_shown->showAll();
    } else {
        // A text that holds the last one can only narrow what that one kept.
        const QString wanted = foldUnits(text);
        std::vector<int> rows;
        const auto keep = [&](int i) {
            if (foldedOf(m_values[size_t(i)]).contains(wanted))
                rows.push_back(i);
        };
        // After "an", the text "ban" needs a look at the shown rows alone. Going back from "ban"
        // to "ba" can bring values back, so all values are searched.
        if (!m_filter.isEmpty() && wanted.contains(m_filter)) {
            for (int i : m_shown->rows())
                keep(i);
        } else {
            for (int i = 0; i < int(m_values.size()); ++i)
                keep(i);
        }
        m_filter = wanted;
        m_shown->show(std::move(rows));
    }
    // Reached with context search off, where the template shows the selected value; a context
    // filter stays as the user typed it.
    if (!context() && m_shown->size() > 0)
        setTemplateQuietly(shownText(0));
    // With nothing left there is no selection: the data set stays on its record, and OK stops
    // being the default button.
    if (m_shown->size() > 0)
        selectValue(0);
    SetDefaultButton();
}

QStringList TSearchForm::values() const
{
    QStringList out;
    for (int i = 0; i < m_shown->size(); ++i)
        out << shownText(i);
    return out;
}

int TSearchForm::selectedValue() const
{
    const QModelIndex current = lbFindValues->currentIndex();
    // The current row and the selected row are separate things in Qt; a row counts when it is
    // both. After a model reset there is neither.
    return current.isValid() && lbFindValues->selectionModel()->isSelected(current) ? current.row() : -1;
}

void TSearchForm::selectValue(int row)
{
    const QModelIndex index = m_shown->index(row, 0);
    // ClearAndSelect keeps the current and the selected row the same. The change of the current
    // row is what calls followSelection; choosing the same row again does not.
    lbFindValues->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    lbFindValues->scrollTo(index);
}

// The data set always stands on the record of the selected value.
void TSearchForm::followSelection(int row)
{
    // The row is -1 when the view has no current index.
    if (!extended() || row < 0 || row >= m_shown->size())
        return;
    const RowKey& record = FRecords[size_t(m_shown->at(row).record)];
    // No move when the data set already stands on this record.
    if (keyOf(m_dataSet->bookmark().row) != record)
        m_dataSet->gotoBookmark(bookmarkOf(record));
    // With the focus in the list, the user is choosing there, so the template takes the value.
    // While the focus is in the template, the typed text must not be replaced under the user's
    // hands.
    if (lbFindValues->hasFocus()) {
        if (!context())
            setTemplateQuietly(shownText(row));
        edTemplate->selectAll();
    }
    SetDefaultButton();
}

void TSearchForm::SetDefaultButton()
{
    if (!extended()) {
        btOk->setDefault(true);
        return;
    }
    const int selected = selectedValue();
    // Enter accepts when the template is exactly the selected value, letter case included: "ban"
    // with "banana" selected is not enough. In context search any selected row will do.
    btOk->setDefault(selected >= 0 && (edTemplate->text() == textOf(m_shown->at(selected)) || context()));
}

// ---------------------------------------------------------------- keys and closing

bool TSearchForm::CMChildKey(QObject* watched, QKeyEvent* event)
{
    if (watched == cbFields) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            edTemplate->setFocus();
            return true;
        }
        return false;
    }
    if (!extended())
        return false;
    int key = event->key();
    if (key != Qt::Key_PageUp && key != Qt::Key_PageDown && key != Qt::Key_Up && key != Qt::Key_Down) {
        // Brought up to date before the key goes on, since an Enter acts on whichever button is
        // the default at that moment.
        SetDefaultButton();
        return false;
    }
    // The list knows Home and End as its ends, so Ctrl+PageUp and Ctrl+PageDown are translated;
    // the key is sent on without modifiers.
    if (event->modifiers() == Qt::ControlModifier) {
        if (key == Qt::Key_PageDown)
            key = Qt::Key_End;
        else if (key == Qt::Key_PageUp)
            key = Qt::Key_Home;
    }
    QKeyEvent sent(QEvent::KeyPress, key, Qt::NoModifier);
    // The list has this same event filter installed. Without the flag the sent key would come back
    // here and be sent again without end.
    m_forwarding = true;
    QCoreApplication::sendEvent(lbFindValues, &sent);
    m_forwarding = false;
    QCoreApplication::processEvents();
    const int selected = selectedValue();
    // The whole text is selected, so the next letter typed starts a new sample.
    if (!context() && selected >= 0) {
        setTemplateQuietly(shownText(selected));
        edTemplate->selectAll();
    }
    SetDefaultButton();
    return true;
}

bool TSearchForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !m_forwarding) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == edTemplate) {
            const QString text = typedText(key); // Delete and the other keys are no characters
            // A refused character is dropped here, before the edit sees it, with a beep as the
            // only sign.
            if (!text.isEmpty() && !edTemplateKeyPress(text.at(0))) {
                QApplication::beep();
                return true;
            }
        }
        if (CMChildKey(watched, key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSearchForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The available area leaves out the screen's task bars. With 1920 by 1040 at 0,0 and a dialog
    // of 417 by 100, the centres are 959,519 and 208,49, so it goes to 751,470.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    edTemplate->setFocus();
}

// Works in two steps: the text is found in the lookup data set, whose record gives the key, and
// that key is then looked for in the searched data set. Both data sets move.
bool TSearchForm::locateLookupValue(const data::Field* field, const QString& text)
{
    const data::LookupDef& def = field->lookup();
    if (!def.dataSet || !def.dataSet->active())
        return false;
    data::LocateOptions whole;
    whole.caseInsensitive = true;
    if (!def.dataSet->locate(def.resultField, text, whole))
        return false;
    const QString key = def.dataSet->fieldByName(def.lookupKeyFields).asString();
    return m_dataSet->locate(def.keyFields, key, {});
}

// Looks for the template and, when it is found, leaves the data set on that record. A field that
// cannot be searched this way counts as valid, and nothing moves.
bool TSearchForm::ValidText()
{
    Hourglass hourglass;
    if (!plainSearchable(m_field))
        return true;
    if (m_field->kind() == data::FieldKind::Lookup)
        return locateLookupValue(m_field, edTemplate->text());
    data::LocateOptions whole;
    whole.caseInsensitive = true;
    return m_dataSet->locate(m_field->fieldName(), edTemplate->text(), whole);
}

// OK, Cancel, Escape and closing the window all come through here, so this is the one place that
// settles where the data set ends up.
void TSearchForm::done(int result)
{
    if (result == QDialog::Accepted) {
        // In extended mode the data set has already followed the selection, so there is nothing
        // left to look for.
        if (!extended()) {
            bool found = false;
            if (!guarded([&] { found = ValidText(); }, this))
                return;
            // Returning without QDialog::done keeps the dialog open for another try.
            if (!found) {
                QApplication::beep();
                Prompter::instance().inform(this, u"Record not found"_s, Prompter::Critical);
                return;
            }
        }
        QDialog::done(result);
        return;
    }
    guarded(
        [this] {
            // The starting record may have become unreachable meanwhile, so the bookmark is
            // checked before it is used. The outcome of guarded is not looked at here.
            if (m_dataSet->active() && FBookMark.valid && m_dataSet->bookmarkValid(FBookMark))
                m_dataSet->gotoBookmark(FBookMark);
        },
        this);
    QDialog::done(result);
}

} // namespace kestrel
