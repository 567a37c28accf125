// A new order filled from the payment code of an invoice.
#include "data/Database.h"
#include "data/Statement.h"
#include "editor/core/OrderEditor.h"
#include "editor/core/PlatUtils.h"
#include "exchange/PaymentCode.h"

namespace kestrel {

using namespace Qt::StringLiterals;

namespace {

data::DbHandle handleOf(const data::DataSet& set)
{
    return data::rawHandle(data::Database::byName(set.databaseName()).sql());
}

} // namespace

OrderEditor::CodeRecipient OrderEditor::findCodeRecipient(const exchange::CodeOrder& code) const
{
    const QString inn = code.text(u"DstINN"_s), account = code.text(u"DstAcc"_s);
    CodeRecipient out;
    if (inn.isEmpty() && account.isEmpty())
        return out;
    const data::DbHandle db = handleOf(Plat);
    if (inn.isEmpty()) {
        data::Statement st(
            db,
            u"SELECT \"Enterprise\" FROM \"Account\" WHERE trim(\"No\") = ? "
            u"AND \"Enterprise\" IN (SELECT \"ID\" FROM \"Enterprise\") ORDER BY \"Enterprise\" LIMIT 1"_s,
            u"Чтение таблицы Account"_s);
        st.bind({account});
        if (st.step())
            out = {int(st.columnInt(0)), true};
        st.reset();
        return out;
    }
    // Recipients first, then the one that has the account.
    data::Statement st(
        db,
        u"SELECT e.\"ID\", EXISTS (SELECT 1 FROM \"Account\" a WHERE a.\"Enterprise\" = e.\"ID\" "
        u"AND trim(a.\"No\") = ?) AS has FROM \"Enterprise\" e WHERE trim(e.\"INN\") = ? "
        u"ORDER BY has DESC, coalesce(e.\"IsDst\", 0) DESC, e.\"ID\" LIMIT 1"_s,
        u"Чтение таблицы Enterprise"_s);
    st.bind({account, inn});
    if (st.step())
        out = {int(st.columnInt(0)), st.columnInt(1) != 0};
    st.reset();
    return out;
}

OrderEditor::CodeBank OrderEditor::bankOfBik(const QString& bik) const
{
    data::Statement st(
        handleOf(Plat),
        u"SELECT \"ID\", \"Name\", \"KorAcc\" FROM \"BANK\" WHERE trim(\"BIK\") = ? ORDER BY \"ID\" LIMIT 1"_s,
        u"Чтение таблицы BANK"_s);
    st.bind({bik});
    CodeBank bank;
    if (st.step())
        bank = {int(st.columnInt(0)), st.column(1, data::FieldType::String).toString(),
                st.column(2, data::FieldType::String).toString()};
    st.reset();
    return bank;
}

void OrderEditor::newOrderFromCode(const exchange::CodeOrder& code, int recipient)
{
    // As a copy does: a blank order never stored is dropped, a stored or changed one is settled as
    // New settles it.
    if (Plat.state() == data::DataSetState::Insert && IsBlankPlat(Plat))
        Plat.cancel();
    Plat.append();
    field("Dst").setValue(recipient);
    fillSide(false, true);
    const QString directoryBik = field("DstBik").asString().trimmed();
    for (const auto& [name, value] : code.fields) {
        // The recipient's names and bank are the directory's, as for any order; only a bank other
        // than the enterprise's is the code's (the account belongs to it).
        if (name == u"DstName"_s || name == u"DstINN"_s || name == u"DstKPP"_s || name == u"DstBank"_s ||
            name == u"DstBik"_s || name == u"DstKorAcc"_s)
            continue;
        Plat.fieldByName(name).setValue(value);
    }
    const QString bik = code.text(u"DstBik"_s);
    if (bik != directoryBik) {
        const CodeBank bank = bankOfBik(bik);
        field("DstBik").setValue(bik);
        field("DstBank").setValue(bank.id ? QVariant(bank.name) : code.value(u"DstBank"_s));
        field("DstKorAcc").setValue(bank.id ? QVariant(bank.korAcc) : code.value(u"DstKorAcc"_s));
    }
    // The code's own details where the directory has none.
    for (const char* name : {"DstName", "DstINN", "DstKPP"})
        if (field(name).asString().trimmed().isEmpty() && code.value(QString::fromLatin1(name)).isValid())
            field(name).setValue(code.value(QString::fromLatin1(name)));
}

} // namespace kestrel
