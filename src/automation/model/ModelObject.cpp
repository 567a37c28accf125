/*
 * Dispatches script calls by member name to handlers registered by derived classes. The
 * constructor fills a table from the type library's interface, where one name has a half for
 * reading or calling and a half for writing; onGet and onPut then attach code to those halves, so
 * a name must be declared there first. At a call, invoke finds the half, checks the argument count
 * and usability, and runs the handler. shape answers from the same table without running anything.
 */
#include "automation/model/ModelObject.h"

#include "data/Error.h"

using namespace Qt::StringLiterals;

namespace kestrel::automation {

using script::Invoke;
using script::Variant;

ModelObject::ModelObject(const char* className, const char* interfaceName)
    : m_className(QString::fromLatin1(className))
{
    const InterfaceInfo* iface = findInterface(QString::fromLatin1(interfaceName));
    Q_ASSERT(iface);
    for (const MemberInfo* m : membersOf(*iface)) {
        // A property's get and put share one entry, whichever of the two comes first.
        Entry& e = m_members[QString::fromLatin1(m->name).toLower()];
        (m->kind == MemberKind::PropertyPut ? e.put : e.get) = m;
    }
}

void ModelObject::onGet(const char* name, Getter get)
{
    const auto it = m_members.find(QString::fromLatin1(name).toLower());
    Q_ASSERT(it != m_members.end() && it->get);
    it->getter = std::move(get);
}

void ModelObject::onPut(const char* name, Setter put)
{
    const auto it = m_members.find(QString::fromLatin1(name).toLower());
    Q_ASSERT(it != m_members.end() && it->put);
    it->setter = std::move(put);
}

Variant ModelObject::invoke(const QString& name, Invoke kind, Args args)
{
    const auto it = m_members.constFind(name.toLower());
    if (it == m_members.constEnd())
        script::raise(script::err::NoSuchMember,
                      u"Object doesn't support this property or method: '%1'"_s.arg(name));
    const bool put = kind == Invoke::Let || kind == Invoke::Set;
    const MemberInfo* info = put ? it->put : it->get;
    // A put carries the new value as an extra last argument: with one declared parameter, a read
    // takes one argument and a write two. Writing a member that has no put half ends here too.
    if (!info || args.size() != info->params.size() + (put ? 1 : 0))
        script::raise(script::err::WrongArguments);
    try {
        // Inside the try, so an object that is no longer usable fails like the member itself, with
        // its message.
        checkUsable();
        if (put) {
            it->setter(args.first(args.size() - 1), args.back());
            return {};
        }
        return it->getter(args);
    } catch (...) {
        raiseMemberFailure(std::current_exception());
    }
}

std::optional<Shape> ModelObject::shape(const QString& name) const
{
    const auto it = m_members.constFind(name.toLower());
    if (it == m_members.constEnd())
        return std::nullopt;
    // The constructor sets one half whenever it creates an entry, so put is not null when get is.
    const MemberInfo* m = it->get ? it->get : it->put;
    if (m->kind == MemberKind::Method)
        return Shape::Method;
    return m->params.empty() ? Shape::Property : Shape::Indexed;
}

QStringList ModelObject::unhandledMembers() const
{
    QStringList out;
    for (const Entry& e : m_members) {
        if (e.get && !e.getter)
            out << QString::fromLatin1(e.get->name);
        if (e.put && !e.setter)
            out << QString::fromLatin1(e.put->name) + u" (put)"_s;
    }
    return out;
}

Variant callMember(const Variant& target, const QString& name, std::span<Variant> args, Invoke kind)
{
    if (!target.isObject() || !target.rawObject())
        script::raise(script::err::ObjectRequired, u"Object required: '%1'"_s.arg(name));
    return target.rawObject()->invoke(name, kind, args);
}

void putMember(const Variant& target, const QString& name, const Variant& value)
{
    // invoke takes a span of mutable values, so the const value is copied into a local that
    // outlives the call.
    Variant arg = value;
    callMember(target, name, std::span<Variant>(&arg, 1), value.isObject() ? Invoke::Set : Invoke::Let);
}

} // namespace kestrel::automation
