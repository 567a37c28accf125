/*
 * Builds the syntax tree by recursive descent over the token vector, with one method per construct
 * and per precedence level. Control runs from program() through topLevel() to statement() and
 * expression(), all moving the shared m_pos; the first error throws and drops the tree. Once a
 * procedure body is read, its locals get numbered slots, and a tree walk marks the names that are
 * locals or class members. Class methods are walked again at the end of the class, since they may
 * use members declared further down. m_singleLine decides who consumes a statement's end, so block
 * parsers save, clear and restore it.
 */
#include "automation/script/Parser.h"

#include "automation/script/Lexer.h"
#include "automation/script/ScriptError.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace kestrel::script {

namespace {

// Bounds the recursion so that deeply nested input ends in a script error instead of exhausting
// the native stack. One pair of parentheses costs two levels, one in expression() and one in
// postfix(): a lone expression in 99 pairs uses 2 + 2 * 99 = 200 and passes, while 100 pairs fail.
constexpr int MaxNesting = 200;

// Calls fn on the node before its children. Entries of args may be null for omitted arguments,
// hence the test. A child that hangs from any other link would be missed here and its names would
// stay unbound.
void walkExpr(Expr& e, const std::function<void(Expr&)>& fn)
{
    fn(e);
    if (e.left)
        walkExpr(*e.left, fn);
    if (e.right)
        walkExpr(*e.right, fn);
    for (auto& a : e.args)
        if (a)
            walkExpr(*a, fn);
}

void walkBlock(Block& block, const std::function<void(Expr&)>& fn, const std::function<void(Stmt&)>& sfn);

// Visits one statement, the expressions it holds and the blocks inside it. sfn may be an empty
// function when the caller cares only about expressions; fn must be callable.
void walkStmt(Stmt& s, const std::function<void(Expr&)>& fn, const std::function<void(Stmt&)>& sfn)
{
    if (sfn)
        sfn(s);
    auto ex = [&](ExprPtr& p) {
        if (p)
            walkExpr(*p, fn);
    };
    switch (s.kind) {
    case StmtKind::Assign: {
        auto& a = static_cast<AssignStmt&>(s);
        ex(a.target);
        ex(a.value);
        break;
    }
    case StmtKind::Call:
        ex(static_cast<CallStmt&>(s).call);
        break;
    case StmtKind::Dim:
    case StmtKind::ReDim: {
        auto& vars =
            s.kind == StmtKind::Dim ? static_cast<DimStmt&>(s).vars : static_cast<ReDimStmt&>(s).vars;
        for (DimVar& v : vars) {
            // The declared name is visited as well, so its own node receives the slot that uses of
            // the name get.
            ex(v.nameExpr);
            for (auto& b : v.bounds)
                ex(b);
        }
        break;
    }
    case StmtKind::Const:
        for (auto& [n, v] : static_cast<ConstStmt&>(s).items) {
            ex(n);
            ex(v);
        }
        break;
    case StmtKind::If: {
        auto& i = static_cast<IfStmt&>(s);
        // Conditions and blocks are visited in source order, which matters to finishProcedure():
        // it numbers locals in the order in which their declarations are met.
        for (auto& [c, b] : i.branches) {
            ex(c);
            walkBlock(b, fn, sfn);
        }
        walkBlock(i.elseBlock, fn, sfn);
        break;
    }
    case StmtKind::Select: {
        auto& sel = static_cast<SelectStmt&>(s);
        ex(sel.subject);
        for (auto& [items, b] : sel.cases) {
            for (CaseItem& it : items) {
                ex(it.first);
                ex(it.second);
            }
            walkBlock(b, fn, sfn);
        }
        walkBlock(sel.elseBlock, fn, sfn);
        break;
    }
    case StmtKind::For: {
        auto& f = static_cast<ForStmt&>(s);
        ex(f.counter);
        ex(f.from);
        ex(f.to);
        ex(f.step);
        walkBlock(f.body, fn, sfn);
        break;
    }
    case StmtKind::ForEach: {
        auto& f = static_cast<ForEachStmt&>(s);
        ex(f.element);
        ex(f.group);
        walkBlock(f.body, fn, sfn);
        break;
    }
    case StmtKind::Do: {
        auto& d = static_cast<DoStmt&>(s);
        ex(d.preCondition);
        ex(d.postCondition);
        walkBlock(d.body, fn, sfn);
        break;
    }
    case StmtKind::With: {
        auto& w = static_cast<WithStmt&>(s);
        ex(w.object);
        walkBlock(w.body, fn, sfn);
        break;
    }
    case StmtKind::Erase:
        ex(static_cast<EraseStmt&>(s).target);
        break;
    // Statements such as Exit and On Error hold no expressions or blocks. A new statement kind
    // that does hold some needs its own case, or the names in it are never bound.
    default:
        break;
    }
}

void walkBlock(Block& block, const std::function<void(Expr&)>& fn, const std::function<void(Stmt&)>& sfn)
{
    for (auto& s : block)
        walkStmt(*s, fn, sfn);
}

class Parser
{
public:
    // The whole text is tokenized first, so a lexical error anywhere is thrown before any parsing
    // starts.
    explicit Parser(const QString& text) : m_tokens(tokenize(text)) {}

    std::unique_ptr<Program> program()
    {
        auto prog = std::make_unique<Program>();
        // procedure() and classDef() add their results through this pointer, so it must be set
        // before the first topLevel() call.
        m_program = prog.get();
        skipEnds();
        // The option is accepted only here, before everything but blank statements;
        // simpleOrBlockStatement() rejects the word further down.
        if (isName("option")) {
            next();
            expectName("explicit", err::ExpectedIdentifier);
            prog->optionExplicit = true;
            endOfStatement();
        }
        while (peek().kind != Tok::EndOfText) {
            skipEnds();
            if (peek().kind == Tok::EndOfText)
                break;
            topLevel(prog->statements);
        }
        for (auto& p : prog->procedures)
            p->optionExplicit = prog->optionExplicit;
        return prog;
    }

    // Accepts exactly one expression. Blank statements around it are skipped, and anything else
    // left over is an error, so "a b" fails at b.
    ExprPtr wholeExpression()
    {
        skipEnds();
        ExprPtr e = expression();
        skipEnds();
        if (peek().kind != Tok::EndOfText)
            fail(err::ExpectedEndOfStatement);
        return e;
    }

private:
    // ---- tokens

