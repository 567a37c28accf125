#pragma once
// A field of a data set: its metadata and access to the value in the data set's active record.

#include "data/Currency.h"
#include "data/Error.h"
#include "data/Schema.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace kestrel::data {

class DataSet;

enum class FieldKind { Data, Calculated, Lookup };

struct LookupDef
{
    QString keyFields; // fields of this data set, ";"-separated
    DataSet* dataSet = nullptr;
    QString lookupKeyFields; // fields of the lookup data set
    QString resultField;
};

class Field
{
public:
    Field(DataSet* owner, int index, FieldDef def, FieldKind kind = FieldKind::Data);

    DataSet& dataSet() const { return *m_owner; }
    int index() const { return m_index; }
    const QString& fieldName() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    int size() const { return m_def.size; }
    FieldKind kind() const { return m_kind; }
    bool isString() const { return m_def.type == FieldType::String || m_def.type == FieldType::Memo; }
    bool isNumeric() const;

    // Metadata used by grids and controls.
    QString displayLabel() const { return m_def.displayLabel.isEmpty() ? m_def.name : m_def.displayLabel; }
    void setDisplayLabel(const QString& l) { m_def.displayLabel = l; }
    int displayWidth() const { return m_displayWidth; }
    void setDisplayWidth(int w) { m_displayWidth = w; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a; }
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    const QString& editMask() const { return m_editMask; }
    void setEditMask(const QString& m) { m_editMask = m; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool r) { m_readOnly = r; }
    bool canModify() const;
    const LookupDef& lookup() const { return m_lookup; }
    void setLookup(const LookupDef& l) { m_lookup = l; }
    // The table a query column came from, when known.
    const QString& originTable() const { return m_originTable; }
    void setOriginTable(const QString& t) { m_originTable = t; }

    // The value in the active record; null for an empty data set. A stored value that does not fit
    // the field's type (data/BadValue.h) raises an error naming the table, row and field; the texts
    // for grids (textOf, displayTextOf) show data::errorMarker() in its place instead.
    QVariant value() const;
    // Whether the active record holds such a value.
    bool isBad() const;
    // Writes the value; the data set must be in edit or insert state. Text longer than the field is cut.
    void setValue(const QVariant& v);
    bool isNull() const;
    void clear() { setValue(QVariant()); }

    QString asString() const { return textOf(value()); }
    // The text an edit control shows: asString(), or data::errorMarker() for a bad stored value.
    QString editText() const { return textOf(m_owner ? rawValue() : QVariant()); }
    // The text of `v` as this field gives it (for rows read ahead of the current one).
    QString textOf(const QVariant& v) const;
    QString displayTextOf(const QVariant& v) const;
    void setAsString(const QString& text);
    int asInteger() const;  // null reads 0; a value outside 32 bits is an error
    double asFloat() const; // null reads 0; money as a double only for edges that take no other form
    // The exact amount of a money field (a number field's value converted); null reads 0.
    Currency asCurrency() const;
    void setCurrency(Currency amount);
    QDate asDate() const;
    bool asBoolean() const;
    // Text as controls and grids show it (money with the currency decimals).
    // A bad stored value shows as data::errorMarker().
    QString displayText() const;

    // Asks the data set's controls to put the focus into this field's control.
    void focusControl();

    // Converts a value to this field's type (text cut to size); throws ConvertError when it cannot.
    QVariant coerce(const QVariant& v) const;

private:
    friend class DataSet;
    int coerceToInt(const QVariant& v) const;
    DatabaseError badValueError(const QVariant& v) const;
    QVariant rawValue() const;
    static Currency coerceToCurrency(const QVariant& v);

    DataSet* m_owner;
    int m_index;
    FieldDef m_def;
    FieldKind m_kind;
    LookupDef m_lookup;
    QString m_originTable;
    QString m_editMask;
    int m_displayWidth = 10;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_visible = true;
    bool m_readOnly = false;
};

} // namespace kestrel::data
