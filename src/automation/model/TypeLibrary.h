#pragma once
// The type library of the program's automation objects, as data: the library, its five interfaces
// with their members (names, DISPIDs, kinds, parameters, help strings) and its five classes. The
// objects take their member names and argument counts from here, and the reference for plugin
// authors (docs/automation.md) is generated from it.

#include <QString>
#include <span>
#include <vector>

namespace kestrel::automation {

enum class MemberKind {
    PropertyGet,
    PropertyPut,
    Method,
};

struct Parameter
{
    const char* name;
    const char* type;
};

struct MemberInfo
{
    const char* name;
    int dispid;
    MemberKind kind;
    std::span<const Parameter> params; // without the value of a put
    const char* result;                // type of the result; empty when there is none
    const char* help;                  // help string of the type library (may be empty)
    const char* effect;                // what the member does, for the reference
};

struct InterfaceInfo
{
    const char* name;
    const char* guid;
    const char* help;
    const char* base; // "IDispatch" or another interface of the library
    std::span<const MemberInfo> members;
};

struct ClassInfo
{
    const char* name;
    const char* guid;
    const char* help;
    const char* interfaceName;
};

struct LibraryInfo
{
    const char* name;
    const char* guid;
    const char* version;
    int locale;
    const char* help;
};

const LibraryInfo& library();
std::span<const InterfaceInfo> interfaces();
std::span<const ClassInfo> classes();
// The interface by name; nullptr when there is none.
const InterfaceInfo* findInterface(const QString& name);
// The members of an interface including those of its base (base members first).
std::vector<const MemberInfo*> membersOf(const InterfaceInfo& iface);

// The member tables of the reference for plugin authors, in Markdown.
QString referenceTables();

} // namespace kestrel::automation