    const Token& peek(int ahead = 0) const
    {
        // Clamping to the last token makes look-ahead past the end return EndOfText. It relies on
        // the token vector not being empty, which tokenize() ensures.
        const size_t i = std::min(m_pos + size_t(ahead), m_tokens.size() - 1);
        return m_tokens[i];
    }
    // Returns the current token and moves on, but stays on the last one. The reference remains
    // good while parsing continues, because m_tokens is not changed after construction; callers
    // keep it to give nodes their position.
    const Token& next()
    {
        const Token& t = m_tokens[m_pos];
        if (m_pos + 1 < m_tokens.size())
            ++m_pos;
        return t;
    }
    // The word passed in must be lower case, as it is compared with the lower-case form of the
    // token. This is how keywords are recognised, since the lexer delivers them as plain names.
    bool isName(const char* lower, int ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == Tok::Name && t.lower == QLatin1String(lower);
    }
    bool isOp(const char* op, int ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == Tok::Op && t.text == QLatin1String(op);
    }
    // A colon ends a statement but not a line. atEnd() accepts both, while atLineEnd() excludes
    // the colon, which lets "If a Then b : c" keep both statements in its branch.
    bool atEnd() const { return peek().kind == Tok::EndOfStatement || peek().kind == Tok::EndOfText; }
    bool atLineEnd() const
    {
        return peek().kind == Tok::EndOfText || (peek().kind == Tok::EndOfStatement && peek().text != u':');
    }

    // The position is that of the token not yet consumed, so callers must fail before they step
    // over the offending token.
    [[noreturn]] void fail(int number) const
    {
        ScriptError e(number);
        e.line = peek().line;
        e.column = peek().column;
        throw e;
    }

    void expectName(const char* lower, int number)
    {
        if (!isName(lower))
            fail(number);
        next();
    }
    void expectOp(const char* op, int number)
    {
        if (!isOp(op))
            fail(number);
        next();
    }
    // Requires at least one separator, then swallows the whole run, so blank lines and doubled
    // colons produce no empty statements.
    void endOfStatement()
    {
        if (!atEnd())
            fail(err::ExpectedEndOfStatement);
        skipEnds();
    }
    void skipEnds()
    {
        while (peek().kind == Tok::EndOfStatement)
            next();
    }
    // Returns the lower-case name used for lookups; the spelling as written goes to the optional
    // out parameter. Reserved words are refused.
    QString identifier(QString* spelling = nullptr)
    {
        if (peek().kind != Tok::Name || isReserved(peek().lower))
            fail(err::ExpectedIdentifier);
        if (spelling)
            *spelling = peek().text;
        return next().lower;
    }
    // Words that are missing from this set, such as "step", "default", "property" or "preserve",
    // act as keywords only where a method looks for them and remain usable as identifiers
    // elsewhere.
    static bool isReserved(const QString& n)
    {
        static const QSet<QString> words = {
            u"and"_s,   u"call"_s, u"case"_s,     u"class"_s,  u"const"_s, u"dim"_s,     u"do"_s,
            u"each"_s,  u"else"_s, u"elseif"_s,   u"empty"_s,  u"end"_s,   u"eqv"_s,     u"exit"_s,
            u"false"_s, u"for"_s,  u"function"_s, u"if"_s,     u"imp"_s,   u"in"_s,      u"is"_s,
            u"loop"_s,  u"mod"_s,  u"new"_s,      u"next"_s,   u"not"_s,   u"nothing"_s, u"null"_s,
            u"on"_s,    u"or"_s,   u"private"_s,  u"public"_s, u"redim"_s, u"select"_s,  u"set"_s,
            u"sub"_s,   u"then"_s, u"to"_s,       u"true"_s,   u"until"_s, u"wend"_s,    u"while"_s,
            u"with"_s,  u"xor"_s,  u"me"_s,
        };
        return words.contains(n);
    }

    // Counts one nesting level for as long as the object lives, so each normal return gives the
    // level back. Methods that can recurse through user input create one on entry.
    struct Depth
    {
        explicit Depth(Parser& p) : m_p(p)
        {
            if (++m_p.m_depth > MaxNesting)
                m_p.fail(err::OutOfStack);
        }
        ~Depth() { --m_p.m_depth; }
        Parser& m_p;
    };

    ExprPtr makeExpr(ExprKind kind, const Token& at)
    {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->line = at.line;
        e->column = at.column;
        return e;
    }

    // ---- top level and declarations

    void topLevel(Block& out)
    {
        // Kept for its position: a Public or Private declaration is reported at that keyword, not
        // at the first name.
        const Token& t = peek();
        if (isName("class")) {
            classDef();
            return;
        }
        if (isName("sub") || isName("function")) {
            procedure(nullptr, true, false);
            return;
        }
        if (isName("public") || isName("private")) {
            const bool pub = isName("public");
            // Looks ahead without consuming, because what follows the visibility word decides
            // which parser runs. "Public Default Function" has its procedure keyword two tokens
            // on, "Public Function" one.
            int ahead = 1;
            bool isDefault = false;
            if (isName("default", 1)) {
                isDefault = true;
                ahead = 2;
            }
            if (isName("sub", ahead) || isName("function", ahead)) {
                // procedure() expects to stand on the Sub or Function keyword itself.
                m_pos += size_t(ahead);
                procedure(nullptr, pub, isDefault);
                return;
            }
            if (isName("const", 1)) {
                // Only the visibility word is dropped; statement() then reads the Const and its
                // end.
                next();
                out.push_back(statement());
                return;
            }
            next();
            out.push_back(dimList(t));
            // dimList() leaves the separator unread. For a plain Dim, statement() consumes it, but
            // this path does not go through statement().
            endOfStatement();
            return;
        }
        out.push_back(statement());
    }

    StmtPtr dimList(const Token& at)
    {
        auto d = std::make_unique<DimStmt>();
        d->line = at.line;
        d->column = at.column;
        // In this loop form, used throughout the parser, the comma expression consumes the "," and
        // yields true, so another round starts; without a comma nothing is consumed and the list
        // ends.
        do {
            d->vars.push_back(dimVar(false));
        } while (isOp(",") && (next(), true));
        return d;
    }

