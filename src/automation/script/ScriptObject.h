#pragma once
// Objects that scripts reach by name: the program's own objects handed to a script, the objects
// of script classes and the few built-in ones (Err, Dictionary). Members are bound late, by name,
// without regard to letter case; an empty name is the default member.

#include "automation/script/Variant.h"

#include <QHash>
#include <QString>
#include <functional>
#include <span>

namespace kestrel::script {

enum class Invoke {
    Get,  // property read or method call whose value is used
    Call, // method or property called as a statement; the value is dropped
    Let,  // property assignment: the value is the last argument
    Set,  // object property assignment (Set obj.P = x): the value is the last argument
};

class ScriptObject
{
public:
    virtual ~ScriptObject() = default;
    // What TypeName shows for the object.
    virtual QString typeName() const = 0;
    // Calls the member `name` (the default member when empty) with `args`. Raises 438 when the
    // object has no such member, 450 when the arguments do not fit. An argument the script
    // passed as a plain variable goes by reference: what the member writes to it reaches the
    // variable when the call returns.
    virtual Variant invoke(const QString& name, Invoke kind, std::span<Variant> args) = 0;
    // The items For Each walks; raises 451 unless the object is a collection.
    virtual std::vector<Variant> items();
    // The script values the object holds, and taking them out of it: what its engine uses to let go
    // of objects that only hold one another when it ends. An object holding none keeps these.
    virtual void forEachValue(const std::function<void(const Variant&)>& visit) const { (void)visit; }
    virtual std::vector<Variant> takeValues() { return {}; }
};

// A host object with members declared one by one, for the program's objects.
class HostObject : public ScriptObject
{
public:
    using Getter = std::function<Variant(std::span<Variant> args)>;
    using Setter = std::function<void(std::span<Variant> args, const Variant& value)>;

    explicit HostObject(QString typeName) : m_typeName(std::move(typeName)) {}
    // A property with optional arguments (index) read by `get` and written by `set`.
    void addProperty(const QString& name, Getter get, Setter set = {});
    // A method; its value is returned to a script that uses it.
    void addMethod(const QString& name, Getter method);
    // The member used when a script reads or calls the object itself.
    void setDefaultMember(const QString& name) { m_defaultMember = name.toLower(); }

    QString typeName() const override { return m_typeName; }
    Variant invoke(const QString& name, Invoke kind, std::span<Variant> args) override;

private:
    struct Member
    {
        Getter get;
        Setter set;
        bool method = false;
    };
    QString m_typeName;
    QString m_defaultMember;
    QHash<QString, Member> m_members;
};

} // namespace kestrel::script
