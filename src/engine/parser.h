// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Parser: recursive descent from tokens to the syntax tree. On a syntax error
// it records the message, skips to a ';' or the next statement or declaration
// keyword and goes on, so one run reports several errors.

#include "engine/ast.h"

namespace engine {

class Parser {
public:
    Parser(Ast& ast, std::vector<Token> tokens, std::vector<CompilerMessage>& messages);
    // Reads tokens it does not own (declarationTokens()); they end with Tok::End.
    Parser(Ast& ast, const std::vector<Token>* borrowed, std::vector<CompilerMessage>& messages);

    Program parseProgram();
    // A host declaration text: "procedure Write(const s: string);".
    Decl* parseHostRoutine();
    // A host type declaration text: "record ... end;" or "Procedure of object".
    TypeNode* parseHostType();
    // Host class members: "function Add(const S: string): Integer;",
    // "constructor Create;" (a Routine), or
    // "property Strings[Index: Integer]: string; default" (a Var: names[0] the
    // property, sig.params its index parameters, type its type).
    Decl* parseHostMember();

    int errorCount() const { return m_errors; }

private:
    struct SyntaxError {};

    const Token& cur() const { return m_toks[m_pos]; }
    const Token& peek(int k = 1) const;
    Pos pos() const { return {cur().row, cur().col}; }
    bool at(Tok k) const { return cur().kind == k; }
    bool accept(Tok k);
    void expect(Tok k);
    void expectClose(Tok k, Tok opener, Pos openPos);
    std::string expectIdent(Pos* where = nullptr);
    [[noreturn]] void fail(const std::string& message);
    [[noreturn]] void failExpected(const std::string& what);
    void error(Pos p, const std::string& message);
    void syncStatement();
    void syncDecl();

    void parseDeclarations(std::vector<Decl*>& out, bool topLevel);
    void parseConstSection(std::vector<Decl*>& out);
    void parseTypeSection(std::vector<Decl*>& out);
    void parseVarSection(std::vector<Decl*>& out);
    Decl* parseRoutine(bool topLevel);
    void parseRoutineHeader(Decl* d, bool isFunction, bool nameRequired);
    void parseParams(Signature& sig);
    TypeNode* parseType();
    TypeNode* parseRecord(Pos p);
    TypeNode* parseProcType(Pos p);
    Expr* parseInit();

    Stmt* parseStatement();
    Stmt* parseCompound();
    void parseStatementList(std::vector<Stmt*>& out, std::initializer_list<Tok> enders);
    Stmt* parseIf();
    Stmt* parseCase();
    Stmt* parseFor();
    Stmt* parseWhile();
    Stmt* parseRepeat();
    Stmt* parseWith();
    Stmt* parseTry();
    Stmt* parseRaise();

    Expr* parseLevel(bool (*isOp)(Tok), Expr* (Parser::*operand)());
    Expr* parseExpr();
    Expr* parseSimple();
    Expr* parseTerm();
    Expr* parseFactor();
    Expr* parseDesignatorTail(Expr* e);
    Expr* parseSetCons();
    void parseArgs(Expr* call);

    Ast& m_ast;
    std::vector<Token> m_own;
    const std::vector<Token>& m_toks;
    size_t m_pos = 0;
    std::vector<CompilerMessage>& m_messages;
    int m_errors = 0;
    int m_lastErrRow = -1, m_lastErrCol = -1;
    int m_depth = 0;      // nesting of expressions and types, limited to protect the C++ stack
    int m_stmtDepth = 0;  // nesting of statements and routines
    size_t m_lastSync = size_t(-1);  // where the last error recovery stopped
    struct DepthGuard;
};

}  // namespace engine