    // Reads one name with optional bounds. "a" is a scalar, "a()" an array without bounds and
    // "a(3, n)" an array with two bounds. Dim and class fields take only integer literals as
    // bounds, ReDim takes full expressions.
    DimVar dimVar(bool redim)
    {
        DimVar v;
        const Token& at = peek();
        QString spelling;
        v.name = identifier(&spelling);
        v.nameExpr = makeExpr(ExprKind::Name, at);
        v.nameExpr->name = v.name;
        v.nameExpr->spelling = spelling;
        if (isOp("(")) {
            next();
            v.isArray = true;
            if (!isOp(")")) {
                do {
                    v.bounds.push_back(redim ? expression() : integerConstant());
                } while (isOp(",") && (next(), true));
            }
            expectOp(")", err::ExpectedRParen);
        }
        // ReDim needs a size, so both "ReDim a" and "ReDim a()" end here.
        if (redim && v.bounds.empty())
            fail(err::ExpectedLParen);
        return v;
    }

    // A minus sign is a token of its own and a constant's name is not a number, so "Dim a(-1)" and
    // "Dim a(n)" are both refused.
    ExprPtr integerConstant()
    {
        const Token& t = peek();
        if (t.kind != Tok::Number || !t.value.isIntegral())
            fail(err::ExpectedInteger);
        ExprPtr e = makeExpr(ExprKind::Literal, t);
        e->value = next().value;
        return e;
    }

    // Parses from the Sub, Function or Property keyword to the end of its End line. A null owner
    // means a free procedure, which goes to the program; otherwise the result is filed as a member
    // of the class. Parameter names must be unique.
    void procedure(ClassDef* owner, bool isPublic, bool isDefault)
    {
        auto proc = std::make_shared<Procedure>();
        proc->line = peek().line;
        proc->isPublic = isPublic;
        proc->isDefault = isDefault;
        proc->owner = owner;
        const char* endWord = "sub";
        int endError = err::ExpectedSub;
        if (isName("sub")) {
            proc->kind = ProcKind::Sub;
        } else if (isName("function")) {
            proc->kind = ProcKind::Function;
            endWord = "function";
            endError = err::ExpectedFunction;
        } else {
            // No test is needed here: callers check the keyword first, so what is neither Sub nor
            // Function is Property. Get, Let or Set must follow.
            endWord = "property";
            endError = err::ExpectedProperty;
            next();
            if (isName("get"))
                proc->kind = ProcKind::PropertyGet;
            else if (isName("let"))
                proc->kind = ProcKind::PropertyLet;
            else if (isName("set"))
                proc->kind = ProcKind::PropertySet;
            else
                fail(err::Syntax);
        }
        next();
        proc->name = identifier(&proc->spelling);
        if (isOp("(")) {
            next();
            if (!isOp(")")) {
                do {
                    Param p;
                    if (isName("byval")) {
                        next();
                        // Without ByVal the flag keeps its default; ByRef is read but sets
                        // nothing.
                        p.byVal = true;
                    } else if (isName("byref")) {
                        next();
                    }
                    p.name = identifier();
                    for (const Param& earlier : proc->params)
                        if (earlier.name.compare(p.name, Qt::CaseInsensitive) == 0)
                            fail(err::NameRedefined);
                    // Inside a Function or Property Get its own name is the result variable: a
                    // parameter of that name would declare it a second time in the same scope.
                    if ((proc->kind == ProcKind::Function || proc->kind == ProcKind::PropertyGet) &&
                        p.name.compare(proc->name, Qt::CaseInsensitive) == 0)
                        fail(err::NameRedefined);
                    // Empty parentheses after a parameter, as in "Sub S(a())", are accepted and
                    // leave no trace in the tree.
                    if (isOp("(")) {
                        next();
                        expectOp(")", err::ExpectedRParen);
                    }
                    proc->params.push_back(std::move(p));
                } while (isOp(",") && (next(), true));
            }
            expectOp(")", err::ExpectedRParen);
        }
        endOfStatement();
        m_procedureKind = proc->kind;
        // Set only while the body is read, so that exitStatement() can refuse Exit Sub and its kin
        // at top level.
        m_inProcedure = true;
        proc->body = block();
        m_inProcedure = false;
        // block() stops at any closing word, so it is these checks that make sure the right one
        // was found: a Sub closed by "End Function" fails on the second.
        expectName("end", err::ExpectedEnd);
        expectName(endWord, endError);
        endOfStatement();
        // Must run after the body is stored in the procedure, because it records pointers into the
        // statements of that body.
        finishProcedure(*proc, owner);
        if (owner) {
            // Get, Let and Set of one property share a single member entry under the lower-case
            // name and fill different pointers in it.
            ClassMember& m = owner->members[proc->name];
            switch (proc->kind) {
            case ProcKind::PropertyGet:
                m.get = proc;
                break;
            case ProcKind::PropertyLet:
                m.let = proc;
                break;
            case ProcKind::PropertySet:
                m.set = proc;
                break;
            default:
                m.method = proc;
                break;
            }
            m.isPublic = isPublic;
            if (isDefault)
                owner->defaultMember = proc->name;
        } else {
            m_program->procedures.push_back(proc);
        }
    }

    // Locals: the parameters, the result, then every name declared by Dim or Const in the body.
    void finishProcedure(Procedure& proc, ClassDef* owner)
    {
        // Parameters get the first slots in their order. Slots are the map size before insertion,
        // so they stay dense. For "Function F(a, b)" with "Dim x, a" in the body: a is 0, b is 1,
        // the result F is 2, x is 3, and the second a keeps slot 0.
        for (const Param& p : proc.params)
            if (!proc.locals.contains(p.name))
                proc.locals.insert(p.name, int(proc.locals.size()));
        if (proc.kind == ProcKind::Function || proc.kind == ProcKind::PropertyGet) {
            proc.resultSlot = int(proc.locals.size());
            // procedure() has refused a parameter with this name. Otherwise the insert would
            // overwrite that parameter's slot.
            proc.locals.insert(proc.name, proc.resultSlot);
        }
        // The walk enters nested blocks too, so a Dim inside an If or a loop declares the name for
        // the whole procedure; there is no block scope. ReDim declares nothing here.
        walkBlock(
            proc.body, [](Expr&) {},
            [&](Stmt& s) {
                if (s.kind == StmtKind::Dim) {
                    for (DimVar& v : static_cast<DimStmt&>(s).vars) {
                        if (!proc.locals.contains(v.name))
                            proc.locals.insert(v.name, int(proc.locals.size()));
                        // Keeps the slot together with a pointer to the declaration, whose bounds
                        // stay in the tree. The pointer is good as long as the body lives and its
                        // list of variables is not changed.
                        if (!v.bounds.empty())
                            proc.fixedArrays.push_back({proc.locals.value(v.name), &v});
                    }
                } else if (s.kind == StmtKind::Const) {
                    for (auto& item : static_cast<ConstStmt&>(s).items)
                        if (!proc.locals.contains(item.first->name))
                            proc.locals.insert(item.first->name, int(proc.locals.size()));
                }
            });
        // Runs after all names are collected, so a use that stands above its Dim is bound to the
        // same slot.
        bindNames(proc.body, proc.locals, owner);
    }

