/*
 * Drives a cursor over rows that a subclass supplies through the fetch functions and the row
 * writers. Stepping goes through the accepted helpers, which compute lookup and calculated values
 * and skip rows the filter refuses; the row reached becomes m_current, with the bof, eof and empty
 * flags beside it. Field writes change m_current while m_old keeps the row from before, and post()
 * hands the result to the subclass. While a filter or calculation callback runs, m_calcRow points
 * field reads at the row under test. Navigation first settles a pending edit through
 * checkBrowseMode(), then tells the attached DataLinks.
 */
#include "data/DataSet.h"

#include "data/BadValue.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Format.h"
#include "data/RowSource.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace kestrel::data {

DataLink::~DataLink()
{
    // The data set keeps a raw pointer to each link, so a link must leave the list before it dies.
    if (m_dataSet)
        m_dataSet->detach(this);
}

void DataLink::follow(DataSet* dataSet)
{
    if (dataSet)
        dataSet->attach(this);
    else if (m_dataSet)
        m_dataSet->detach(this);
}

DataSet::DataSet(QString databaseName) : m_databaseName(std::move(databaseName)) {}

DataSet::~DataSet()
{
    // The row source may refer to this data set, so it goes while the members below still exist.
    m_rowSource.reset();
    // Set only when the data set is destroyed while open. close() is not called here, because
    // doClose() belongs to a subclass part that is already gone.
    if (m_database)
        m_database->detachDataSet(this);
    // Links may outlive the data set. With the pointer cleared, their destructor does not call
    // back into a dead object.
    for (DataLink* l : m_links)
        l->m_dataSet = nullptr;
    m_links.clear();
}

Database& DataSet::database() const
{
    return Database::byName(m_databaseName);
}

bool DataSet::storageReadOnly() const
{
    // A name that finds no database counts as not read-only.
    const Database* db = Database::find(m_databaseName);
    return db && db->readOnly();
}

QSqlDatabase& DataSet::sqlDb() const
{
    return database().sql();
}

void DataSet::requireActive() const
{
    if (!active())
        throw DatabaseError(u"Операция невозможна: набор данных закрыт"_s);
}

// ---------------------------------------------------------------- opening

void DataSet::open()
{
    if (active())
        return;
    // close() leaves this list empty, so this matters after a doOpen() that threw halfway: the
    // state was still Inactive and the fields it had built are dropped here.
    m_fields.clear();
    m_dataFieldCount = 0;
    rowsChanged();
    doOpen();
    m_database = &database();
    m_database->attachDataSet(this);
    m_dataFieldCount = int(m_fields.size());
    // Declared fields come after the data fields and get their index only now. With 3 data fields
    // and 2 declared ones, the latter become 3 and 4, and computeCalculated() relies on everything
    // from m_dataFieldCount on being derived.
    for (auto& f : m_declared) {
        f->m_index = int(m_fields.size());
        m_fields.push_back(std::move(f));
    }
    m_declared.clear();
    // The state changes before the first row is read, so the filter and onCalcFields already run
    // against an active data set.
    m_state = DataSetState::Browse;
    m_modified = false;
    Row r;
    if (acceptedFirst(r))
        setBrowseRow(r);
    else
        setEmpty();
    // setBrowseRow() clears both end flags, so bof is set again afterwards.
    m_bof = true;
    notifyLinks([](DataLink& l) { l.activeChanged(); });
    if (afterOpen)
        afterOpen(*this);
}

