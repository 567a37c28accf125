/*
 * Carries an order's values from one data set to another by field name, walking one fixed list
 * whose sequence decides the order of the assignments.
 */
#include "list/PlatCopy.h"

#include "data/DataSet.h"
#include "data/Field.h"

namespace kestrel {

using namespace Qt::StringLiterals;

const QStringList& platCopyFields()
{
    static const QStringList fields{
        u"ID"_s,           u"No"_s,       u"Total"_s,       u"Date"_s,      u"OpKind"_s,       u"PlatDate"_s,
        u"PlatOrder"_s,    u"Src"_s,      u"Rem"_s,         u"SrcCode"_s,   u"SrcShortName"_s, u"SrcINN"_s,
        u"SrcBank"_s,      u"SrcBIK"_s,   u"SrcAcc"_s,      u"SrcKorAcc"_s, u"DstCode"_s,      u"Dst"_s,
        u"DstShortName"_s, u"DstName"_s,  u"DstINN"_s,      u"DstBank"_s,   u"DstBik"_s,       u"DstAcc"_s,
        u"DstKorAcc"_s,    u"PlatKind"_s, u"PlatNazn"_s,    u"SrcName"_s,   u"NDSSTR"_s,       u"NDS"_s,
        u"SrcKPP"_s,       u"DstKPP"_s,   u"PayerStatus"_s, u"OKATO"_s,     u"PayBase"_s,      u"TaxPeriod"_s,
        u"DocNo"_s,        u"DocDate"_s,  u"PayType"_s,     u"KBK"_s,       u"UIN"_s};
    return fields;
}

void copyPlatFields(const data::DataSet& source, data::DataSet& target, bool keepNumber)
{
    const QStringList& fields = platCopyFields();
    // Starting at 1 skips ID, so ID must remain the first entry; otherwise the target's key would
    // be overwritten.
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QString& name = fields.at(i);
        if (keepNumber && name == u"No"_s)
            continue;
        // A field that the source lacks counts as null and clears the target's value, so nothing
        // of the previous contents survives. The target is looked up with fieldByName because it
        // is expected to have every listed field.
        const data::Field* from = source.findField(name);
        target.fieldByName(name).setValue(from ? from->value() : QVariant());
    }
}

} // namespace kestrel
