#pragma once
// The syntax tree of a script. Names are kept in lower case; each name node caches what it was
// bound to on its last run.

#include "automation/script/Variant.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace kestrel::script {

struct Procedure;
struct ClassDef;
struct Builtin;

enum class BinOp {
    Pow,
    Mul,
    Div,
    IntDiv,
    Mod,
    Add,
    Sub,
    Concat,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Is,
    And,
    Or,
    Xor,
    Eqv,
    Imp,
};

enum class ExprKind {
    Literal,
    Name,   // a variable, a constant or a procedure called without arguments
    Member, // object.name; with no object it is .name inside With
    Call,   // callee(args): a call, an array element or a default member
    Neg,
    Not,
    Binary,
    Paren, // (expr): passed by value
    New,
    Me,
};

enum class Binding : quint8 {
    Unbound,
    Local,     // slot of the procedure's frame
    Global,    // a global variable or constant
    Procedure, // a script Sub or Function
    Builtin,
    ClassMember, // a member of the class whose method runs
    Undefined,
};

struct Expr
{
    ExprKind kind = ExprKind::Literal;
    BinOp op = BinOp::Add;
    int line = 0;
    int column = 0;
    Variant value;               // Literal
    QString name;                // Name, Member, New: lower case
    QString spelling;            // as written, for messages
    std::unique_ptr<Expr> left;  // Member: the object; Call: the callee; Neg/Not/Paren: the operand
    std::unique_ptr<Expr> right; // Binary
    std::vector<std::unique_ptr<Expr>> args;

    // Cache of the last binding of a Name (see Binding).
    mutable Binding binding = Binding::Unbound;
    mutable int slot = -1;
    mutable quint32 generation = 0;
    mutable void* target = nullptr;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class StmtKind {
    Assign,
    Call,
    Dim,
    ReDim,
    Const,
    If,
    Select,
    For,
    ForEach,
    Do,
    Exit,
    OnError,
    With,
    Erase,
    OptionExplicit,
    Nothing,
};

enum class ExitKind { Do, For, Sub, Function, Property };

struct Stmt
{
    StmtKind kind;
    int line = 0;
    int column = 0;
    explicit Stmt(StmtKind k) : kind(k) {}
    virtual ~Stmt() = default;
};
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct AssignStmt : Stmt
{
    AssignStmt() : Stmt(StmtKind::Assign) {}
    ExprPtr target;
    ExprPtr value;
    bool isSet = false;
};

struct CallStmt : Stmt
{
    CallStmt() : Stmt(StmtKind::Call) {}
    ExprPtr call; // a Name, Member or Call expression
};

struct DimVar
{
    QString name;
    ExprPtr nameExpr;            // the variable as a name expression
    std::vector<ExprPtr> bounds; // Dim a(3, 4)
    bool isArray = false;        // Dim a() or with bounds
};

struct DimStmt : Stmt
{
    DimStmt() : Stmt(StmtKind::Dim) {}
    std::vector<DimVar> vars;
};

struct ReDimStmt : Stmt
{
    ReDimStmt() : Stmt(StmtKind::ReDim) {}
    bool preserve = false;
    std::vector<DimVar> vars;
};

struct ConstStmt : Stmt
{
    ConstStmt() : Stmt(StmtKind::Const) {}
    std::vector<std::pair<ExprPtr, ExprPtr>> items; // name expression, value
};

struct IfStmt : Stmt
{
    IfStmt() : Stmt(StmtKind::If) {}
    std::vector<std::pair<ExprPtr, Block>> branches;
    Block elseBlock;
};

struct CaseItem
{
    enum Kind { Value, Range, Is } kind = Value;
    BinOp op = BinOp::Eq;
    ExprPtr first, second;
};

struct SelectStmt : Stmt
{
    SelectStmt() : Stmt(StmtKind::Select) {}
    ExprPtr subject;
    std::vector<std::pair<std::vector<CaseItem>, Block>> cases;
    Block elseBlock;
    bool hasElse = false;
};

struct ForStmt : Stmt
{
    ForStmt() : Stmt(StmtKind::For) {}
    ExprPtr counter, from, to, step;
    Block body;
};

struct ForEachStmt : Stmt
{
    ForEachStmt() : Stmt(StmtKind::ForEach) {}
    ExprPtr element, group;
    Block body;
};

struct DoStmt : Stmt
{
    DoStmt() : Stmt(StmtKind::Do) {}
    ExprPtr preCondition, postCondition;
    bool preUntil = false, postUntil = false;
    Block body;
};

struct ExitStmt : Stmt
{
    ExitStmt() : Stmt(StmtKind::Exit) {}
    ExitKind what = ExitKind::Do;
};

struct OnErrorStmt : Stmt
{
    OnErrorStmt() : Stmt(StmtKind::OnError) {}
    bool resumeNext = false;
};

struct WithStmt : Stmt
{
    WithStmt() : Stmt(StmtKind::With) {}
    ExprPtr object;
    Block body;
};

struct EraseStmt : Stmt
{
    EraseStmt() : Stmt(StmtKind::Erase) {}
    ExprPtr target;
};

enum class ProcKind { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct Param
{
    QString name;
    bool byVal = false;
};

struct Procedure
{
    ProcKind kind = ProcKind::Sub;
    QString name; // lower case
    QString spelling;
    std::vector<Param> params;
    Block body;
    QHash<QString, int> locals; // parameters first, then the result, then Dim and Const names
    int resultSlot = -1;
    int line = 0;
    bool isPublic = true;
    bool isDefault = false;
    bool optionExplicit = false;
    std::vector<std::pair<int, const DimVar*>> fixedArrays; // local arrays declared with bounds
    ClassDef* owner = nullptr;
};

struct ClassField
{
    QString name;
    bool isPublic = true;
    std::vector<ExprPtr> bounds;
    bool isArray = false;
};

struct ClassMember
{
    std::shared_ptr<Procedure> method, get, let, set;
    int field = -1;
    bool isPublic = true;
};

struct ClassDef
{
    QString name;
    QString spelling;
    std::vector<ClassField> fields;
    QHash<QString, ClassMember> members;
    QString defaultMember;
};

// One parsed script: its statements, procedures and classes.
struct Program
{
    Block statements;
    std::vector<std::shared_ptr<Procedure>> procedures;
    std::vector<std::shared_ptr<ClassDef>> classes;
    bool optionExplicit = false;
};

} // namespace kestrel::script