void DataSet::close()
{
    if (!active())
        return;
    // The hook runs while the row can still be read. An edit that is still open is dropped by
    // close(), not posted.
    if (beforeClose)
        beforeClose(*this);
    m_state = DataSetState::Inactive;
    rowsChanged();
    doClose();
    if (m_database)
        m_database->detachDataSet(this);
    m_database = nullptr;
    // Calculated and lookup fields go back to the declared list for the next open, so pointers to
    // them stay good. Data fields are destroyed below and built anew by doOpen().
    for (auto& f : m_fields)
        if (f->kind() != FieldKind::Data)
            m_declared.push_back(std::move(f));
    m_fields.clear();
    m_current = Row();
    m_old = Row();
    // The field list is already empty, so the current row is left with no values at all.
    setEmpty();
    m_modified = false;
    notifyLinks([](DataLink& l) { l.activeChanged(); });
}

Field& DataSet::addDataField(const FieldDef& def, const QString& originTable)
{
    m_fields.push_back(std::make_unique<Field>(this, int(m_fields.size()), def));
    m_fields.back()->setOriginTable(originTable);
    return *m_fields.back();
}

Field& DataSet::addCalculatedField(const QString& name, FieldType type, int size)
{
    // Indexes are handed out in open(), so a field added later would have no place in the rows.
    if (active())
        throw DatabaseError(u"Поле '%1' нельзя добавить к открытому набору данных"_s.arg(name));
    // The index stays -1 until open() assigns the real one.
    m_declared.push_back(
        std::make_unique<Field>(this, -1, FieldDef{name, type, size, {}, false}, FieldKind::Calculated));
    return *m_declared.back();
}

Field& DataSet::addLookupField(const QString& name, FieldType type, const LookupDef& def, int size)
{
    if (active())
        throw DatabaseError(u"Поле '%1' нельзя добавить к открытому набору данных"_s.arg(name));
    m_declared.push_back(
        std::make_unique<Field>(this, -1, FieldDef{name, type, size, {}, false}, FieldKind::Lookup));
    m_declared.back()->setLookup(def);
    return *m_declared.back();
}

// ---------------------------------------------------------------- fields

Field& DataSet::fieldByNumber(int i) const
{
    if (i < 0 || i >= fieldCount())
        throw DatabaseError(u"Нет поля с номером %1"_s.arg(i));
    return *m_fields[size_t(i)];
}

