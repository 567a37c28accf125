#pragma once
// The base of the program's automation objects: members by the names and argument counts of the
// type library, each call guarded so that any failure reaches the script as an error with its
// message (VBScript: Err; JavaScript: a thrown Error). One object serves both languages.

#include "automation/model/MemberShapes.h"
#include "automation/model/TypeLibrary.h"
#include "automation/script/ScriptError.h"
#include "automation/script/ScriptObject.h"

#include <QHash>
#include <QStringList>
#include <optional>

namespace kestrel::automation {

class ModelObject : public script::ScriptObject, public MemberShapes
{
public:
    using Variant = script::Variant;
    using Args = std::span<Variant>;
    using Getter = std::function<Variant(Args)>;
    using Setter = std::function<void(Args, const Variant&)>;

    QString typeName() const override { return m_className; }
    Variant invoke(const QString& name, script::Invoke kind, Args args) override;
    std::optional<Shape> shape(const QString& name) const override;
    // Members of the type library this object has no code for (none, for a complete object).
    QStringList unhandledMembers() const;

protected:
    // `className` and `interfaceName` as the type library names them.
    ModelObject(const char* className, const char* interfaceName);
    void onGet(const char* name, Getter get);
    void onPut(const char* name, Setter put);
    // Called before every member; throws when the object can no longer be used.
    virtual void checkUsable() const {}

private:
    struct Entry
    {
        const MemberInfo* get = nullptr; // property get or method
        const MemberInfo* put = nullptr;
        Getter getter;
        Setter setter;
    };
    QString m_className;
    QHash<QString, Entry> m_members; // by lower-case name
};

// Calls the member `name` of the object held by `target` (an object variant); raises Object
// required when it holds none.
script::Variant callMember(const script::Variant& target, const QString& name,
                           std::span<script::Variant> args = {}, script::Invoke kind = script::Invoke::Get);
void putMember(const script::Variant& target, const QString& name, const script::Variant& value);

} // namespace kestrel::automation