    // Parses from Class to End Class. Members without a visibility word are public, and a line
    // that does not start with a procedure keyword is read as a list of fields.
    void classDef()
    {
        next();
        auto cls = std::make_shared<ClassDef>();
        cls->name = identifier(&cls->spelling);
        endOfStatement();
        while (!isName("end")) {
            // The loop waits for "end", and without this test it would go on to report a missing
            // identifier at the end of the text instead of the missing End.
            if (peek().kind == Tok::EndOfText)
                fail(err::ExpectedEnd);
            bool isPublic = true;
            bool isDefault = false;
            if (isName("public") || isName("private")) {
                isPublic = isName("public");
                next();
                if (isName("default")) {
                    next();
                    isDefault = true;
                }
            } else if (isName("dim")) {
                next();
                classFields(*cls, true);
                continue;
            }
            if (isName("sub") || isName("function") || isName("property")) {
                procedure(cls.get(), isPublic, isDefault);
                continue;
            }
            classFields(*cls, isPublic);
        }
        next();
        expectName("class", err::ExpectedClass);
        endOfStatement();
        // Methods see the fields by name: bind again now that every member is known.
        for (auto it = cls->members.begin(); it != cls->members.end(); ++it)
            for (auto* p : {it->method.get(), it->get.get(), it->let.get(), it->set.get()})
                if (p)
                    bindNames(p->body, p->locals, cls.get());
        m_program->classes.push_back(cls);
    }

    // Each field gets an entry in fields for its layout and one in members for lookup by name,
    // linked by index.
    void classFields(ClassDef& cls, bool isPublic)
    {
        do {
            DimVar v = dimVar(false);
            ClassField f;
            f.name = v.name;
            f.isPublic = isPublic;
            f.isArray = v.isArray;
            f.bounds = std::move(v.bounds);
            ClassMember& m = cls.members[f.name];
            // The size is taken before the push, so it is the index that the new field is about to
            // get.
            m.field = int(cls.fields.size());
            m.isPublic = isPublic;
            cls.fields.push_back(std::move(f));
        } while (isOp(",") && (next(), true));
        endOfStatement();
    }

    // ---- statements

    bool atBlockEnd() const
    {
        // The end of the text also ends a block, so the caller's check for its closing word
        // reports the error and no loop runs on forever.
        if (peek().kind == Tok::EndOfText)
            return true;
        if (peek().kind != Tok::Name)
            return false;
        // These words close any block, whichever construct opened it. With "If a Then", a line
        // break and "Loop", the block ends at Loop and ifStatement() then complains about the
        // missing End.
        static const QSet<QString> ends = {u"end"_s,  u"else"_s, u"elseif"_s, u"loop"_s,
                                           u"next"_s, u"wend"_s, u"case"_s};
        return ends.contains(peek().lower);
    }

    // Reads statements up to a closing word and leaves that word for the caller. An empty block is
    // valid.
    Block block()
    {
        Block out;
        skipEnds();
        while (!atBlockEnd()) {
            // Procedures and classes belong to the top level or a class; without this test they
            // would be reported as a missing statement by the reserved-word check.
            if (isName("sub") || isName("function") || isName("class"))
                fail(err::Syntax);
            out.push_back(statement());
            skipEnds();
        }
        return out;
    }

    template <class T> std::unique_ptr<T> make(const Token& at)
    {
        auto s = std::make_unique<T>();
        s->line = at.line;
        s->column = at.column;
        return s;
    }

    // Counts a nesting level for each statement, so blocks inside blocks use up the same limit as
    // nested expressions.
    StmtPtr statement()
    {
        Depth depth(*this);
        StmtPtr s = simpleOrBlockStatement();
        // On a single-line If the separator stays unread, because singleLineBlock() must see
        // whether it is a colon, which continues the branch, or a line break, which ends it.
        if (!m_singleLine)
            endOfStatement();
        return s;
    }

    // Picks the parser by the first word. What is left must start with an ordinary name, Me, or a
    // dot for a member of the With object, and is an assignment or a call.
    StmtPtr simpleOrBlockStatement()
    {
        const Token& t = peek();
        if (t.kind == Tok::Name) {
            const QString& w = t.lower;
            if (w == u"dim") {
                next();
                return dimList(t);
            }
            if (w == u"redim")
                return redim();
            if (w == u"const")
                return constant();
            if (w == u"if")
                return ifStatement();
            if (w == u"select")
                return selectStatement();
            if (w == u"for")
                return forStatement();
            if (w == u"do")
                return doStatement();
            if (w == u"while")
                return whileStatement();
            if (w == u"exit")
                return exitStatement();
            if (w == u"on")
                return onError();
            if (w == u"with")
                return withStatement();
            if (w == u"erase") {
                next();
                auto e = make<EraseStmt>(t);
                e->target = nameExpr();
                return e;
            }
            if (w == u"set") {
                next();
                auto a = make<AssignStmt>(t);
                a->isSet = true;
                // The target is read with postfix(), not expression(), which would take the "="
                // for a comparison and swallow the value as well.
                a->target = postfix();
                expectOp("=", err::ExpectedEquals);
                a->value = expression();
                return a;
            }
            if (w == u"call") {
                next();
                auto c = make<CallStmt>(t);
                // Goes straight to postfix(), so "Call Foo(a, b)" may have several arguments in
                // parentheses, which assignOrCall() refuses without Call.
                c->call = postfix();
                return c;
            }
            if (w == u"option")
                fail(err::ExpectedStatement);
            if (isReserved(w) && w != u"me")
                fail(err::ExpectedStatement);
        } else if (!(t.kind == Tok::Op && t.text == u'.')) {
            fail(err::ExpectedStatement);
        }
        return assignOrCall();
    }

