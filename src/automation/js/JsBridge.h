#pragma once
// The JavaScript side's way into the program's objects (used by JsRuntime only).

#include "automation/script/ScriptObject.h"

#include <QHash>
#include <QJSValue>
#include <QObject>

namespace kestrel::automation {

class JsRuntime;

// One program object held by JavaScript: owned by the engine, so the object is released when the
// script no longer reaches its proxy and the garbage collector frees the holder.
class ObjectHolder : public QObject
{
    Q_OBJECT
public:
    explicit ObjectHolder(script::ObjectRef object) : ref(std::move(object)) {}
    script::ObjectRef ref;
};

class JsBridge : public QObject
{
    Q_OBJECT
public:
    explicit JsBridge(JsRuntime& runtime) : m_runtime(runtime) {}

    // 0: a property, 1: an indexed property, 2: a method; throws for an unknown member.
    Q_INVOKABLE int shape(QObject* holder, const QString& name);
    Q_INVOKABLE QJSValue get(QObject* holder, const QString& name);
    Q_INVOKABLE QJSValue call(QObject* holder, const QString& name, int shape, const QJSValue& args);
    Q_INVOKABLE void put(QObject* holder, const QString& name, const QJSValue& value);

    static script::ObjectRef object(QObject* holder);

private:
    void throwScriptError(const std::exception_ptr& e);

    JsRuntime& m_runtime;
};

} // namespace kestrel::automation
