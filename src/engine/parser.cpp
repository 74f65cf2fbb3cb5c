// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/parser.h"

namespace engine {

namespace {
// Applies to types, initialisers and factors, which share m_depth, and to routines nested in
// routines, which count in m_stmtDepth.
constexpr int kMaxNesting = 256;
constexpr int kMaxStatementNesting = 1000;
constexpr int kMaxChain = 1000;  // operators in a row (the tree is walked recursively)
}

// Counts one level of recursion for as long as the guard lives. The counter is passed by
// reference, so several methods can share one budget, and it goes down again when a SyntaxError
// unwinds the stack.
struct Parser::DepthGuard {
    int& depth;
    DepthGuard(Parser& p, int& counter, int limit) : depth(counter) {
        if (++depth > limit) {
            // fail throws out of the constructor, so the destructor will not run for this guard.
            // Without taking the level back here, each refused nesting would leave the counter one
            // too high for the rest of the parse.
            --depth;
            p.fail("Nesting too deep");
        }
    }
    ~DepthGuard() { --depth; }
};

Parser::Parser(Ast& ast, std::vector<Token> tokens, std::vector<CompilerMessage>& messages)
    : m_ast(ast), m_own(std::move(tokens)), m_toks(m_own), m_messages(messages) {
    if (m_own.empty() || m_own.back().kind != Tok::End) m_own.push_back(Token{});
}

Parser::Parser(Ast& ast, const std::vector<Token>* borrowed, std::vector<CompilerMessage>& messages)
    : m_ast(ast), m_toks(*borrowed), m_messages(messages) {}

// Looking past the end gives the last token again, so callers can test what follows without
// checking the length.
const Token& Parser::peek(int k) const {
    size_t i = m_pos + size_t(k);
    return i < m_toks.size() ? m_toks[i] : m_toks.back();
}

bool Parser::accept(Tok k) {
    if (!at(k)) return false;
    // The cursor stays on the last token, so m_pos is a valid index at all times. Accepting that
    // token still returns true. Callers write accept(cur().kind) to step over whatever token is
    // there.
    if (m_pos + 1 < m_toks.size()) ++m_pos;
    return true;
}

void Parser::error(Pos p, const std::string& message) {
    // Compares with the last reported place only. That is enough for recovery, where a retry fails
    // again at the same token: the second message is dropped and m_errors does not grow.
    if (p.row == m_lastErrRow && p.col == m_lastErrCol) return;  // one message per place
    m_lastErrRow = p.row;
    m_lastErrCol = p.col;
    ++m_errors;
    m_messages.push_back({MessageKind::Error, p.row, p.col, message});
}

// Does not return: the throw happens even when error drops the message as a repeat. Switch cases
// that end in fail or failExpected therefore need no break or return.
void Parser::fail(const std::string& message) {
    error(pos(), message);
    throw SyntaxError{};
}

static std::string foundText(const Token& t) {
    switch (t.kind) {
    case Tok::End: return "end of file";
    case Tok::StrLit: return "string constant";
    case Tok::IntLit:
    case Tok::RealLit: return "number";
    // Quotes the token as written in the source, so an unexpected identifier foo shows as 'foo'.
    // Tokens without text fall back to the name of their kind.
    default: return t.text.empty() ? tokName(t.kind) : "'" + t.text + "'";
    }
}

void Parser::failExpected(const std::string& what) { fail(what + " expected but " + foundText(cur()) + " found"); }

void Parser::expect(Tok k) {
    if (!accept(k)) failExpected(tokName(k));
}

// check_match: names the opening token when the closing one is missing
void Parser::expectClose(Tok k, Tok opener, Pos openPos) {
    if (accept(k)) return;
    if (openPos.row == cur().row) failExpected(tokName(k));
    fail(tokName(k) + " expected (to close " + tokName(opener) + " at line " + std::to_string(openPos.row) +
         ") but " + foundText(cur()) + " found");
}

std::string Parser::expectIdent(Pos* where) {
    if (!at(Tok::Ident)) failExpected("Identifier");
    // Position and text are taken before accept moves the cursor, because afterwards cur() is the
    // following token. On failure *where is left untouched.
    if (where) *where = pos();
    std::string s = cur().text;
    accept(Tok::Ident);
    return s;
}

// Keywords at which syncStatement may resume. Identifiers are left out because one can just as
// well be the middle of the broken expression being skipped.
static bool isStatementStart(Tok k) {
    switch (k) {
    case Tok::KwBegin: case Tok::KwIf: case Tok::KwCase: case Tok::KwFor: case Tok::KwWhile:
    case Tok::KwRepeat: case Tok::KwWith: case Tok::KwTry: case Tok::KwRaise:
        return true;
    default:
        return false;
    }
}

// 'begin' counts because it ends a declaration part. Inside statement lists it opens a nested
// block instead, so the callers there exclude it explicitly.
static bool isDeclStart(Tok k) {
    return k == Tok::KwConst || k == Tok::KwType || k == Tok::KwVar || k == Tok::KwProcedure ||
           k == Tok::KwFunction || k == Tok::KwBegin;
}

// clox's synchronize: skip to a ';' or a token that starts something new
void Parser::syncStatement() {
    // a second failure at the place of the last recovery: step over the token
    if (m_pos == m_lastSync && !at(Tok::End)) accept(cur().kind);
    // Records the stopping place on each way out of the function. The next call compares it with
    // m_pos to see whether parsing got anywhere since.
    struct Mark {
        Parser& p;
        ~Mark() { p.m_lastSync = p.m_pos; }
    } mark{*this};
    while (!at(Tok::End)) {
        if (accept(Tok::Semi)) return;
        // These tokens are left unread, since the enclosing list or the retry needs to see them.
        // For "x := * 3; y := 1" the failure is at '*', the loop skips '*' and '3', takes the ';'
        // and resumes at y.
        if (isStatementStart(cur().kind) || at(Tok::KwEnd) || at(Tok::KwUntil) || at(Tok::KwExcept) ||
            at(Tok::KwFinally) || at(Tok::KwElse) || isDeclStart(cur().kind))
            return;
        accept(cur().kind);
    }
}

void Parser::syncDecl() {
    // Shares m_lastSync with syncStatement. parseDeclarations depends on this step: a stop at an
    // identifier outside a section would otherwise fail in its default case and be synchronised to
    // the same place forever.
    if (m_pos == m_lastSync && !at(Tok::End)) accept(cur().kind);
    struct Mark {
        Parser& p;
        ~Mark() { p.m_lastSync = p.m_pos; }
    } mark{*this};
    while (!at(Tok::End)) {
        if (isDeclStart(cur().kind)) return;
        if (accept(Tok::Semi)) {
            // An identifier after ';' is taken as the next entry of the current const, type or var
            // section, whose loop continues on Tok::Ident. With anything else after the ';' the
            // skipping goes on.
            if (isDeclStart(cur().kind) || at(Tok::Ident)) return;
            continue;
        }
        accept(cur().kind);
    }
}

// program -> [PROGRAM ident ';'] declarations compoundStmt '.'
Program Parser::parseProgram() {
    Program prog;
    try {
        if (accept(Tok::KwProgram)) {
            expectIdent();
            expect(Tok::Semi);
        } else if (at(Tok::KwUnit)) {
            fail("Units are not supported");
        }
    } catch (SyntaxError&) {
        // A bad heading does not end the parse; the declarations and the main block are still read
        // and checked.
        syncDecl();
    }
    parseDeclarations(prog.decls, true);
    // main is assigned once parseCompound has returned, so a missing '.' still leaves the block in
    // the result, while an unclosed block does not. The catch has nothing to add because the
    // message is already recorded.
    try {
        if (!at(Tok::KwBegin)) failExpected("'begin'");
        prog.main = parseCompound();
        if (!accept(Tok::Dot)) failExpected("'.'");
        // Text after the final '.' is only noted here, not reported as an error.
        prog.textAfterMain = !at(Tok::End);
    } catch (SyntaxError&) {
    }
    return prog;
}

// declarations -> { constSection | typeSection | varSection | routine }
void Parser::parseDeclarations(std::vector<Decl*>& out, bool topLevel) {
    // Leaves only at 'begin' or the end of the tokens and consumes neither; the caller decides
    // whether a 'begin' is required. An error in one declaration is caught inside the loop, so the
    // following ones are still read.
    for (;;) {
        try {
            switch (cur().kind) {
            case Tok::KwConst: parseConstSection(out); break;
            case Tok::KwType: parseTypeSection(out); break;
            case Tok::KwVar: parseVarSection(out); break;
            case Tok::KwProcedure:
            case Tok::KwFunction: out.push_back(parseRoutine(topLevel)); break;
            case Tok::KwBegin:
            case Tok::End:
                return;
            case Tok::KwClass:
                fail("Class declarations are not supported");
            case Tok::KwGoto:
                fail("'goto' is not supported");
            default:
                failExpected("'begin'");
            }
        } catch (SyntaxError&) {
            syncDecl();
        }
    }
}

// constSection -> CONST { ident [':' type] '=' (expr | init) ';' }
void Parser::parseConstSection(std::vector<Decl*>& out) {
    expect(Tok::KwConst);
    do {
        // The try sits inside the loop so that one bad constant does not lose the rest of the
        // section.
        try {
            Decl* d = m_ast.decl(DeclKind::Const, pos());
            Pos np;
            d->names.push_back(expectIdent(&np));
            d->namePos.push_back(np);
            if (accept(Tok::Colon)) d->type = parseType();
            expect(Tok::Eq);
            // Only a typed constant may have a parenthesised list of values; without a type the
            // value has to be an ordinary expression.
            d->value = d->type ? parseInit() : parseExpr();
            expect(Tok::Semi);
            // Added after the closing ';', so a declaration that failed halfway does not reach the
            // output list.
            out.push_back(d);
        } catch (SyntaxError&) {
            syncDecl();
        }
    } while (at(Tok::Ident));
}

// typeSection -> TYPE { ident '=' type ';' }
void Parser::parseTypeSection(std::vector<Decl*>& out) {
    expect(Tok::KwType);
    do {
        try {
            Decl* d = m_ast.decl(DeclKind::Type, pos());
            Pos np;
            d->names.push_back(expectIdent(&np));
            d->namePos.push_back(np);
            expect(Tok::Eq);
            d->type = parseType();
            expect(Tok::Semi);
            out.push_back(d);
        } catch (SyntaxError&) {
            syncDecl();
        }
    } while (at(Tok::Ident));
}

// varSection -> VAR { identList ':' type ['=' init] ';' }
void Parser::parseVarSection(std::vector<Decl*>& out) {
    expect(Tok::KwVar);
    do {
        try {
            Decl* d = m_ast.decl(DeclKind::Var, pos());
            // One Decl covers the whole name list: "a, b: Integer = 1" gives two names that share
            // one type node and one value node. names and namePos must stay the same length.
            do {
                Pos np;
                d->names.push_back(expectIdent(&np));
                d->namePos.push_back(np);
            } while (accept(Tok::Comma));
            expect(Tok::Colon);
            d->type = parseType();
            if (accept(Tok::Eq)) d->value = parseInit();
            expect(Tok::Semi);
            out.push_back(d);
        } catch (SyntaxError&) {
            syncDecl();
        }
    } while (at(Tok::Ident));
}

// init -> expr | '(' init {',' init} ')' | '(' ident ':' init {';' ident ':' init} ')'
Expr* Parser::parseInit() {
    DepthGuard guard(*this, m_depth, kMaxNesting);
    if (!at(Tok::LParen)) return parseExpr();
    // A parenthesised expression followed by an operator is an expression.
    size_t depth = 0, j = m_pos;
    // Finds the ')' that matches the first '(' without moving the cursor. In "(1 + 2) * 3;" the
    // token after it is '*', so the text is an expression; in "(1, 2);" it is ';', so it is a
    // list. "(5);" also becomes an Init node, with one element.
    for (; j < m_toks.size(); ++j) {
        Tok k = m_toks[j].kind;
        if (k == Tok::LParen) ++depth;
        else if (k == Tok::RParen && --depth == 0) break;
        else if (k == Tok::End) break;
    }
    // With no matching ')' the scan ends on the end token. The text is then read as a list, and
    // the missing ')' is reported below.
    if (j + 1 < m_toks.size()) {
        Tok after = m_toks[j + 1].kind;
        if (after != Tok::Semi && after != Tok::Comma && after != Tok::RParen && after != Tok::End) return parseExpr();
    }
    Pos p = pos();
    expect(Tok::LParen);
    Expr* e = m_ast.expr(ExprKind::Init, p);
    // An identifier followed by ':' marks the record form. There fieldNames, fieldPos and args run
    // in parallel, one entry per field; in the plain list form only args is filled.
    if (at(Tok::Ident) && peek().kind == Tok::Colon) {
        do {
            // Allows a ';' after the last field, as in "(x: 1; y: 2;)".
            if (at(Tok::RParen)) break;
            Pos np;
            std::string name = expectIdent(&np);
            e->fieldNames.push_back(lowerCase(name));
            e->fieldPos.push_back(np);
            expect(Tok::Colon);
            e->args.push_back(parseInit());
        } while (accept(Tok::Semi));
    } else if (!at(Tok::RParen)) {
        do e->args.push_back(parseInit());
        while (accept(Tok::Comma));
    }
    expectClose(Tok::RParen, Tok::LParen, p);
    return e;
}

// routine -> (PROCEDURE | FUNCTION) ident [params] [':' type] ';' [FORWARD ';' | declarations compound ';']
Decl* Parser::parseRoutine(bool topLevel) {
    // Routines are reached through declarations, not through statements, so on entry m_stmtDepth
    // holds just the number of enclosing routines. The statements of the body then count on from
    // there towards their own, larger limit.
    DepthGuard guard(*this, m_stmtDepth, kMaxNesting);
    Decl* d = m_ast.decl(DeclKind::Routine, pos());
    bool isFunction = at(Tok::KwFunction);
    accept(cur().kind);
    parseRoutineHeader(d, isFunction, true);
    expect(Tok::Semi);
    // directives
    while (at(Tok::Ident)) {
        const std::string& l = cur().lower;
        if (l == "forward") {
            d->forward = true;
        } else if (l != "overload" && l != "register" && l != "stdcall" && l != "cdecl" && l != "inline") {
            break;
        }
        accept(Tok::Ident);
        expect(Tok::Semi);
    }
    // A forward declaration carries only its header; no local declarations or body are read for
    // it.
    if (d->forward) return d;
    parseDeclarations(d->decls, false);
    if (!at(Tok::KwBegin)) failExpected("'begin'");
    d->body = parseCompound();
    // The routine is returned only once this ';' is found. If it is missing, the exception drops
    // the whole routine from the declaration list, although its body was parsed.
    expect(Tok::Semi);
    (void)topLevel;
    return d;
}

void Parser::parseRoutineHeader(Decl* d, bool isFunction, bool nameRequired) {
    d->sig.isFunction = isFunction;
    if (nameRequired) {
        Pos np;
        d->names.push_back(expectIdent(&np));
        d->namePos.push_back(np);
        if (at(Tok::Dot)) fail("Methods are not supported");
    }
    if (at(Tok::LParen)) parseParams(d->sig);
    // A ':' after a procedure header is not read here, so it shows up as an error at the token the
    // caller expects next.
    if (isFunction) {
        expect(Tok::Colon);
        d->sig.result = parseType();
    }
}

// params -> '(' [paramGroup {';' paramGroup}] ')'
// paramGroup -> [VAR | CONST | OUT] identList [':' (type | ARRAY OF (type | CONST))] ['=' expr]
void Parser::parseParams(Signature& sig) {
    Pos open = pos();
    expect(Tok::LParen);
    if (accept(Tok::RParen)) return;
    do {
        ParamDecl p;
        if (accept(Tok::KwVar)) p.mode = ParamMode::Var;
        else if (accept(Tok::KwConst)) p.mode = ParamMode::Const;
        else if (accept(Tok::KwOut)) p.mode = ParamMode::Out;
        do {
            Pos np;
            p.names.push_back(expectIdent(&np));
            p.namePos.push_back(np);
        } while (accept(Tok::Comma));
        // Only var, const and out parameters may lack a type. The continue jumps to the loop
        // condition, which reads the ';' and so moves on to the next group.
        if (p.mode != ParamMode::Value && !at(Tok::Colon)) {  // untyped: var Buffer
            sig.params.push_back(std::move(p));
            continue;
        }
        if (!at(Tok::Colon)) failExpected("':'");
        expect(Tok::Colon);
        // In a parameter list "array of T" means an open array, so it is caught before parseType,
        // which would build a dynamic array from the same words. "array[...] of T" still goes
        // through parseType.
        if (at(Tok::KwArray) && peek().kind == Tok::KwOf) {
            accept(Tok::KwArray);
            accept(Tok::KwOf);
            if (accept(Tok::KwConst)) {
                p.arrayOfConst = true;
            } else {
                p.openArray = true;
                p.type = parseType();
            }
        } else {
            p.type = parseType();
        }
        if (accept(Tok::Eq)) p.defaultValue = parseExpr();
        sig.params.push_back(std::move(p));
    } while (accept(Tok::Semi));
    expectClose(Tok::RParen, Tok::LParen, open);
}

// type -> ident | '(' identList ')' | expr '..' expr | [PACKED] RECORD ... END
//       | ARRAY ['[' indexType {',' indexType} ']'] OF type | SET OF type
//       | (PROCEDURE | FUNCTION) [params] [':' type] [OF OBJECT] | STRING ['[' n ']']
TypeNode* Parser::parseType() {
    DepthGuard guard(*this, m_depth, kMaxNesting);
    Pos p = pos();
    if (at(Tok::Ident) && cur().lower == "packed") accept(Tok::Ident);
    // An identifier begins a subrange only when '..' follows directly, as in "Low..High";
    // otherwise it is taken as a type name. Hence the look at the next token before anything is
    // consumed.
    if (at(Tok::Ident) && peek().kind != Tok::DotDot) {
        TypeNode* t = m_ast.type(TypeNodeKind::Named, p);
        t->name = cur().text;
        t->lower = cur().lower;
        accept(Tok::Ident);
        if (t->lower == "string" && at(Tok::LBracket)) {  // string[n]: a plain string here
            accept(Tok::LBracket);
            parseExpr();
            expect(Tok::RBracket);
        }
        return t;
    }
    if (at(Tok::LParen)) {
        TypeNode* t = m_ast.type(TypeNodeKind::Enum, p);
        accept(Tok::LParen);
        do {
            Pos np;
            t->enumNames.push_back(expectIdent(&np));
            t->enumPos.push_back(np);
            // A null entry keeps enumValues in step with enumNames: "(a, b = 5)" stores null for a
            // and the expression 5 for b.
            t->enumValues.push_back(accept(Tok::Eq) ? parseExpr() : nullptr);
        } while (accept(Tok::Comma));
        expectClose(Tok::RParen, Tok::LParen, p);
        return t;
    }
    if (at(Tok::KwRecord)) return parseRecord(p);
    if (accept(Tok::KwArray)) {
        if (accept(Tok::KwOf)) {
            TypeNode* t = m_ast.type(TypeNodeKind::DynArray, p);
            if (at(Tok::KwConst)) fail("'array of const' is allowed only for parameters");
            t->elem = parseType();
            return t;
        }
        TypeNode* t = m_ast.type(TypeNodeKind::Array, p);
        Pos open = pos();
        expect(Tok::LBracket);
        // All dimensions go into one Array node: "array[0..3, Boolean] of T" has two entries in
        // indices, a Subrange and a Named type, and is not turned into an array of arrays.
        do t->indices.push_back(parseType());
        while (accept(Tok::Comma));
        expectClose(Tok::RBracket, Tok::LBracket, open);
        expect(Tok::KwOf);
        t->elem = parseType();
        return t;
    }
    if (accept(Tok::KwSet)) {
        TypeNode* t = m_ast.type(TypeNodeKind::Set, p);
        expect(Tok::KwOf);
        t->elem = parseType();
        return t;
    }
    if (at(Tok::KwProcedure) || at(Tok::KwFunction)) return parseProcType(p);
    // 'of' is checked before 'class' is consumed, so that a class declaration reaches its own
    // message below.
    if (at(Tok::KwClass) && peek().kind == Tok::KwOf) {
        accept(Tok::KwClass);
        accept(Tok::KwOf);
        TypeNode* t = m_ast.type(TypeNodeKind::ClassRef, p);
        t->name = expectIdent();
        t->lower = lowerCase(t->name);
        return t;
    }
    if (at(Tok::KwClass)) fail("Class declarations are not supported");
    if (at(Tok::Caret)) fail("Pointer types are not supported");
    // subrange of constants
    TypeNode* t = m_ast.type(TypeNodeKind::Subrange, p);
    // The bounds are read with parseSimple because '=' is a relational operator. In "var x: 1..5 =
    // 3" parseExpr would take "5 = 3" as the upper bound and swallow the initial value.
    t->low = parseSimple();
    expect(Tok::DotDot);
    t->high = parseSimple();
    return t;
}

// record -> RECORD { identList ':' type ';' } END
TypeNode* Parser::parseRecord(Pos p) {
    TypeNode* t = m_ast.type(TypeNodeKind::Record, p);
    expect(Tok::KwRecord);
    while (at(Tok::Ident)) {
        FieldDecl f;
        do {
            Pos np;
            f.names.push_back(expectIdent(&np));
            f.namePos.push_back(np);
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        f.type = parseType();
        t->fields.push_back(std::move(f));
        // The ';' after the last field is optional, and a record without fields is accepted.
        if (!accept(Tok::Semi)) break;
    }
    // Tested before the closing 'end', which would otherwise report a variant part only as a
    // missing 'end'.
    if (at(Tok::KwCase)) fail("Variant records are not supported");
    expectClose(Tok::KwEnd, Tok::KwRecord, p);
    return t;
}

TypeNode* Parser::parseProcType(Pos p) {
    TypeNode* t = m_ast.type(TypeNodeKind::ProcType, p);
    bool isFunction = at(Tok::KwFunction);
    accept(cur().kind);
    t->sig.isFunction = isFunction;
    if (at(Tok::LParen)) parseParams(t->sig);
    if (isFunction) {
        expect(Tok::Colon);
        t->sig.result = parseType();
    }
    if (accept(Tok::KwOf)) {
        expect(Tok::KwObject);
        t->sig.ofObject = true;
    }
    return t;
}

// Parses a token list that holds exactly one routine header. The final ';' is optional and
// anything after it is an error. On failure the messages are recorded and the result is null, so
// callers have to test it.
Decl* Parser::parseHostRoutine() {
    try {
        Decl* d = m_ast.decl(DeclKind::Routine, pos());
        bool isFunction = at(Tok::KwFunction);
        if (!isFunction && !at(Tok::KwProcedure)) failExpected("'procedure'");
        accept(cur().kind);
        parseRoutineHeader(d, isFunction, true);
        accept(Tok::Semi);
        if (!at(Tok::End)) failExpected("end of declaration");
        d->external = true;
        return d;
    } catch (SyntaxError&) {
        return nullptr;
    }
}

Decl* Parser::parseHostMember() {
    try {
        // 'constructor', 'property' and 'default' are not keywords of the token set; they are
        // recognised by spelling, and only here. A member that starts with neither of the first
        // two is handed to parseHostRoutine.
        if (at(Tok::Ident) && cur().lower == "constructor") {
            Decl* d = m_ast.decl(DeclKind::Routine, pos());
            accept(Tok::Ident);
            d->constructor = true;
            parseRoutineHeader(d, false, true);
            accept(Tok::Semi);
            if (!at(Tok::End)) failExpected("end of declaration");
            d->external = true;
            return d;
        }
        if (!(at(Tok::Ident) && cur().lower == "property")) return parseHostRoutine();
        Decl* d = m_ast.decl(DeclKind::Var, pos());
        accept(Tok::Ident);
        Pos np;
        d->names.push_back(expectIdent(&np));
        d->namePos.push_back(np);
        // A property is a Var declaration; index parameters, if present, go into its signature. An
        // empty sig.params therefore means a property without an index.
        if (at(Tok::LBracket)) {
            // index parameters: as routine parameters, in brackets
            accept(Tok::LBracket);
            do {
                ParamDecl prm;
                if (accept(Tok::KwConst)) prm.mode = ParamMode::Const;
                do {
                    prm.names.push_back(expectIdent());
                    prm.namePos.push_back(pos());
                } while (accept(Tok::Comma));
                expect(Tok::Colon);
                prm.type = parseType();
                d->sig.params.push_back(std::move(prm));
            } while (accept(Tok::Semi));
            expect(Tok::RBracket);
        }
        expect(Tok::Colon);
        d->type = parseType();
        // For "property Items[I: Integer]: string; default;" the first ';' is followed by
        // 'default', which sets the flag; the second is followed by the end token, and the loop
        // stops.
        while (accept(Tok::Semi)) {
            if (at(Tok::Ident) && cur().lower == "default") {
                accept(Tok::Ident);
                d->isDefault = true;
            }
        }
        if (!at(Tok::End)) failExpected("end of declaration");
        return d;
    } catch (SyntaxError&) {
        return nullptr;
    }
}

TypeNode* Parser::parseHostType() {
    try {
        TypeNode* t = parseType();
        accept(Tok::Semi);
        if (!at(Tok::End)) failExpected("end of declaration");
        return t;
    } catch (SyntaxError&) {
        return nullptr;
    }
}

// ---- statements ----

// compound -> BEGIN statementList END
Stmt* Parser::parseCompound() {
    Stmt* s = m_ast.stmt(StmtKind::Compound, pos());
    Pos open = pos();
    expect(Tok::KwBegin);
    // The list also stops at the end of the text, at a declaration keyword or at '.', so it may
    // return without an 'end'; expectClose then reports that and names the 'begin'.
    parseStatementList(s->body, {Tok::KwEnd});
    s->endPos = pos();
    expectClose(Tok::KwEnd, Tok::KwBegin, open);
    return s;
}

// statementList -> statement {';' statement}
void Parser::parseStatementList(std::vector<Stmt*>& out, std::initializer_list<Tok> enders) {
    // The end of the text counts as an ender for each list, so an unclosed block cannot loop.
    auto isEnder = [&] {
        for (Tok k : enders)
            if (at(k)) return true;
        return at(Tok::End);
    };
    for (;;) {
        if (isEnder()) return;
        // Remembered to detect a round that read nothing. parseStatement returns an Empty
        // statement without consuming a stray 'until', for example, and the list would then never
        // get past it.
        size_t start = m_pos;
        try {
            Stmt* s = parseStatement();
            if (s) out.push_back(s);
            if (accept(Tok::Semi)) continue;
            if (isEnder()) return;
            if ((isDeclStart(cur().kind) && !at(Tok::KwBegin)) || at(Tok::Dot))
                return;  // a missing 'end': let the caller report it
            // Uses error, not fail: the statement is kept and parsing goes on in place, so "a := 1
            // b := 2" gives one message and both assignments. The position is just behind the
            // previous token, where the ';' belongs. That token exists because callers have read a
            // keyword first.
            error(Pos{m_toks[m_pos - 1].row, m_toks[m_pos - 1].col + int(m_toks[m_pos - 1].text.size())},
                  "';' expected but " + foundText(cur()) + " found");
            // go on as if the ';' had been there, past the token if nothing was read
            if (m_pos == start) accept(cur().kind);
        } catch (SyntaxError&) {
            size_t before = m_pos;
            syncStatement();
            if (m_pos == before && m_pos == start && !at(Tok::End)) accept(cur().kind);  // always make progress
            if (isDeclStart(cur().kind) && !at(Tok::KwBegin)) return;
        }
    }
}

Stmt* Parser::parseStatement() {
    DepthGuard guard(*this, m_stmtDepth, kMaxStatementNesting);  // long else-if chains nest here
    Pos p = pos();
    switch (cur().kind) {
    case Tok::KwBegin: return parseCompound();
    case Tok::KwIf: return parseIf();
    case Tok::KwCase: return parseCase();
    case Tok::KwFor: return parseFor();
    case Tok::KwWhile: return parseWhile();
    case Tok::KwRepeat: return parseRepeat();
    case Tok::KwWith: return parseWith();
    case Tok::KwTry: return parseTry();
    case Tok::KwRaise: return parseRaise();
    case Tok::KwGoto: fail("'goto' is not supported");
    // These tokens belong to the surrounding construct and stay unread. Returning an Empty
    // statement lets "if a then else b" and doubled semicolons through without special cases.
    case Tok::Semi:
    case Tok::KwEnd:
    case Tok::KwElse:
    case Tok::KwUntil:
    case Tok::KwExcept:
    case Tok::KwFinally:
        return m_ast.stmt(StmtKind::Empty, p);
    case Tok::Ident: {
        const std::string& l = cur().lower;
        // break, continue and exit are ordinary identifiers, so "exit := 1" still assigns to a
        // variable of that name. Only a following ':=' makes that difference.
        if (l == "break" && peek().kind != Tok::Assign) {
            accept(Tok::Ident);
            return m_ast.stmt(StmtKind::Break, p);
        }
        if (l == "continue" && peek().kind != Tok::Assign) {
            accept(Tok::Ident);
            return m_ast.stmt(StmtKind::Continue, p);
        }
        if (l == "exit" && peek().kind != Tok::Assign) {
            accept(Tok::Ident);
            Stmt* s = m_ast.stmt(StmtKind::Exit, p);
            if (accept(Tok::LParen)) {
                if (!at(Tok::RParen)) s->target = parseExpr();
                expect(Tok::RParen);
            }
            return s;
        }
        // parseFactor reads names, fields, indices and calls but no binary operator. In "x = 1"
        // the '=' is thus still the current token and gets its own message below, where parseExpr
        // would have built a comparison.
        Expr* lhs = parseFactor();
        if (accept(Tok::Assign)) {
            Stmt* s = m_ast.stmt(StmtKind::Assign, p);
            s->target = lhs;
            s->value = parseExpr();
            return s;
        }
        if (at(Tok::Eq)) fail("':=' expected but '=' found");
        // Whatever is not assigned to becomes a call statement, even a bare name or an indexed
        // value; whether it can be called is not checked here.
        Stmt* s = m_ast.stmt(StmtKind::Call, p);
        s->target = lhs;
        return s;
    }
    default:
        if (at(Tok::LParen) || at(Tok::At)) {
            Expr* lhs = parseFactor();
            if (accept(Tok::Assign)) {
                Stmt* s = m_ast.stmt(StmtKind::Assign, p);
                s->target = lhs;
                s->value = parseExpr();
                return s;
            }
            Stmt* s = m_ast.stmt(StmtKind::Call, p);
            s->target = lhs;
            return s;
        }
        failExpected("Statement");
    }
}

// ifStmt -> IF expr THEN statement [ELSE statement]
Stmt* Parser::parseIf() {
    Stmt* s = m_ast.stmt(StmtKind::If, pos());
    expect(Tok::KwIf);
    s->value = parseExpr();
    expect(Tok::KwThen);
    s->thenS = parseStatement();
    // An 'else' goes to the nearest 'if', because the inner parseIf sees it first: in "if a then
    // if b then x else y" the y belongs to b.
    if (accept(Tok::KwElse)) s->elseS = parseStatement();
    return s;
}

// caseStmt -> CASE expr OF { label {',' label} ':' statement ';' } [ELSE statementList] END
Stmt* Parser::parseCase() {
    Pos open = pos();
    Stmt* s = m_ast.stmt(StmtKind::Case, pos());
    expect(Tok::KwCase);
    s->value = parseExpr();
    expect(Tok::KwOf);
    while (!at(Tok::KwElse) && !at(Tok::KwEnd) && !at(Tok::End)) {
        // A bad branch is dropped and the next one tried. This loop has no progress check of its
        // own; it relies on syncStatement stepping over a token when it is called twice at the
        // same place.
        try {
            CaseBranch b;
            do {
                Expr* lo = parseExpr();
                if (at(Tok::DotDot)) {
                    Expr* r = m_ast.expr(ExprKind::Range, lo->pos);
                    accept(Tok::DotDot);
                    r->left = lo;
                    r->right = parseExpr();
                    lo = r;
                }
                b.labels.push_back(lo);
            } while (accept(Tok::Comma));
            expect(Tok::Colon);
            b.body = parseStatement();
            s->branches.push_back(std::move(b));
            // The ';' may be left out after the last branch. If it is missing anywhere else, the
            // loop ends and expectClose reports the next label.
            if (!accept(Tok::Semi)) break;
        } catch (SyntaxError&) {
            syncStatement();
        }
    }
    if (accept(Tok::KwElse)) {
        s->hasElse = true;
        // Unlike the 'else' of an 'if', this one takes a whole statement list up to 'end'.
        parseStatementList(s->elseBody, {Tok::KwEnd});
    }
    expectClose(Tok::KwEnd, Tok::KwCase, open);
    return s;
}

// forStmt -> FOR ident ':=' expr (TO | DOWNTO) expr DO statement
Stmt* Parser::parseFor() {
    Stmt* s = m_ast.stmt(StmtKind::For, pos());
    expect(Tok::KwFor);
    // The loop variable is built by hand from one identifier instead of through parseFactor, so
    // "for a[i] := ..." or "for r.x := ..." is refused at the token after the name.
    Pos np = pos();
    std::string name = expectIdent();
    Expr* v = m_ast.expr(ExprKind::Name, np);
    v->text = name;
    v->lower = lowerCase(name);
    s->target = v;
    expect(Tok::Assign);
    s->value = parseExpr();
    if (accept(Tok::KwDownto)) s->downto = true;
    else expect(Tok::KwTo);
    s->limit = parseExpr();
    expect(Tok::KwDo);
    s->thenS = parseStatement();
    return s;
}

// whileStmt -> WHILE expr DO statement
Stmt* Parser::parseWhile() {
    Stmt* s = m_ast.stmt(StmtKind::While, pos());
    expect(Tok::KwWhile);
    s->value = parseExpr();
    expect(Tok::KwDo);
    s->thenS = parseStatement();
    return s;
}

// repeatStmt -> REPEAT statementList UNTIL expr
Stmt* Parser::parseRepeat() {
    Pos open = pos();
    Stmt* s = m_ast.stmt(StmtKind::Repeat, pos());
    expect(Tok::KwRepeat);
    parseStatementList(s->body, {Tok::KwUntil});
    expectClose(Tok::KwUntil, Tok::KwRepeat, open);
    s->value = parseExpr();
    return s;
}

// withStmt -> WITH expr {',' expr} DO statement
Stmt* Parser::parseWith() {
    Stmt* s = m_ast.stmt(StmtKind::With, pos());
    expect(Tok::KwWith);
    // "with a, b do" stays one node with its expressions in source order, not two nested
    // statements.
    do s->withExprs.push_back(parseExpr());
    while (accept(Tok::Comma));
    expect(Tok::KwDo);
    s->thenS = parseStatement();
    return s;
}

// tryStmt -> TRY statementList (EXCEPT handlers | FINALLY statementList) END
// handlers -> { ON [ident ':'] ident DO statement ';' } [ELSE statementList] | statementList
Stmt* Parser::parseTry() {
    Pos open = pos();
    Stmt* s = m_ast.stmt(StmtKind::Try, pos());
    expect(Tok::KwTry);
    parseStatementList(s->body, {Tok::KwExcept, Tok::KwFinally});
    if (accept(Tok::KwFinally)) {
        s->hasFinally = true;
        parseStatementList(s->finallyBody, {Tok::KwEnd});
    } else if (accept(Tok::KwExcept)) {
        s->hasExcept = true;
        // 'on' is an identifier too, recognised by spelling and only where a handler can start.
        if (at(Tok::Ident) && cur().lower == "on") {
            while (at(Tok::Ident) && cur().lower == "on") {
                try {
                    accept(Tok::Ident);
                    ExceptHandler h;
                    Pos np;
                    // The first name can be a variable or a class; the next token decides. "on E:
                    // Exception do" stores E as the variable, while "on Exception do" leaves
                    // varName empty and uses the name as the type.
                    std::string first = expectIdent(&np);
                    if (accept(Tok::Colon)) {
                        h.varName = first;
                        h.varLower = lowerCase(first);
                        h.varPos = np;
                        h.typeName = expectIdent(&h.typePos);
                    } else {
                        h.typeName = first;
                        h.typePos = np;
                    }
                    h.typeLower = lowerCase(h.typeName);
                    expect(Tok::KwDo);
                    h.body = parseStatement();
                    s->handlers.push_back(std::move(h));
                    if (!accept(Tok::Semi)) break;
                } catch (SyntaxError&) {
                    syncStatement();
                }
            }
            if (accept(Tok::KwElse)) {
                s->hasElse = true;
                // exceptBody has two uses: after handlers it holds the 'else' part, with hasElse
                // set; without handlers it holds the whole except part.
                parseStatementList(s->exceptBody, {Tok::KwEnd});
            }
        } else {
            parseStatementList(s->exceptBody, {Tok::KwEnd});
        }
    } else {
        failExpected("'except' or 'finally'");
    }
    expectClose(Tok::KwEnd, Tok::KwTry, open);
    return s;
}

// raiseStmt -> RAISE [expr]
Stmt* Parser::parseRaise() {
    Stmt* s = m_ast.stmt(StmtKind::Raise, pos());
    expect(Tok::KwRaise);
    // A raise without an expression is recognised by the token that ends the statement, and target
    // is then not set.
    if (!at(Tok::Semi) && !at(Tok::KwEnd) && !at(Tok::KwElse) && !at(Tok::KwUntil) && !at(Tok::KwExcept) &&
        !at(Tok::KwFinally))
        s->target = parseExpr();
    return s;
}

// ---- expressions ----

static bool isRelOp(Tok k) {
    return k == Tok::Eq || k == Tok::Ne || k == Tok::Lt || k == Tok::Le || k == Tok::Gt || k == Tok::Ge ||
           k == Tok::KwIn || k == Tok::KwIs;
}
// 'or' ranks with '+' and 'and' with '*', both above the comparisons. "a > 0 and b > 0" therefore
// groups as "(a > (0 and b)) > 0", and scripts need parentheses around each comparison.
static bool isAddOp(Tok k) { return k == Tok::Plus || k == Tok::Minus || k == Tok::KwOr || k == Tok::KwXor; }
static bool isMulOp(Tok k) {
    return k == Tok::Star || k == Tok::Slash || k == Tok::KwDiv || k == Tok::KwMod || k == Tok::KwAnd ||
           k == Tok::KwShl || k == Tok::KwShr || k == Tok::KwAs;
}

// One precedence level, left-associative: operand {op operand}.
Expr* Parser::parseLevel(bool (*isOp)(Tok), Expr* (Parser::*operand)()) {
    // The tree built so far becomes the left operand of each new node: "a - b - c" first gives (a
    // - b) and then ((a - b) - c). parseExpr uses the same loop, so comparisons can be chained as
    // well.
    Expr* l = (this->*operand)();
    int chain = 0;
    while (isOp(cur().kind)) {
        // The loop adds a tree level per operator without recursing, so DepthGuard does not notice
        // a long chain. The 1001st operator at one level fails here.
        if (++chain > kMaxChain) fail("Expression too long");
        Expr* b = m_ast.expr(ExprKind::Binary, pos());
        b->op = cur().kind;
        accept(cur().kind);
        b->left = l;
        b->right = (this->*operand)();
        l = b;
    }
    return l;
}

// expr -> simple [relop simple]
Expr* Parser::parseExpr() { return parseLevel(isRelOp, &Parser::parseSimple); }

// simple -> term {addop term}
Expr* Parser::parseSimple() { return parseLevel(isAddOp, &Parser::parseTerm); }

// term -> factor {mulop factor}
Expr* Parser::parseTerm() { return parseLevel(isMulOp, &Parser::parseFactor); }

// factor -> literal | NIL | designator | '(' expr ')' | NOT factor | ('-'|'+') factor | '@' designator | setCons
Expr* Parser::parseFactor() {
    // Parentheses, unary signs, indices, arguments and set elements all come back through
    // parseFactor, so this one guard bounds the recursion of the whole expression grammar.
    DepthGuard guard(*this, m_depth, kMaxNesting);
    Pos p = pos();
    switch (cur().kind) {
    case Tok::IntLit: {
        Expr* e = m_ast.expr(ExprKind::IntLit, p);
        e->ival = cur().ival;
        accept(Tok::IntLit);
        return parseDesignatorTail(e);
    }
    case Tok::RealLit: {
        Expr* e = m_ast.expr(ExprKind::RealLit, p);
        e->rval = cur().rval;
        accept(Tok::RealLit);
        return e;
    }
    case Tok::StrLit: {
        Expr* e = m_ast.expr(ExprKind::StrLit, p);
        e->text = cur().text;
        accept(Tok::StrLit);
        return parseDesignatorTail(e);
    }
    case Tok::KwNil: {
        accept(Tok::KwNil);
        return m_ast.expr(ExprKind::Nil, p);
    }
    case Tok::Ident: {
        Expr* e = m_ast.expr(ExprKind::Name, p);
        e->text = cur().text;
        e->lower = cur().lower;
        accept(Tok::Ident);
        return parseDesignatorTail(e);
    }
    case Tok::LParen: {
        accept(Tok::LParen);
        Expr* e = parseExpr();
        expectClose(Tok::RParen, Tok::LParen, p);
        // Parentheses get no node of their own, only this flag. It is set before the tail is read
        // so that it lands on the inner expression: in "(a)[1]" it marks a, not the Index node.
        e->parenthesized = true;
        return parseDesignatorTail(e);
    }
    case Tok::KwNot:
    case Tok::Minus:
    case Tok::Plus: {
        Expr* e = m_ast.expr(ExprKind::Unary, p);
        e->op = cur().kind;
        accept(cur().kind);
        // The operand is a factor, so the sign binds tighter than any binary operator: "-a * b" is
        // (-a) * b, and "not a = b" is (not a) = b.
        e->left = parseFactor();
        return e;
    }
    case Tok::At: {
        Expr* e = m_ast.expr(ExprKind::AddrOf, p);
        accept(Tok::At);
        // The operand includes its tail, so "@r.f" refers to the field and not to r.
        e->left = parseFactor();
        return e;
    }
    case Tok::LBracket:
        return parseSetCons();
    default:
        failExpected("Expression");
    }
}

// designatorTail -> { '.' ident | '[' expr {',' expr} ']' | '(' args ')' }
Expr* Parser::parseDesignatorTail(Expr* e) {
    // Each round wraps the expression so far: "a.b[1](x)" becomes a Call whose left is an Index
    // whose left is a Field of a. The last suffix is thus the root that the caller gets.
    for (;;) {
        Pos p = pos();
        if (at(Tok::Dot)) {
            accept(Tok::Dot);
            Expr* f = m_ast.expr(ExprKind::Field, p);
            Pos np;
            f->text = expectIdent(&np);
            // Moves the node from the '.' to the field name, so that messages about the field
            // point at its name.
            f->pos = np;
            f->lower = lowerCase(f->text);
            f->left = e;
            e = f;
        } else if (at(Tok::LBracket)) {
            accept(Tok::LBracket);
            Expr* ix = m_ast.expr(ExprKind::Index, p);
            ix->left = e;
            // "a[i, j]" gives one Index node with two arguments, whereas "a[i][j]" gives two
            // nested nodes.
            do ix->args.push_back(parseExpr());
            while (accept(Tok::Comma));
            expectClose(Tok::RBracket, Tok::LBracket, p);
            e = ix;
        } else if (at(Tok::LParen)) {
            Expr* c = m_ast.expr(ExprKind::Call, e->pos);
            c->left = e;
            // Tells "f()" from a bare "f" when the argument list is empty.
            c->hasParens = true;
            parseArgs(c);
            e = c;
        } else if (at(Tok::Caret)) {
            fail("Pointers are not supported");
        } else {
            return e;
        }
    }
}

// args -> '(' [expr {',' expr}] ')'
void Parser::parseArgs(Expr* call) {
    Pos open = pos();
    expect(Tok::LParen);
    if (accept(Tok::RParen)) return;
    do call->args.push_back(parseExpr());
    while (accept(Tok::Comma));
    expectClose(Tok::RParen, Tok::LParen, open);
}

// setCons -> '[' [elem {',' elem}] ']'   elem -> expr ['..' expr]
Expr* Parser::parseSetCons() {
    Pos p = pos();
    Expr* e = m_ast.expr(ExprKind::SetCons, p);
    expect(Tok::LBracket);
    if (!at(Tok::RBracket)) {
        do {
            Expr* lo = parseExpr();
            if (at(Tok::DotDot)) {
                Expr* r = m_ast.expr(ExprKind::Range, lo->pos);
                accept(Tok::DotDot);
                r->left = lo;
                r->right = parseExpr();
                // The element becomes a Range node, so "[1, 3..5]" has two arguments, a literal
                // and a Range. "[]" leaves args empty.
                lo = r;
            }
            e->args.push_back(lo);
        } while (accept(Tok::Comma));
    }
    expectClose(Tok::RBracket, Tok::LBracket, p);
    return e;
}

}  // namespace engine
