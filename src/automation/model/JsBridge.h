#pragma once
// The JavaScript side's way into the program's objects (used by JsRuntime only).

#include "automation/script/ScriptObject.h"

#include <QHash>
#include <QJSValue>
#include <QObject>

namespace kestrel::automation {

class JsRuntime;

class JsBridge : public QObject
{
    Q_OBJECT
public:
    explicit JsBridge(JsRuntime& runtime) : m_runtime(runtime) {}
    int handleOf(const script::ObjectRef& object);
    script::ObjectRef object(int handle) const { return m_objects.value(handle); }

    // 0: a property, 1: an indexed property, 2: a method; throws for an unknown member.
    Q_INVOKABLE int shape(int handle, const QString& name);
    Q_INVOKABLE QJSValue get(int handle, const QString& name);
    Q_INVOKABLE QJSValue call(int handle, const QString& name, int shape, const QJSValue& args);
    Q_INVOKABLE void put(int handle, const QString& name, const QJSValue& value);

private:
    void throwScriptError(const std::exception_ptr& e);

    JsRuntime& m_runtime;
    QHash<int, script::ObjectRef> m_objects;
    QHash<const script::ScriptObject*, int> m_handles;
};

} // namespace kestrel::automation