    // Reads a target first and decides by what follows it: "=" makes an assignment, a statement
    // end a call as it stands, and anything else the start of arguments without parentheses.
    StmtPtr assignOrCall()
    {
        const Token& t = peek();
        ExprPtr target = postfix();
        if (isOp("=")) {
            next();
            auto a = make<AssignStmt>(t);
            a->target = std::move(target);
            // Only the first "=" assigns. In "a = b = c" the value is read by expression(), so a
            // receives the result of comparing b with c.
            a->value = expression();
            return a;
        }
        auto c = make<CallStmt>(t);
        // Else counts as an end here because a call may stand in front of it on a single-line If:
        // "If a Then Foo Else Bar".
        if (atEnd() || isName("else")) {
            // "Foo(a, b)" is refused as a statement, while "Foo()" passes with no arguments.
            if (target->kind == ExprKind::Call && target->args.size() > 1)
                fail(err::ParenthesesOnSub);
            if (target->kind == ExprKind::Call && target->args.size() == 1 && target->args[0]) {
                // "Foo(x)" as a statement: the parentheses belong to the argument, passed by value.
                auto paren = makeExpr(ExprKind::Paren, t);
                paren->left = std::move(target->args[0]);
                target->args[0] = std::move(paren);
            }
            c->call = std::move(target);
            return c;
        }
        // Arguments without parentheses: "Foo a, b". When the statement goes on after "Foo (a)",
        // the parenthesis opened the first argument: "Foo (a), b", "Foo (a + 1) * 2".
        auto call = makeExpr(ExprKind::Call, t);
        // Takes back the last argument list. In "Foo (a), b" postfix() has read Foo(a) and stopped
        // at the comma; m_pos returns to the "(", Foo alone becomes the callee, and the loop below
        // reads the arguments (a) and b afresh. For "x(1).Foo b" the target is a member, not a
        // call, and is kept whole.
        if (target->kind == ExprKind::Call && m_lastCall.first == target.get()) {
            m_pos = m_lastCall.second;
            call->left = std::move(target->left);
        } else {
            call->left = std::move(target);
        }
        // The continue jumps to the loop condition, which consumes the comma. "Foo a, , b" thus
        // gives a, null, b, and "Foo , b" gives null, b.
        do {
            if (isOp(",")) {
                call->args.push_back(nullptr); // a missing argument
                continue;
            }
            call->args.push_back(expression());
        } while (isOp(",") && (next(), true));
        c->call = std::move(call);
        return c;
    }

    StmtPtr redim()
    {
        const Token& t = next();
        auto r = make<ReDimStmt>(t);
        if (isName("preserve")) {
            next();
            r->preserve = true;
        }
        // Passing true lets the bounds be any expressions and makes them compulsory.
        do {
            r->vars.push_back(dimVar(true));
        } while (isOp(",") && (next(), true));
        return r;
    }

    StmtPtr constant()
    {
        const Token& t = next();
        auto c = make<ConstStmt>(t);
        do {
            // The name is kept as a node, not just as text, so that binding can store its slot
            // there. The value may be any expression as far as the parser is concerned.
            ExprPtr n = nameExpr();
            expectOp("=", err::ExpectedEquals);
            c->items.push_back({std::move(n), expression()});
        } while (isOp(",") && (next(), true));
        return c;
    }

    // Reads a plain identifier where a full expression is not allowed, such as a loop counter or a
    // constant. Being a Name node, it takes part in binding like any other use.
    ExprPtr nameExpr()
    {
        const Token& t = peek();
        auto e = makeExpr(ExprKind::Name, t);
        e->name = identifier(&e->spelling);
        return e;
    }

    // Statements after Then or Else on the same line.
    Block singleLineBlock()
    {
        Block out;
        // Saved rather than simply cleared at the end, since a single-line If may stand inside
        // another one.
        const bool outer = m_singleLine;
        m_singleLine = true;
        // Stops in front of Else without consuming it, so in "If a Then If b Then c Else d" the
        // inner If finds the Else first and takes it.
        while (!atLineEnd() && !isName("else")) {
            if (peek().kind == Tok::EndOfStatement) {
                next();
                continue;
            }
            if (isName("end") && isName("if", 1)) // "If a Then b End If" on one line
                break;
            out.push_back(statement());
            // Two statements need a colon between them; the loop itself then skips it. Without
            // this check text left over after a statement would be read as the next one.
            if (!atLineEnd() && !isName("else") && !(isName("end") && isName("if", 1))) {
                if (peek().kind != Tok::EndOfStatement)
                    fail(err::ExpectedEndOfStatement);
            }
        }
        m_singleLine = outer;
        return out;
    }

    StmtPtr ifStatement()
    {
        const Token& t = next();
        auto s = make<IfStmt>(t);
        ExprPtr cond = expression();
        expectName("then", err::ExpectedThen);
        // Whether anything follows Then on its line selects the form. The lexer has dropped
        // comments, so "If a Then ' note" still opens the block form, while a colon after Then
        // means the single-line form.
        if (!atLineEnd()) {
            // single-line form
            Block then = singleLineBlock();
            s->branches.push_back({std::move(cond), std::move(then)});
            if (isName("else")) {
                next();
                s->elseBlock = singleLineBlock();
            }
            if (isName("end") && isName("if", 1)) {
                next();
                next();
            }
            return s;
        }
        // The block form can sit inside a single-line If, and its statements must consume their
        // own ends again. The outer state returns only after End If.
        const bool outer = m_singleLine;
        m_singleLine = false;
        Block then = block();
        s->branches.push_back({std::move(cond), std::move(then)});
        for (;;) {
            if (isName("elseif")) {
                next();
                ExprPtr c = expression();
                expectName("then", err::ExpectedThen);
                Block b = block();
                s->branches.push_back({std::move(c), std::move(b)});
                continue;
            }
            // After Else the loop ends, so a later ElseIf closes the Else block and then fails the
            // check for End.
            if (isName("else")) {
                next();
                s->elseBlock = block();
            }
            break;
        }
        expectName("end", err::ExpectedEnd);
        expectName("if", err::ExpectedIf);
        m_singleLine = outer;
        return s;
    }

