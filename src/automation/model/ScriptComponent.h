#pragma once
// A script component file (".wsc", the XML format of Windows script components) as an object:
//
//   <component>
//     <registration progid="My.Plugin"/>              (read and ignored)
//     <public>
//       <property name="App"><put/></property>        (put_App(value); <get/> -> get_App())
//       <property name="Title"/>                      (the script's global variable Title)
//       <method name="Run"><parameter name="x"/></method>
//     </public>
//     <script language="VBScript"><![CDATA[ ... ]]></script>   (or language="JScript")
//   </component>
//
// The first <component> of a <package> is used. `internalName` on a property, its get/put or a
// method names the script's function (or variable) in place of the default. The file must be
// well-formed XML. <object> elements (system objects made by the component runtime) are refused.
// Script lines count as lines of the file.

#include "automation/model/ModelObject.h"
#include "data/Error.h"

#include <chrono>
#include <memory>

namespace kestrel::script {
class Interpreter;
class ScriptUi;
} // namespace kestrel::script

namespace kestrel::automation {

class JsScripts;

// "Плагин "<file>", строка <line>: <message>" (without the line when it is not known).
QString pluginFailureText(const QString& file, int line, const QString& message);

// A component that cannot be loaded, with the file and line where the fault is.
class ComponentError : public kestrel::Error
{
public:
    ComponentError(QString file, int line, QString message);
    QString file;
    int line = 0;
    QString text;
};

class ScriptComponent : public script::ScriptObject, public MemberShapes
{
public:
    ~ScriptComponent() override;
    // Reads and runs the component in `file`; raises ComponentError. `ui` (may be null) shows
    // MsgBox and InputBox of VBScript code.
    static std::shared_ptr<ScriptComponent> load(const QString& file, script::ScriptUi* ui = nullptr);
    // The step budget of the VBScript code of every component loaded afterwards (for each call from
    // the program, as the interpreter counts it).
    static void setStepBudget(qint64 steps);
    // The time budget of the JavaScript code of every component loaded afterwards (for each call
    // from the program).
    static void setJsTimeBudget(std::chrono::milliseconds budget);

    const QString& file() const { return m_file; }
    QString typeName() const override { return QStringLiteral("Object"); }
    script::Variant invoke(const QString& name, script::Invoke kind,
                           std::span<script::Variant> args) override;
    std::optional<Shape> shape(const QString& name) const override;

private:
    struct Member
    {
        QString name;
        bool property = false;
        bool canGet = false, canPut = false;
        QString getName, putName; // functions; empty for a property kept in a variable
        QString variable;
        int line = 0;
    };
    struct Script
    {
        QString language; // "vbscript" or "jscript"
        QString code;
        int line = 0;
    };
    ScriptComponent() = default;
    void parse(const QByteArray& bytes);
    void start(script::ScriptUi* ui);
    bool hasFunction(const QString& name) const;
    script::Variant callFunction(const QString& name, std::span<script::Variant> args);
    script::Variant readVariable(const QString& name);
    void writeVariable(const QString& name, const script::Variant& value);
    [[noreturn]] void fail(int line, const QString& message) const;

    QString m_file;
    QHash<QString, Member> m_members; // by lower-case name
    std::vector<Script> m_scripts;
    std::unique_ptr<script::Interpreter> m_vbs;
    std::unique_ptr<JsScripts> m_js;
};

} // namespace kestrel::automation