Field* DataSet::findField(const QString& name) const
{
    // Names are compared without regard to case or outer spaces. While the data set is closed only
    // the declared fields can be found.
    const QString n = name.trimmed();
    for (const auto& f : m_fields)
        if (f->fieldName().compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    for (const auto& f : m_declared)
        if (f->fieldName().compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& DataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw DatabaseError(u"Поле '%1' не найдено"_s.arg(name));
}

QList<Field*> DataSet::fieldsByNames(const QString& names) const
{
    QList<Field*> out;
    // Empty parts are skipped and an unknown name throws, so "ID;;Name" gives two fields.
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << &fieldByName(n);
    return out;
}

const QVariant& DataSet::activeValue(int index) const
{
    // The result is a reference, so the null value needs storage that outlives the call.
    static const QVariant null;
    const Row* r = m_calcRow ? m_calcRow : &m_current;
    // append() leaves m_empty as it was, so in an empty data set the new row is readable only
    // because Insert is excepted here. A row in m_calcRow is read whatever the flags say.
    if (!m_calcRow && m_empty && m_state != DataSetState::Insert)
        return null;
    if (index < 0 || index >= r->values.size())
        return null;
    return r->values[index];
}

void DataSet::setFieldValue(Field& f, const QVariant& v)
{
    // During onCalcFields a write goes to the row being computed, which need not be the current
    // one. It sets no modified flag and notifies nobody.
    if (m_state == DataSetState::CalcFields && m_calcRow) {
        if (f.kind() == FieldKind::Data)
            throw DatabaseError(u"Поле '%1' нельзя изменить при вычислении"_s.arg(f.fieldName()));
        m_calcRow->values[f.index()] = f.coerce(v);
        return;
    }
    if (!inEditState())
        throw DatabaseError(u"Набор данных не в режиме редактирования или вставки"_s);
    if (f.kind() != FieldKind::Data || f.readOnly())
        throw DatabaseError(u"Поле '%1' нельзя изменить"_s.arg(f.displayLabel()));
    // Conversion comes first: if coerce() throws, the row and its flags are unchanged.
    const QVariant value = f.coerce(v);
    m_current.values[f.index()] = value;
    if (m_changed.size() < size_t(fieldCount()))
        m_changed.resize(size_t(fieldCount()), false);
    m_changed[size_t(f.index())] = true;
    m_modified = true;
    // Lookup and calculated fields may depend on the value just written, so they are computed
    // again before the controls hear of it.
    computeCalculated(m_current);
    notifyRecordChanged(&f);
}

// Clears the derived fields of the row, fills the lookups in index order, then calls onCalcFields
// once for the whole row. The callback can therefore read lookup results, and a calculated field
// it does not set stays null.
void DataSet::computeCalculated(Row& row)
{
    if (m_dataFieldCount == fieldCount())
        return;
    // A row may arrive with its data values only. With 3 values and 5 fields, two nulls are added
    // so that the indexes below exist.
    while (row.values.size() < fieldCount())
        row.values.append(QVariant());
    bool hasCalculated = false;
    for (int i = m_dataFieldCount; i < fieldCount(); ++i) {
        Field& f = *m_fields[size_t(i)];
        row.values[i] = QVariant();
        if (f.kind() == FieldKind::Calculated) {
            hasCalculated = true;
            continue;
        }
        const LookupDef& d = f.lookup();
        // The lookup field stays null while its data set is missing or closed.
        if (!d.dataSet || !d.dataSet->active())
            continue;
        QList<QVariant> keys;
        for (Field* k : fieldsByNames(d.keyFields))
            keys << row.values.value(k->index());
        // One key is passed bare and several as a list, the form lookup() unpacks.
        const QVariant key = keys.size() == 1 ? keys.first() : QVariant(keys);
        // This runs for every row computed, and the default lookup() scans from the first row, so
        // large lookup sets are costly.
        row.values[i] = d.dataSet->lookup(d.lookupKeyFields, key, d.resultField);
    }
    if (!hasCalculated || !onCalcFields)
        return;
    // The call can come in the middle of an edit or from within another callback, so the former
    // state and row are put back, also when the hook throws. Otherwise m_calcRow would keep
    // pointing at a caller's local row.
    const DataSetState saved = m_state;
    Row* savedRow = m_calcRow;
    m_calcRow = &row;
    m_state = DataSetState::CalcFields;
    try {
        onCalcFields(*this);
    } catch (...) {
        m_state = saved;
        m_calcRow = savedRow;
        throw;
    }
    m_state = saved;
    m_calcRow = savedRow;
}

bool DataSet::acceptRow(Row& row)
{
    // Derived values are computed before the filter runs, so the filter may test them.
    computeCalculated(row);
    if (!m_filter)
        return true;
    Row* saved = m_calcRow;
    // Fields read through activeValue() now show the candidate row, while the cursor stays where
    // it is.
    m_calcRow = &row;
    bool ok = false;
    try {
        ok = m_filter(*this);
    } catch (...) {
        m_calcRow = saved;
        throw;
    }
    m_calcRow = saved;
    return ok;
}

void DataSet::setFilter(std::function<bool(DataSet&)> accept)
{
    // An empty function removes the filter. An open data set then settles its pending edit and
    // goes to the first row the new filter keeps.
    m_filter = std::move(accept);
    rowsChanged();
    if (active()) {
        checkBrowseMode();
        invalidateCache();
        reloadFirst();
    }
}

// ---------------------------------------------------------------- reading helpers

bool DataSet::acceptedFirst(Row& out)
{
    if (!fetchFirst(out))
        return false;
    // A refused row serves as the starting point for the next fetch. If every row is refused the
    // result is false and the output holds a refused row, so callers must not use it then.
    while (!acceptRow(out)) {
        Row n;
        if (!fetchNext(out, n))
            return false;
        out = std::move(n);
    }
    return true;
}

bool DataSet::acceptedLast(Row& out)
{
    if (!fetchLast(out))
        return false;
    while (!acceptRow(out)) {
        Row n;
        if (!fetchPrior(out, n))
            return false;
        out = std::move(n);
    }
    return true;
}

bool DataSet::acceptedNext(const Row& from, Row& out)
{
    // Walks on from a copy, leaving the cursor alone. On false the output may hold a refused row.
    Row cur = from;
    for (;;) {
        if (!fetchNext(cur, out))
            return false;
        if (acceptRow(out))
            return true;
        cur = out;
    }
}

bool DataSet::acceptedPrior(const Row& from, Row& out)
{
    Row cur = from;
    for (;;) {
        if (!fetchPrior(cur, out))
            return false;
        if (acceptRow(out))
            return true;
        cur = out;
    }
}

// Clears both end flags, so callers that know the row stands at an end set bof or eof afterwards.
// The state is not touched here; callers leaving an edit set it themselves.
void DataSet::setBrowseRow(const Row& r)
{
    m_current = r;
    m_empty = false;
    m_bof = false;
    m_eof = false;
}

void DataSet::setEmpty()
{
    m_current = Row();
    // One null per field keeps every field index valid in the empty row.
    m_current.values.resize(fieldCount());
    m_empty = true;
    m_bof = true;
    m_eof = true;
}

void DataSet::reloadFirst()
{
    Row r;
    if (acceptedFirst(r))
        setBrowseRow(r);
    else
        setEmpty();
    m_bof = true;
    notifyDataSetChanged();
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::afterMove()
{
    if (afterScroll)
        afterScroll(*this);
}

// ---------------------------------------------------------------- navigation

void DataSet::first()
{
    requireActive();
    checkBrowseMode();
    reloadFirst();
}

void DataSet::last()
{
    requireActive();
    checkBrowseMode();
    Row r;
    if (acceptedLast(r))
        setBrowseRow(r);
    else
        setEmpty();
    // eof is set at once on the last row, whereas next() sets it only on a step that fails.
    m_eof = true;
    notifyDataSetChanged();
    afterMove();
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

// Returns the signed number of rows moved. Running into an end sets eof or bof and leaves the
// cursor on the last row reached.
int DataSet::moveBy(int distance)
{
    requireActive();
    checkBrowseMode();
    if (m_empty)
        return 0;
    int moved = 0;
    const bool forward = distance > 0;
    // A long way goes by position: only the row landed on is read.
    if (std::abs(distance) > LongMove) {
        RowSource& source = rowSource();
        // When the source gives no position, or no row at the target, the move falls through to
        // single steps.
        if (const std::optional<qint64> at = source.positionOf(m_current)) {
            const qint64 wanted = *at + distance;
            // From position 10 by 100, wanted is 110; if reach(111) gives 50, the target is 49,
            // the move counts 39 and eof is set because the target differs from wanted. From 10 by
            // -30 the target is 0, the move counts -10 and bof is set.
            const qint64 target =
                forward ? std::min(wanted, source.reach(wanted + 1) - 1) : std::max<qint64>(wanted, 0);
            std::vector<Row> rows = source.rows(target, 1);
            if (!rows.empty()) {
                moved = int(target - *at);
                if (moved != 0) {
                    m_current = std::move(rows.front());
                    m_bof = m_eof = false;
                }
                if (target != wanted)
                    (forward ? m_eof : m_bof) = true;
                if (moved != 0) {
                    notifyScrolled(moved);
                    afterMove();
                }
                return moved;
            }
        }
    }
    // Each step reads into its own row, so a failed one leaves m_current alone. moveBy(5) with two
    // rows ahead returns 2 and sets eof.
    for (int i = 0; i < std::abs(distance); ++i) {
        Row r;
        const bool ok = forward ? acceptedNext(m_current, r) : acceptedPrior(m_current, r);
        if (!ok) {
            (forward ? m_eof : m_bof) = true;
            break;
        }
        m_current = std::move(r);
        m_bof = m_eof = false;
        moved += forward ? 1 : -1;
    }
    // The whole move is reported once, and a move of nothing is not reported.
    if (moved != 0) {
        notifyScrolled(moved);
        afterMove();
    }
    return moved;
}

int DataSet::recordCount()
{
    requireActive();
    // Reads every accepted row to count it, so the cost grows with the data. The cursor does not
    // move.
    int n = 0;
    Row r;
    if (!acceptedFirst(r))
        return 0;
    do {
        ++n;
        Row nx;
        if (!acceptedNext(r, nx))
            break;
        r = std::move(nx);
    } while (true);
    return n;
}

// ---------------------------------------------------------------- editing

void DataSet::checkBrowseMode()
{
    requireActive();
    if (!inEditState())
        return;
    // Controls may still hold typed text. They write it first, because that can set m_modified and
    // so decide between post and cancel.
    notifyLinks([](DataLink& l) { l.updateData(); });
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::requireModifiable() const
{
    database().requireWritable();
    if (!canModify())
        throw DatabaseError(u"Набор данных доступен только для чтения"_s);
}

void DataSet::append()
{
    requireActive();
    // Checked before the pending edit is settled, so a refused append posts nothing.
    requireModifiable();
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    Row r;
    r.values.resize(fieldCount());
    // Initial values go in before the derived fields are computed from them.
    initNewRow(r);
    computeCalculated(r);
    if (!m_empty)
        m_old = m_current;
    m_current = std::move(r);
    m_state = DataSetState::Insert;
    // Values set by initNewRow() do not count as changes, so moving away from an untouched new row
    // drops it instead of storing it.
    m_modified = false;
    m_changed.assign(size_t(fieldCount()), false);
    m_bof = false;
    m_eof = true;
    notifyEditingChanged();
    notifyDataSetChanged();
    if (afterInsert)
        afterInsert(*this);
}

void DataSet::edit()
{
    requireActive();
    if (inEditState())
        return;
    requireModifiable();
    // With no row to edit, a new one is started; the insert hooks run instead of the edit hooks.
    if (m_empty) {
        append();
        return;
    }
    if (beforeEdit)
        beforeEdit(*this);
    m_old = m_current;
    m_state = DataSetState::Edit;
    m_modified = false;
    // Starts the record of written fields that fieldChanged() gives to updateRow().
    m_changed.assign(size_t(fieldCount()), false);
    notifyEditingChanged();
    if (afterEdit)
        afterEdit(*this);
}

void DataSet::post()
{
    requireActive();
    if (!inEditState())
        return;
    notifyLinks([](DataLink& l) { l.updateData(); });
    // The row is still in edit state, so the hook can change fields or throw to stop the post.
    if (beforePost)
        beforePost(*this);
    // The subclass works on a copy. If storing throws, m_current, m_old and the edit state remain
    // and the post can be tried again.
    Row row = m_current;
    if (m_state == DataSetState::Insert)
        insertRow(row);
    else
        updateRow(m_old, row);
    rowsChanged();
    // Storing may have changed the values, so derived fields are computed again. The filter is not
    // asked, so the posted row stays current even if the filter would refuse it.
    computeCalculated(row);
    m_state = DataSetState::Browse;
    m_modified = false;
    setBrowseRow(row);
    m_old = Row();
    notifyEditingChanged();
    notifyDataSetChanged();
    if (afterPost)
        afterPost(*this);
}

void DataSet::cancel()
{
    requireActive();
    if (!inEditState())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    const bool inserting = m_state == DataSetState::Insert;
    // The state is Browse before any row is read, so callbacks during the search for the last row
    // do not see an insert.
    m_state = DataSetState::Browse;
    m_modified = false;
    if (inserting) {
        // An appended row stood at the end: dropping it leaves the cursor on the last stored row.
        Row r;
        if (acceptedLast(r))
            setBrowseRow(r);
        else
            setEmpty();
    } else {
        m_current = m_old;
    }
    m_old = Row();
    notifyEditingChanged();
    notifyDataSetChanged();
    if (afterCancel)
        afterCancel(*this);
}

void DataSet::deleteRecord()
{
    requireActive();
    // A new row was never stored, so deleting it only cancels the insert.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_empty)
        throw DatabaseError(u"Операция невозможна: набор данных пуст"_s);
    requireModifiable();
    // Unposted changes are thrown away rather than posted, and the hook and deleteRow() then see
    // the row as it was before editing.
    if (m_state == DataSetState::Edit) {
        m_current = m_old;
        m_state = DataSetState::Browse;
        m_modified = false;
        notifyEditingChanged();
    }
    if (beforeDelete)
        beforeDelete(*this);
    // The copy marks the place from which the neighbours are searched once the row is gone from
    // storage.
    const Row gone = m_current;
    deleteRow(gone);
    rowsChanged();
    invalidateCache();
    Row r;
    // The following row is preferred, then the preceding one. Deleting C from A, B, C lands on B
    // with eof set.
    if (acceptedNext(gone, r))
        setBrowseRow(r);
    else if (acceptedPrior(gone, r)) {
        setBrowseRow(r);
        m_eof = true;
    } else
        setEmpty();
    // Rows read on the way to the neighbour were anchored at the deleted one.
    invalidateCache();
    notifyDataSetChanged();
    if (afterDelete)
        afterDelete(*this);
    afterMove();
}

void DataSet::refresh()
{
    requireActive();
    checkBrowseMode();
    invalidateCache();
    rowsChanged();
    // Rows may have appeared since, so an empty data set starts again from the first row.
    if (m_empty) {
        reloadFirst();
        return;
    }
    // A copy is read again, so that m_current can still serve as the starting point if the row is
    // gone.
    Row r = m_current;
    if (refetch(r) && acceptRow(r)) {
        setBrowseRow(r);
    } else {
        Row n;
        // The row is gone or no longer passes the filter: take the next one, else the prior one,
        // else the first.
        if (acceptedNext(m_current, n) || acceptedPrior(m_current, n) || acceptedFirst(n))
            setBrowseRow(n);
        else
            setEmpty();
        invalidateCache();
    }
    notifyDataSetChanged();
}

// ---------------------------------------------------------------- searching

bool DataSet::matches(const Field& f, const QVariant& fieldValue, const QString& text,
                      const LocateOptions& o) const
{
    if (isBadValue(fieldValue))
        return false; // a value that does not fit its type matches nothing
    // For strings a null equals the empty text. In a partial search the value is cut to the length
    // of the text, so "Smi" finds "Smith" and an empty text matches every value that is not bad.
    if (f.isString() || f.type() == FieldType::Unknown) {
        QString s = isNullValue(fieldValue) ? QString() : fieldValue.toString();
        if (o.partial)
            s.truncate(text.size());
        if (o.caseInsensitive)
            return foldCase(s) == foldCase(text);
        return s == text;
    }
    // Other types compare the start of their displayed text, and here case always counts.
    if (o.partial)
        return f.textOf(fieldValue).left(text.size()) == text;
    // An empty text finds only nulls.
    if (text.isEmpty())
        return isNullValue(fieldValue);
    if (f.type() == FieldType::Date)
        return f.textOf(fieldValue) == f.textOf(f.coerce(text));
    QVariant wanted;
    try {
        wanted = f.coerce(text);
    } catch (const Error&) {
        return false; // a text that is no value of this type finds nothing
    }
    // A null must be refused here, since it converts to 0 and false below and would match a search
    // for "0".
    if (isNullValue(fieldValue))
        return false;
    if (f.type() == FieldType::Boolean)
        return fieldValue.toBool() == wanted.toBool();
    if (f.type() == FieldType::Money)
        return fieldValue == wanted;
    return fieldValue.toDouble() == wanted.toDouble();
}

bool DataSet::locateRow(const Field& f, const QString& text, const LocateOptions& o, Row& out)
{
    Row r;
    // The search starts after the current row because locate() has already tested that one. This
    // scan pays no heed to indexSwitch.
    if (o.fromCurrent) {
        if (!acceptedNext(m_current, r))
            return false;
    } else if (!acceptedFirst(r)) {
        return false;
    }
    for (;;) {
        if (matches(f, r.values.value(f.index()), text, o)) {
            out = std::move(r);
            return true;
        }
        Row n;
        if (!acceptedNext(r, n))
            return false;
        r = std::move(n);
    }
}

bool DataSet::locate(const QString& fieldName, const QVariant& value, LocateOptions options)
{
    requireActive();
    checkBrowseMode();
    Field& f = fieldByName(fieldName);
    if (m_empty)
        return false;
    // Text is taken as given and other values are written out by the field, so matches() always
    // compares with a text.
    const QString text = isNullValue(value)                            ? QString()
                         : value.metaType().id() == QMetaType::QString ? value.toString()
                                                                       : f.textOf(value);
    // When the current row already matches, nothing moves and no control is told.
    if (matches(f, m_current.values.value(f.index()), text, options))
        return true;
    // The match is read into a separate row, so a failed search leaves the cursor in place.
    Row r;
    if (!locateRow(f, text, options, r))
        return false;
    setBrowseRow(r);
    notifyDataSetChanged();
    afterMove();
    return true;
}

QVariant DataSet::lookup(const QString& keyFields, const QVariant& keyValue, const QString& resultFields)
{
    requireActive();
    const QList<Field*> keys = fieldsByNames(keyFields);
    const QList<Field*> results = fieldsByNames(resultFields);
    QList<QVariant> wanted;
    // A single key value is used as it is, even if it is a list; several must come as a list in
    // the order of the key fields.
    if (keys.size() == 1)
        wanted << keyValue;
    else
        wanted = keyValue.toList();
    Row r;
    if (!acceptedFirst(r))
        return {};
    for (;;) {
        // If the number of values differs from the number of key fields no row can match, yet the
        // rows are still walked to the end.
        bool equal = wanted.size() == keys.size();
        for (int i = 0; equal && i < keys.size(); ++i) {
            const QVariant& v = r.values.value(keys[i]->index());
            // Null equals nothing here, not even another null. The wanted value is first brought
            // to the key field's type.
            equal = !isNullValue(v) && !isNullValue(wanted[i]) && keys[i]->coerce(wanted[i]) == v;
        }
        if (equal) {
            // One result field gives its bare value, several give a list in the order of the
            // names.
            if (results.size() == 1)
                return r.values.value(results.first()->index());
            QList<QVariant> out;
            for (Field* f : results)
                out << r.values.value(f->index());
            return out;
        }
        Row n;
        if (!acceptedNext(r, n))
            return {};
        r = std::move(n);
    }
}

QString DataSet::activeRowIdentity(const Field& f) const
{
    // The table's key is used only if it is among the fields and holds a proper value. Otherwise
    // the row id serves, and a row without one yields an empty string.
    const TableDef* def = findTable(f.originTable());
    if (def && !def->primaryKey.isEmpty()) {
        if (const Field* key = findField(def->primaryKey)) {
            const QVariant& k = activeValue(key->index());
            if (!isNullValue(k) && !isBadValue(k))
                return def->primaryKey + QLatin1Char('=') + k.toString();
        }
    }
    const Row& r = m_calcRow ? *m_calcRow : m_current;
    return r.rowid > 0 ? u"rowid=%1"_s.arg(r.rowid) : QString();
}

// ---------------------------------------------------------------- bookmarks, windows of rows

Bookmark DataSet::bookmark() const
{
    // A new or missing row has no stored identity to return to, so its bookmark is not valid.
    return Bookmark{m_current, !m_empty && m_state != DataSetState::Insert};
}

bool DataSet::bookmarkValid(const Bookmark& b)
{
    if (!b.valid || !active())
        return false;
    Row r = b.row;
    return refetch(r);
}

void DataSet::gotoBookmark(const Bookmark& b)
{
    requireActive();
    checkBrowseMode();
    Row r = b.row;
    // The row is read again by identity, so the cursor shows stored values and not those saved in
    // the bookmark.
    if (!b.valid || !refetch(r))
        throw DatabaseError(u"Запись не найдена"_s);
    // Only derived fields are computed; the filter is not asked, so a bookmark can lead to a row
    // it hides.
    computeCalculated(r);
    setBrowseRow(r);
    notifyDataSetChanged();
    afterMove();
}

RowSource& DataSet::rowSource()
{
    requireActive();
    // Built on first use and kept through close() and a later open(); both raise rowsGeneration(),
    // by which a holder can tell that earlier rows are out of date.
    if (!m_rowSource)
        m_rowSource = makeRowSource();
    return *m_rowSource;
}

std::unique_ptr<RowSource> DataSet::makeRowSource()
{
    return std::make_unique<SteppedRowSource>(*this);
}

// ---------------------------------------------------------------- controls

void DataSet::attach(DataLink* link)
{
    // Attaching twice changes nothing, so a link is listed once. A link belongs to one data set at
    // a time and leaves its former one first.
    if (link->m_dataSet == this)
        return;
    if (link->m_dataSet)
        link->m_dataSet->detach(link);
    link->m_dataSet = this;
    m_links.append(link);
}

void DataSet::detach(DataLink* link)
{
    m_links.removeAll(link);
    if (link->m_dataSet == this)
        link->m_dataSet = nullptr;
}

void DataSet::enableControls()
{
    // Calls pair with disableControls() and may nest: after two disables only the second enable
    // notifies. One dataSetChanged replaces all calls held back, and a surplus enable does
    // nothing.
    if (m_disabled > 0 && --m_disabled == 0 && m_pendingChange) {
        m_pendingChange = false;
        notifyDataSetChanged();
    }
}

template <typename Notify> void DataSet::notifyLinks(Notify notify)
{
    // The loop runs over a copy because a control may attach or detach links while being told. A
    // link added meanwhile is first told next time.
    for (DataLink* l : QList<DataLink*>(m_links))
        if (m_links.contains(l))
            notify(*l);
}

template <typename Notify> void DataSet::notifyLinksUnlessDisabled(Notify notify)
{
    // Only the fact of a change is kept, not its kind. Calls that go straight to notifyLinks(),
    // such as activeChanged and updateData, reach the controls even while they are disabled.
    if (m_disabled > 0) {
        m_pendingChange = true;
        return;
    }
    notifyLinks(notify);
}

void DataSet::notifyDataSetChanged()
{
    notifyLinksUnlessDisabled([](DataLink& l) { l.dataSetChanged(); });
}

void DataSet::notifyScrolled(int distance)
{
    notifyLinksUnlessDisabled([distance](DataLink& l) { l.dataSetScrolled(distance); });
}

void DataSet::notifyRecordChanged(Field* f)
{
    notifyLinksUnlessDisabled([f](DataLink& l) { l.recordChanged(f); });
}

void DataSet::notifyEditingChanged()
{
    notifyLinksUnlessDisabled([](DataLink& l) { l.editingChanged(); });
}

void DataSet::notifyFocus(Field* field)
{
    notifyLinks([field](DataLink& l) { l.focusControl(field); });
}

} // namespace kestrel::data
