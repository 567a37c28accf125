/*
 * Describes the automation library in constant tables and renders them as Markdown. The member
 * tables feed the interface table; classes refer to their interface, and interfaces to their base,
 * by name. findInterface resolves such a name, and membersOf uses it to put inherited members
 * ahead of an interface's own. referenceTables walks the same tables in order, so the row order
 * here is the order of the printed text. The tables are static constants, which keeps the returned
 * references, pointers and spans valid while the program runs.
 */
#include "automation/model/TypeLibrary.h"

#include <QStringList>
#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestrel::automation {

namespace {

using K = MemberKind;

// Parameter lists shared by the member rows below. A row with empty braces in this place declares
// no parameters.
constexpr Parameter nameParam[] = {{"Name", "text"}};
constexpr Parameter messageParam[] = {{"Message", "text"}};
constexpr Parameter sqlParam[] = {{"SQL", "text"}};
constexpr Parameter valueParam[] = {{"Value", "variant"}};
constexpr Parameter noParam[] = {{"No", "32-bit integer"}};

// A row gives name, DISPID, kind, parameters, result type, help string and effect. A member that
// can be read and written takes two rows with the same DISPID, as Fields does with 1. Absent texts
// are empty strings, not null: referenceTables dereferences the result and help pointers to test
// for emptiness.
constexpr MemberInfo datasetMembers[] = {
    {"Fields", 1, K::PropertyGet, nameParam, "variant", "",
     "The value of the field `Name` of the current record. Names joined by \";\" give an array of the "
     "values in the order of the names. A name the data set does not have fails."},
    {"Fields", 1, K::PropertyPut, nameParam, "", "",
     "Sets the field `Name` of the current record; with names joined by \";\" the value is an array "
     "with one element per name. The data set must be in edit or insert mode (`Edit` is not called "
     "for you)."},
    {"Edit", 2, K::Method, {}, "", "", "Puts the data set into edit mode; fails on a read-only data set."},
    {"Post", 3, K::Method, {}, "", "", "Stores the pending edit or insert."},
    {"First", 4, K::Method, {}, "", "", "Moves to the first record (a pending edit is stored first)."},
    {"Next", 5, K::Method, {}, "", "", "Moves to the next record (a pending edit is stored first)."},
    {"Eof",
     6,
     K::PropertyGet,
     {},
     "boolean",
     "",
     "True after `Next` past the last record, or when the data set is empty."},
};

// The put row of Current lists no parameters, because referenceTables adds the assigned value to
// every property put by itself.
constexpr MemberInfo appMembers[] = {
    {"Current", 1, K::PropertyGet, {}, "IPlat", "", "The main window's current-order object."},
    {"Current", 1, K::PropertyPut, {}, "", "", "Accepted and ignored."},
    {"Quit",
     2,
     K::Method,
     {},
     "",
     "Выход из приложения",
     "Asks the main window to close, exactly as its close command does (it may ask about the unsaved "
     "order); returns before the program ends."},
    {"Msg", 3, K::Method, messageParam, "", "Текстовое сообщение",
     "Shows the text in a modal message box with an OK button."},
    {"PayingOrderClass",
     4,
     K::PropertyGet,
     {},
     "IDynamicClass",
     "Класс платежек",
     "The payment-order class object; its `Actions` are the plugin actions."},
    {"Plugins",
     5,
     K::PropertyGet,
     {},
     "IActiveList",
     "Список плагинов",
     "The loaded plugins, in load order."},
    {"UnloadPlugins",
     6,
     K::Method,
     {},
     "",
     "",
     "Sets the property `App` of every loaded plugin to the integer 1; the list is kept. The program "
     "never calls it itself."},
    {"SelectSQL", 7, K::Method, sqlParam, "IActiveDataset", "Выполнить SQL и вернуть набор данных",
     "Runs a query on the program's database and returns its rows as a read-only data set that owns "
     "the query. A failing query returns an error and no data set."},
    {"ExecSQL", 8, K::Method, sqlParam, "", "", "Executes a statement that returns no rows."},
};

constexpr MemberInfo classMembers[] = {
    {"Actions",
     5,
     K::PropertyGet,
     {},
     "IActiveList",
     "Available actions",
     "The actions of payment orders; each becomes a menu item."},
};

// DISPIDs are stated in the rows and not derived from position, so they may have gaps, as 1, 4 and
// 6 do here. Moving a row leaves its number unchanged.
constexpr MemberInfo listMembers[] = {
    {"Count", 1, K::PropertyGet, {}, "32-bit integer", "", "The number of items."},
    {"Add", 4, K::Method, valueParam, "", "", "Appends a copy of the value."},
    {"Item", 6, K::PropertyGet, noParam, "variant", "",
     "The item at the zero-based position `No`; outside 0..Count-1 it fails with \"List index out of "
     "bounds (N)\"."},
};

// The fourth value names the base interface. IDispatch has no row of its own, which is what ends
// the walk in membersOf; a chain of bases leading back to itself would recurse without end. IPlat
// has no rows of its own and gets its members from IActiveDataset.
constexpr InterfaceInfo interfaceTable[] = {
    {"IActiveDataset", "{2B754664-5DD2-409F-BD16-326D4199CB6C}", "Dispatch interface for Dataset Object",
     "IDispatch", datasetMembers},
    {"IPlat",
     "{584DEF00-3EAA-44CE-B3EC-3172E298ECC5}",
     "Dispatch interface for Plat Object",
     "IActiveDataset",
     {}},
    {"IApp", "{33A82D75-D5E2-41F3-A75F-115647A38AD8}", "Dispatch interface for Application Object",
     "IDispatch", appMembers},
    {"IDynamicClass", "{0B393E29-1135-4F33-8F77-648BE6CF6FF7}", "Dispatch interface for DynamicClass Object",
     "IDispatch", classMembers},
    {"IActiveList", "{997B209E-3E68-4E8B-9E09-060813FB96D1}", "Dispatch interface for ActiveList Object",
     "IDispatch", listMembers},
};

// The last value is the name of an interface and has to match a row of interfaceTable exactly for
// findInterface to resolve it. Nothing here checks that.
constexpr ClassInfo classTable[] = {
    {"App", "{465A30DA-8005-4096-8027-432543F464FD}", "Application Object", "IApp"},
    {"DynamicClass", "{8B7CCCFC-3AB0-4EFF-AA47-095AB40C47A5}", "DynamicClass Object", "IDynamicClass"},
    {"ActiveList", "{B2E0A2A5-8E0E-4A0A-975E-3D63C8D890D6}", "ActiveList Object", "IActiveList"},
    {"Plat", "{24F7CB60-C3E0-46A8-95DF-32EADE5B08B4}", "Plat Object", "IPlat"},
    {"ActiveDataset", "{DFB035F4-9638-4C65-9218-8C1159115485}", "Dataset Object", "IActiveDataset"},
};

constexpr LibraryInfo libraryInfo{"Kestrel", "{031EEC68-3E49-4A23-99D6-1DA05CE2FEDA}", "1.0", 1033,
                                  "Kestrel Library"};

// The switch has no default, so compilers can warn when a new kind is not handled. Method leaves
// it by break, which gives the function a return on every path.
QString kindText(MemberKind k)
{
    switch (k) {
    case K::PropertyGet:
        return u"property get"_s;
    case K::PropertyPut:
        return u"property put"_s;
    case K::Method:
        break;
    }
    return u"method"_s;
}

// The tables hold UTF-8, including Cyrillic help strings that a Latin-1 conversion would garble.
QString text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

const LibraryInfo& library()
{
    return libraryInfo;
}

std::span<const InterfaceInfo> interfaces()
{
    return interfaceTable;
}

std::span<const ClassInfo> classes()
{
    return classTable;
}

// The comparison is exact, including case. A name without a row, such as IDispatch, gives null,
// and callers must expect that.
const InterfaceInfo* findInterface(const QString& name)
{
    for (const InterfaceInfo& i : interfaceTable)
        if (name == QLatin1String(i.name))
            return &i;
    return nullptr;
}

// Base members come first, through recursion. For IPlat the call on IActiveDataset finds no row
// for IDispatch, adds its own seven rows and returns them; IPlat then adds none, so the result is
// seven. Nothing is merged: a member redeclared in a derived interface would appear twice.
std::vector<const MemberInfo*> membersOf(const InterfaceInfo& iface)
{
    std::vector<const MemberInfo*> out;
    if (const InterfaceInfo* base = findInterface(text(iface.base)))
        out = membersOf(*base);
    // The loop variable must stay a reference, since the address stored has to be that of the
    // table row and not of a local copy.
    for (const MemberInfo& m : iface.members)
        out.push_back(&m);
    return out;
}

QString referenceTables()
{
    QString out;
    const LibraryInfo& lib = library();
    // The first call fills %1 to %3 in one pass. Each chained call then takes the lowest
    // placeholder left, %4 and then %5, so the order of the calls matters.
    out += u"Type library `%1` %2, version %3, locale %4, \"%5\".\n\n"_s
               .arg(text(lib.name), text(lib.guid), text(lib.version))
               .arg(lib.locale)
               .arg(text(lib.help));
    out += u"| Class | GUID | Help string | Interface |\n|---|---|---|---|\n"_s;
    for (const ClassInfo& c : classTable)
        out += u"| `%1` | %2 | \"%3\" | `%4` |\n"_s.arg(text(c.name), text(c.guid), text(c.help),
                                                        text(c.interfaceName));
    // Prints only the rows an interface declares itself; inherited ones are indicated by the name
    // of the base.
    for (const InterfaceInfo& i : interfaceTable) {
        out += u"\n### %1\n\n%2, %3, derives from `%4`.\n\n"_s.arg(text(i.name), text(i.guid), text(i.help),
                                                                   text(i.base));
        // Leaves before the table heading is written, so an interface without rows does not get an
        // empty table.
        if (i.members.empty()) {
            out += u"No members of its own.\n"_s;
            continue;
        }
        out += u"| Member | DISPID | Kind | Parameters → result | Help string | Effect |\n"
               "|---|---|---|---|---|---|\n"_s;
        for (const MemberInfo& m : i.members) {
            QStringList params;
            for (const Parameter& p : m.params)
                params << u"`%1`: %2"_s.arg(text(p.name), text(p.type));
            // The tables do not list the assigned value, so it is added last: the put of Fields
            // reads as Name: text, value.
            if (m.kind == K::PropertyPut)
                params << u"value"_s;
            // SelectSQL becomes SQL: text → IActiveDataset. Count has no parameters but a result,
            // so it shows the dash followed by → 32-bit integer.
            QString signature = params.isEmpty() ? u"—"_s : params.join(u", "_s);
            if (*m.result)
                signature += u" → %1"_s.arg(text(m.result));
            // The last call fills %3 to %6 in a single pass, so a percent sign in a help or effect
            // text is not mistaken for a placeholder.
            out += u"| `%1` | %2 | %3 | %4 | %5 | %6 |\n"_s.arg(text(m.name))
                       .arg(m.dispid)
                       .arg(kindText(m.kind), signature, *m.help ? u"\"%1\""_s.arg(text(m.help)) : u"—"_s,
                            text(m.effect));
        }
    }
    return out;
}

} // namespace kestrel::automation
