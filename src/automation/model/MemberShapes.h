#pragma once
// How script objects tell JavaScript the use of their members, and how a member's failure is
// raised: shared by the object model and the JavaScript engine's module.

#include "automation/script/ScriptError.h"
#include "data/Error.h"

#include <QString>
#include <exception>
#include <optional>

namespace kestrel::automation {

// The error number of a member that failed (the automation status "unspecified failure").
constexpr int MemberFailed = int(0x80004005);

// How a member is used from JavaScript, where a property read and a call are different things.
enum class Shape {
    Property, // read and written as `obj.Name`
    Indexed,  // `obj.Name(args)` reads, `obj.Name(args, value)` writes
    Method,   // `obj.Name(args)`
};

// Objects that can say how each member is used (model objects, plugin components).
class MemberShapes
{
public:
    virtual ~MemberShapes() = default;
    // nullopt when the object has no such member.
    virtual std::optional<Shape> shape(const QString& name) const = 0;
};

// Raises `e` as the failure of a member: a script error keeps its number, anything else becomes
// MemberFailed with the message.
[[noreturn]] inline void raiseMemberFailure(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const script::ScriptError&) {
        throw;
    } catch (const kestrel::Error& error) {
        script::raise(MemberFailed, error.message());
    } catch (const std::exception& error) {
        script::raise(MemberFailed, QString::fromUtf8(error.what()));
    }
}

} // namespace kestrel::automation