    // Parses the subject, then the Case groups in source order. Case Else must come last: its
    // block is followed directly by the check for End Select.
    StmtPtr selectStatement()
    {
        const Token& t = next();
        expectName("case", err::ExpectedCase);
        auto s = make<SelectStmt>(t);
        s->subject = expression();
        const bool outer = m_singleLine;
        // Cleared before endOfStatement() and the Case blocks, which all need ordinary line
        // handling.
        m_singleLine = false;
        endOfStatement();
        while (isName("case")) {
            next();
            if (isName("else")) {
                next();
                s->hasElse = true;
                s->elseBlock = block();
                break;
            }
            std::vector<CaseItem> items;
            // "Case 1 To 5, 7, Is > 10" gives three items: a Range from 1 to 5, a plain value 7,
            // and an Is item with Gt and 10. "To" is no operator, so expression() stops in front
            // of it by itself.
            do {
                CaseItem item;
                if (isName("is")) {
                    next();
                    item.kind = CaseItem::Is;
                    item.op = comparisonOp();
                    // Reads one level above comparisons, so the operand ends before any further
                    // comparison or logical operator.
                    item.first = concatenation();
                } else {
                    item.first = expression();
                    if (isName("to")) {
                        next();
                        item.kind = CaseItem::Range;
                        item.second = expression();
                    }
                }
                items.push_back(std::move(item));
            } while (isOp(",") && (next(), true));
            Block b = block();
            s->cases.push_back({std::move(items), std::move(b)});
        }
        expectName("end", err::ExpectedEnd);
        expectName("select", err::ExpectedSelect);
        m_singleLine = outer;
        return s;
    }

    // Tokens are compared whole, so "<" does not match "<=" and the order of the table is free.
    // The lexer has already turned "=<" and "=>" into the listed forms.
    BinOp comparisonOp()
    {
        static const std::pair<const char*, BinOp> ops[] = {{"=", BinOp::Eq},  {"<>", BinOp::Ne},
                                                            {"<", BinOp::Lt},  {">", BinOp::Gt},
                                                            {"<=", BinOp::Le}, {">=", BinOp::Ge}};
        for (auto [text, op] : ops)
            if (isOp(text)) {
                next();
                return op;
            }
        fail(err::Syntax);
    }

    // Handles both loop forms, told apart by Each. Without Step the step pointer stays null.
    StmtPtr forStatement()
    {
        const Token& t = next();
        const bool outer = m_singleLine;
        m_singleLine = false;
        if (isName("each")) {
            next();
            auto s = make<ForEachStmt>(t);
            s->element = nameExpr();
            expectName("in", err::ExpectedIn);
            s->group = expression();
            // The body ends at Next or at another closing word, and only Next passes the check
            // that follows.
            s->body = block();
            expectName("next", err::ExpectedNext);
            if (!atEnd())
                nameExpr();
            m_singleLine = outer;
            return s;
        }
        auto s = make<ForStmt>(t);
        s->counter = nameExpr();
        expectOp("=", err::ExpectedEquals);
        s->from = expression();
        expectName("to", err::ExpectedTo);
        s->to = expression();
        if (isName("step")) {
            next();
            s->step = expression();
        }
        s->body = block();
        expectName("next", err::ExpectedNext);
        // A name after Next is optional; it must be a valid identifier and its node is discarded.
        if (!atEnd())
            nameExpr();
        m_singleLine = outer;
        return s;
    }

    // The condition may stand at the top or at the bottom; one that is absent stays null. Until is
    // recorded as a flag beside the condition rather than by wrapping it in a Not node.
    StmtPtr doStatement()
    {
        const Token& t = next();
        auto s = make<DoStmt>(t);
        if (isName("while") || isName("until")) {
            s->preUntil = isName("until");
            next();
            s->preCondition = expression();
        }
        const bool outer = m_singleLine;
        m_singleLine = false;
        s->body = block();
        expectName("loop", err::ExpectedLoop);
        if (isName("while") || isName("until")) {
            s->postUntil = isName("until");
            next();
            s->postCondition = expression();
        }
        m_singleLine = outer;
        return s;
    }

    StmtPtr whileStatement()
    {
        const Token& t = next();
        // While...Wend reuses the Do node with a condition at the top, so it needs no statement
        // kind of its own; only the closing word differs.
        auto s = make<DoStmt>(t);
        s->preCondition = expression();
        const bool outer = m_singleLine;
        m_singleLine = false;
        s->body = block();
        expectName("wend", err::ExpectedWend);
        m_singleLine = outer;
        return s;
    }

    StmtPtr exitStatement()
    {
        const Token& t = next();
        auto s = make<ExitStmt>(t);
        if (isName("do"))
            s->what = ExitKind::Do;
        else if (isName("for"))
            s->what = ExitKind::For;
        else if (isName("sub"))
            s->what = ExitKind::Sub;
        else if (isName("function"))
            s->what = ExitKind::Function;
        else if (isName("property"))
            s->what = ExitKind::Property;
        else
            fail(err::InvalidExit);
        // The comparison relies on the order of ExitKind: the kinds from Sub upward need a
        // surrounding procedure, so Do and For have to stay below Sub.
        if (s->what >= ExitKind::Sub && !m_inProcedure)
            fail(err::InvalidExit);
        next();
        return s;
    }

    StmtPtr onError()
    {
        const Token& t = next();
        expectName("error", err::Syntax);
        auto s = make<OnErrorStmt>(t);
        if (isName("resume")) {
            next();
            expectName("next", err::ExpectedNext);
            s->resumeNext = true;
        } else {
            expectName("goto", err::Syntax);
            // Compares the text of the number, so only a literal "0" is accepted, not "00" or
            // "&H0".
            if (peek().kind != Tok::Number || peek().text != u'0')
                fail(err::Syntax);
            next();
        }
        return s;
    }

    // The object is parsed once here. Inside the body, a member that starts with a dot has no left
    // side in the tree, which marks it as belonging to a With object.
    StmtPtr withStatement()
    {
        const Token& t = next();
        auto s = make<WithStmt>(t);
        s->object = expression();
        const bool outer = m_singleLine;
        m_singleLine = false;
        s->body = block();
        expectName("end", err::ExpectedEnd);
        expectName("with", err::ExpectedWith);
        m_singleLine = outer;
        return s;
    }

    // ---- expressions, lowest precedence first

