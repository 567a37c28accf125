#pragma once
// The script value: a VBScript variant with its subtypes, and the coercions between them.
// Arrays are values (copied on write); objects are shared references.

#include <QLocale>
#include <QString>
#include <memory>
#include <vector>

namespace kestrel::script {

class ScriptObject;
using ObjectRef = std::shared_ptr<ScriptObject>;

// The subtype numbers are VBScript's VarType values.
enum class VarType : quint16 {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Variant = 12,
    Byte = 17,
    Array = 8192,
};

struct ArrayData;

// Limits that turn a runaway script into "Out of memory" instead of exhausting the machine.
constexpr qsizetype MaxStringLength = 64 * 1024 * 1024;
constexpr qint64 MaxArrayElements = 4 * 1024 * 1024;
// Raises "Out of memory" when a string of `length` characters would be too long.
void checkLength(qint64 length);

class Variant
{
public:
    Variant() = default;
    Variant(bool b) : m_type(VarType::Boolean) { m_n.i = b ? -1 : 0; }
    Variant(double d) : m_type(VarType::Double) { m_n.d = d; }
    Variant(QString s) : m_type(VarType::String), m_string(std::move(s)) {}
    static Variant null();
    static Variant byte(quint8 v);
    static Variant integer(qint16 v);
    static Variant lng(qint32 v);
    static Variant single(float v);
    static Variant currency(qint64 raw); // ten-thousandths
    static Variant date(double oleDate);
    static Variant error(qint32 code);
    static Variant object(ObjectRef obj); // an empty reference is Nothing
    static Variant array(std::shared_ptr<ArrayData> data);
    // The narrowest of Integer, Long and Double that holds the value.
    static Variant fromInt64(qint64 v);

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isString() const { return m_type == VarType::String; }
    bool isObject() const { return m_type == VarType::Object; }
    bool isArray() const { return m_type == VarType::Array; }
    bool isNumeric() const; // a number, a Boolean, a Date or Empty (not a String)
    bool isIntegral() const;

    // Raw access to the stored representation (no coercion).
    qint64 rawInt() const { return m_n.i; }
    double rawDouble() const { return m_n.d; }
    float rawSingle() const { return m_n.f; }
    const QString& rawString() const { return m_string; }
    const ObjectRef& rawObject() const { return m_object; }
    const std::shared_ptr<ArrayData>& rawArray() const { return m_array; }
    // The array for writing: copied first when another variant shares it.
    ArrayData& mutableArray();
    // The text of a String for appending in place (it detaches when shared).
    QString& mutableString() { return m_string; }

private:
    // A variant of `type` holding one number of the union.
    static Variant ofInt(VarType type, qint64 i);
    static Variant ofDouble(VarType type, double d);
    static Variant ofSingle(VarType type, float f);

    VarType m_type = VarType::Empty;
    union {
        qint64 i;
        double d;
        float f;
    } m_n{0};
    QString m_string;
    ObjectRef m_object;
    std::shared_ptr<ArrayData> m_array;
};

struct ArrayBound
{
    qint32 lower = 0;
    qint32 upper = -1;
    qint32 count() const { return upper - lower + 1; }
};

struct ArrayData
{
    std::vector<ArrayBound> bounds; // first dimension first
    std::vector<Variant> items;     // first index varies fastest
    bool fixed = false;             // declared with bounds by Dim: ReDim refuses it
    int locks = 0;                  // For Each holds a lock

    static std::shared_ptr<ArrayData> make(const std::vector<qint32>& uppers, bool fixed = false);
    // Offset of the element or -1 when an index is outside its bounds.
    qsizetype offset(const qint32* indices, qsizetype count) const;
};

// The locale scripts write and read numbers and dates in: the one SetLocale chose for the script
// that runs on this thread, the program's default otherwise.
QLocale scriptLocale();
// Makes `locale` (when set) the script locale until the scope ends.
class ScriptLocaleScope
{
public:
    explicit ScriptLocaleScope(const QLocale* locale);
    ~ScriptLocaleScope();
    ScriptLocaleScope(const ScriptLocaleScope&) = delete;
    ScriptLocaleScope& operator=(const ScriptLocaleScope&) = delete;
    // While a script runs: SetLocale's choice, or the default again for none.
    static void replace(const QLocale* locale);

private:
    const QLocale* m_saved;
};

// Coercions, raising VBScript's errors (Type mismatch, Overflow, Invalid use of Null).
double toDouble(const Variant& v);
qint32 toLong(const Variant& v);    // rounds half to even
qint16 toInteger(const Variant& v); // rounds half to even
quint8 toByte(const Variant& v);
float toSingle(const Variant& v);
qint64 toCurrencyRaw(const Variant& v);
double toDate(const Variant& v);
bool toBool(const Variant& v);
QString toStr(const Variant& v);
// The value itself when it is not an object, the object's default value otherwise.
Variant valueOf(const Variant& v);

// Text to number as VBScript reads numeric strings (" 12", "-1.5e3", "&HFF"); false when it is not one.
bool parseNumber(const QString& text, double& out);
// Text to date as CDate and DateValue read it; false when it is not one.
bool parseDate(const QString& text, double& out, bool usOrder = false);
// Number texts as CStr writes them.
QString doubleToString(double d, int precision = 15);
QString dateToString(double oleDate);
QString currencyToString(qint64 raw);

double roundHalfEven(double d);
double oleDateFromDateTime(int y, int m, int d, int hh, int mm, int ss, bool* ok = nullptr);
void dateTimeFromOleDate(double ole, int& y, int& m, int& d, int& hh, int& mm, int& ss);

QString typeName(const Variant& v);
int varType(const Variant& v);

// Operators, following VBScript's rules for result subtypes and promotion on overflow.
namespace op {
Variant add(const Variant& a, const Variant& b);
Variant sub(const Variant& a, const Variant& b);
Variant mul(const Variant& a, const Variant& b);
Variant div(const Variant& a, const Variant& b);
Variant intDiv(const Variant& a, const Variant& b);
Variant mod(const Variant& a, const Variant& b);
Variant pow(const Variant& a, const Variant& b);
Variant concat(const Variant& a, const Variant& b);
Variant neg(const Variant& a);
Variant logicalNot(const Variant& a);
Variant logicalAnd(const Variant& a, const Variant& b);
Variant logicalOr(const Variant& a, const Variant& b);
Variant logicalXor(const Variant& a, const Variant& b);
Variant logicalEqv(const Variant& a, const Variant& b);
Variant logicalImp(const Variant& a, const Variant& b);
// -1, 0 or 1; 2 when either side is Null. A string literal beside a number is compared as a
// number, as VBScript does with constants.
int compare(const Variant& a, const Variant& b, bool aLiteral = false, bool bLiteral = false,
            bool textCompare = false);
bool identical(const Variant& a, const Variant& b); // Is
} // namespace op

} // namespace kestrel::script