    ExprPtr binary(BinOp op, ExprPtr l, ExprPtr r, const Token& at)
    {
        auto e = makeExpr(ExprKind::Binary, at);
        e->op = op;
        e->left = std::move(l);
        e->right = std::move(r);
        return e;
    }

public:
    // Entry point for a full expression. Each method below handles one level: it reads an operand
    // from the next tighter level, then loops over its own operators. The loops group to the left,
    // so "a - b - c" is (a - b) - c.
    ExprPtr expression()
    {
        Depth depth(*this);
        return imp();
    }

private:
    // The loosest level, so Imp ends up at the root: "a Or b Imp c" is (a Or b) Imp c.
    ExprPtr imp()
    {
        ExprPtr l = eqv();
        while (isName("imp")) {
            const Token& t = next();
            l = binary(BinOp::Imp, std::move(l), eqv(), t);
        }
        return l;
    }
    ExprPtr eqv()
    {
        ExprPtr l = xorExpr();
        while (isName("eqv")) {
            const Token& t = next();
            l = binary(BinOp::Eqv, std::move(l), xorExpr(), t);
        }
        return l;
    }
    ExprPtr xorExpr()
    {
        ExprPtr l = orExpr();
        while (isName("xor")) {
            const Token& t = next();
            l = binary(BinOp::Xor, std::move(l), orExpr(), t);
        }
        return l;
    }
    ExprPtr orExpr()
    {
        ExprPtr l = andExpr();
        while (isName("or")) {
            const Token& t = next();
            l = binary(BinOp::Or, std::move(l), andExpr(), t);
        }
        return l;
    }
    ExprPtr andExpr()
    {
        ExprPtr l = notExpr();
        while (isName("and")) {
            const Token& t = next();
            l = binary(BinOp::And, std::move(l), notExpr(), t);
        }
        return l;
    }
    // Not binds looser than comparisons, so "Not a = b" is Not (a = b), but tighter than And. It
    // recurses to allow "Not Not a", hence the extra depth count.
    ExprPtr notExpr()
    {
        if (isName("not")) {
            Depth depth(*this);
            const Token& t = next();
            auto e = makeExpr(ExprKind::Not, t);
            e->left = notExpr();
            return e;
        }
        return comparison();
    }
    // "Is" shares the level of the relational operators. A chain groups to the left, so "a = b =
    // c" compares the result of a = b with c.
    ExprPtr comparison()
    {
        ExprPtr l = concatenation();
        for (;;) {
            const Token& t = peek();
            BinOp op;
            if (isOp("="))
                op = BinOp::Eq;
            else if (isOp("<>"))
                op = BinOp::Ne;
            else if (isOp("<"))
                op = BinOp::Lt;
            else if (isOp(">"))
                op = BinOp::Gt;
            else if (isOp("<="))
                op = BinOp::Le;
            else if (isOp(">="))
                op = BinOp::Ge;
            else if (isName("is"))
                op = BinOp::Is;
            else
                return l;
            next();
            l = binary(op, std::move(l), concatenation(), t);
        }
    }
    // Looser than arithmetic, so "x" & 1 + 2 joins the text with the sum 3.
    ExprPtr concatenation()
    {
        ExprPtr l = additive();
        while (isOp("&")) {
            const Token& t = next();
            l = binary(BinOp::Concat, std::move(l), additive(), t);
        }
        return l;
    }
    ExprPtr additive()
    {
        ExprPtr l = modulo();
        while (isOp("+") || isOp("-")) {
            const Token& t = next();
            l = binary(t.text == u'+' ? BinOp::Add : BinOp::Sub, std::move(l), modulo(), t);
        }
        return l;
    }
    ExprPtr modulo()
    {
        ExprPtr l = integerDivision();
        while (isName("mod")) {
            const Token& t = next();
            l = binary(BinOp::Mod, std::move(l), integerDivision(), t);
        }
        return l;
    }
    ExprPtr integerDivision()
    {
        ExprPtr l = multiplicative();
        while (isOp("\\")) {
            const Token& t = next();
            l = binary(BinOp::IntDiv, std::move(l), multiplicative(), t);
        }
        return l;
    }
    ExprPtr multiplicative()
    {
        ExprPtr l = unary();
        while (isOp("*") || isOp("/")) {
            const Token& t = next();
            l = binary(t.text == u'*' ? BinOp::Mul : BinOp::Div, std::move(l), unary(), t);
        }
        return l;
    }
    // The sign applies to a whole power, because the operand ends in power(): "-2 ^ 2" is -(2 ^
    // 2).
    ExprPtr unary()
    {
        if (isOp("-") || isOp("+")) {
            Depth depth(*this);
            const Token& t = next();
            ExprPtr operand = unary();
            // A plus sign is dropped and leaves no node, so the tree does not show that it was
            // there.
            if (t.text == u'+')
                return operand;
            auto e = makeExpr(ExprKind::Neg, t);
            e->left = std::move(operand);
            return e;
        }
        return power();
    }
    // Groups to the left like the other levels: "2 ^ 3 ^ 2" is (2 ^ 3) ^ 2, that is 64 and not
    // 512.
    ExprPtr power()
    {
        ExprPtr l = postfix();
        while (isOp("^")) {
            const Token& t = next();
            l = binary(BinOp::Pow, std::move(l), powerOperand(), t);
        }
        return l;
    }
    // Allows a sign right after "^", as in "2 ^ -1", where postfix() alone would reject the minus.
    // It takes no further "^", so the loop in power() keeps its left grouping.
    ExprPtr powerOperand()
    {
        if (isOp("-") || isOp("+")) {
            Depth depth(*this);
            const Token& t = next();
            ExprPtr operand = powerOperand();
            if (t.text == u'+')
                return operand;
            auto e = makeExpr(ExprKind::Neg, t);
            e->left = std::move(operand);
            return e;
        }
        return postfix();
    }

    // Reads a list in parentheses, with null for each omitted argument: "(a,,b)" gives a, null, b,
    // "(a,)" gives a, null, and "()" gives an empty list. Users of args must expect nulls.
    std::vector<ExprPtr> argumentList()
    {
        std::vector<ExprPtr> args;
        expectOp("(", err::ExpectedLParen);
        if (isOp(")")) {
            next();
            return args;
        }
        for (;;) {
            if (isOp(","))
                args.push_back(nullptr);
            else if (isOp(")")) {
                // Reached only after a comma, since "()" was handled above, so the closing
                // parenthesis here means that the last argument is missing.
                args.push_back(nullptr);
                break;
            } else
                args.push_back(expression());
            if (!isOp(","))
                break;
            next();
        }
        expectOp(")", err::ExpectedRParen);
        return args;
    }

    // Reads a primary and everything attached to it, so "a.b(1).c" becomes a member of a call of a
    // member of a. An opening parenthesis is taken even after a blank; assignOrCall() undoes that
    // where it was an argument.
    ExprPtr postfix()
    {
        Depth depth(*this);
        ExprPtr e = primary();
        for (;;) {
            if (isOp("(")) {
                const Token& t = peek();
                const size_t paren = m_pos;
                auto c = makeExpr(ExprKind::Call, t);
                c->left = std::move(e);
                c->args = argumentList();
                // Set after argumentList(), because calls inside the arguments overwrite it.
                // Afterwards it names the outermost call, which is what assignOrCall() compares
                // with.
                m_lastCall = {c.get(), paren};
                e = std::move(c);
            } else if (isOp(".") && !peek().spaceBefore) {
                // A dot counts as member access only without a blank before it. Inside With, "Foo
                // .Bar" leaves the loop here, and ".Bar" becomes an argument of Foo.
                const Token& t = next();
                auto m = makeExpr(ExprKind::Member, t);
                // Any name is accepted after the dot, even a reserved word, since no keyword can
                // stand there: "a.End" is a member.
                if (peek().kind != Tok::Name)
                    fail(err::ExpectedIdentifier);
                m->spelling = peek().text;
                m->name = next().lower;
                m->left = std::move(e);
                e = std::move(m);
            } else {
                return e;
            }
        }
    }

    ExprPtr primary()
    {
        const Token& t = peek();
        switch (t.kind) {
        case Tok::Number:
        case Tok::String:
        case Tok::Date: {
            auto e = makeExpr(ExprKind::Literal, t);
            e->value = next().value;
            return e;
        }
        case Tok::Op:
            if (t.text == u'(') {
                next();
                // The parentheses are kept as a node, because a parenthesised argument differs
                // from a bare variable; assignOrCall() builds the same node for "Foo(x)".
                auto e = makeExpr(ExprKind::Paren, t);
                e->left = expression();
                expectOp(")", err::ExpectedRParen);
                return e;
            }
            // A leading dot: the left side stays null, and the object comes from the enclosing
            // With.
            if (t.text == u'.') {
                next();
                auto m = makeExpr(ExprKind::Member, t);
                if (peek().kind != Tok::Name)
                    fail(err::ExpectedIdentifier);
                m->spelling = peek().text;
                m->name = next().lower;
                return m;
            }
            fail(err::ExpectedExpression);
        case Tok::Name: {
            const QString& w = t.lower;
            // The literal words are in the reserved set too, so they must be handled before the
            // reserved-word check below.
            if (w == u"true" || w == u"false") {
                auto e = makeExpr(ExprKind::Literal, t);
                e->value = Variant(w == u"true");
                next();
                return e;
            }
            if (w == u"empty" || w == u"null" || w == u"nothing") {
                auto e = makeExpr(ExprKind::Literal, t);
                e->value = w == u"empty" ? Variant() : w == u"null" ? Variant::null() : Variant::object({});
                next();
                return e;
            }
            if (w == u"me") {
                next();
                return makeExpr(ExprKind::Me, t);
            }
            if (w == u"new") {
                next();
                auto e = makeExpr(ExprKind::New, t);
                e->name = identifier(&e->spelling);
                return e;
            }
            // Reached when Not follows an operator that binds tighter, as in "1 + Not a = b". The
            // operand is again read by notExpr(), so it covers the comparison: 1 + (Not (a = b)).
            if (w == u"not") {
                next();
                auto e = makeExpr(ExprKind::Not, t);
                e->left = notExpr();
                return e;
            }
            if (isReserved(w))
                fail(err::ExpectedExpression);
            auto e = makeExpr(ExprKind::Name, t);
            e->spelling = t.text;
            e->name = next().lower;
            return e;
        }
        default:
            fail(err::ExpectedExpression);
        }
    }

    // Fixed after construction; references to tokens are held across many parsing steps.
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_depth = 0;
    // True while the statements of a single-line If are read; line breaks then belong to
    // singleLineBlock().
    bool m_singleLine = false;
    bool m_inProcedure = false;
    // The pointer is only compared, not followed, so it does no harm when that node has since been
    // freed.
    std::pair<const Expr*, size_t> m_lastCall{nullptr, 0}; // the call postfix made last, at its "("
    ProcKind m_procedureKind = ProcKind::Sub;
    // Not owned. It stays null for wholeExpression(), which does not reach the methods that use
    // it.
    Program* m_program = nullptr;
};

} // namespace

// The returned tree does not refer to the parser or the text. Names in procedures are already
// bound, while those in top-level statements are left unbound.
std::unique_ptr<Program> parseProgram(const QString& text)
{
    return Parser(text).program();
}

// No binding happens here; a caller that needs slots runs bindNames() on the result.
ExprPtr parseExpression(const QString& text)
{
    return Parser(text).wholeExpression();
}

namespace {
// Marks a single Name node. Members after a dot are a different kind and are left alone, so in
// "a.b" only a is looked up.
void bindOne(Expr& e, const QHash<QString, int>& locals, const ClassDef* owner)
{
    if (e.kind != ExprKind::Name)
        return;
    // Locals come first, so a parameter or Dim hides a class member of the same name. Both lookups
    // use lower-case names, which makes them independent of case.
    const auto it = locals.constFind(e.name);
    if (it != locals.constEnd()) {
        e.binding = Binding::Local;
        e.slot = *it;
    } else if (owner && owner->members.contains(e.name)) {
        // No index is stored, only the fact that the name is a member. Names found nowhere keep
        // the binding they had.
        e.binding = Binding::ClassMember;
    }
}
} // namespace

// Changes the tree in place and may be run again with more members, as classDef() does.
void bindNames(Expr& expr, const QHash<QString, int>& locals, const ClassDef* owner)
{
    walkExpr(expr, [&](Expr& e) { bindOne(e, locals, owner); });
}

void bindNames(Block& block, const QHash<QString, int>& locals, const ClassDef* owner)
{
    // The empty last argument is the optional statement callback, which walkStmt() tests before
    // calling.
    walkBlock(block, [&](Expr& e) { bindOne(e, locals, owner); }, {});
}

} // namespace kestrel::script
