// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The syntax tree. Every node keeps the position of its first token. Nodes are
// owned by an Ast arena and refer to each other by plain pointers.

#include "engine/lexer.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Type;
struct Symbol;
struct Expr;
struct Stmt;
struct TypeNode;
struct Decl;

enum class ExprKind {
    IntLit, RealLit, StrLit, Nil, Name, Unary, Binary, Call, Index, Field, SetCons, Range, AddrOf,
    Init,  // structured constant: (a, b, c) or (x: 1; y: 2)
};

struct Expr {
    ExprKind kind;
    Pos pos;
    Tok op = Tok::End;          // Unary / Binary operator
    int64_t ival = 0;
    double rval = 0.0;
    std::string text;           // StrLit value, Name / Field identifier as written
    std::string lower;          // Name / Field identifier folded
    Expr* left = nullptr;       // operand, callee, indexed base, record base, range low
    Expr* right = nullptr;      // binary right, range high
    std::vector<Expr*> args;    // call arguments, indices, set elements, init items
    std::vector<std::string> fieldNames;  // record init: field names (lower)
    std::vector<Pos> fieldPos;
    bool parenthesized = false;  // (f) is not a call of f
    bool hasParens = false;      // a call written with ()
};

enum class TypeNodeKind { Named, Enum, Subrange, Record, Array, DynArray, Set, ProcType, String, ClassRef };

struct ParamDecl {
    std::vector<std::string> names;   // as written
    std::vector<Pos> namePos;
    ParamMode mode = ParamMode::Value;
    TypeNode* type = nullptr;          // nullptr: untyped ("var Buffer", host declarations only)
    bool openArray = false;            // array of T
    bool arrayOfConst = false;         // array of const
    Expr* defaultValue = nullptr;
};

struct Signature {
    std::vector<ParamDecl> params;
    TypeNode* result = nullptr;
    bool isFunction = false;
    bool ofObject = false;
};

struct FieldDecl {
    std::vector<std::string> names;
    std::vector<Pos> namePos;
    TypeNode* type = nullptr;
};

struct TypeNode {
    TypeNodeKind kind;
    Pos pos;
    std::string name;                 // Named
    std::string lower;
    std::vector<std::string> enumNames;  // Enum
    std::vector<Pos> enumPos;
    std::vector<Expr*> enumValues;    // Enum: explicit ordinals (nullptr: the previous one plus 1)
    Expr* low = nullptr;              // Subrange
    Expr* high = nullptr;
    std::vector<FieldDecl> fields;    // Record
    std::vector<TypeNode*> indices;   // Array: index types (subranges or ordinal types)
    TypeNode* elem = nullptr;         // Array, DynArray, Set
    Signature sig;                    // ProcType
};

enum class StmtKind {
    Empty, Assign, Call, Compound, If, Case, For, While, Repeat, Break, Continue, Exit, With, Try, Raise,
};

struct CaseBranch {
    std::vector<Expr*> labels;  // values or Range exprs
    Stmt* body = nullptr;
};

struct ExceptHandler {
    std::string varName;  // may be empty
    std::string varLower;
    Pos varPos;
    std::string typeName;
    std::string typeLower;
    Pos typePos;
    Stmt* body = nullptr;
};

struct Stmt {
    StmtKind kind;
    Pos pos;
    Expr* target = nullptr;       // Assign lhs, For variable, Call expression, Raise value, Exit value
    Expr* value = nullptr;        // Assign rhs, For start, If/While/Repeat/Case condition
    Expr* limit = nullptr;        // For end
    bool downto = false;
    std::vector<Stmt*> body;      // Compound, Repeat body, Try body
    Stmt* thenS = nullptr;        // If then, For/While/With body
    Stmt* elseS = nullptr;        // If else
    std::vector<CaseBranch> branches;
    std::vector<Stmt*> elseBody;  // Case else, Try except-else (statements without "on")
    bool hasElse = false;
    std::vector<Expr*> withExprs;
    bool hasExcept = false;
    bool hasFinally = false;
    std::vector<ExceptHandler> handlers;
    std::vector<Stmt*> exceptBody;  // except part without "on" handlers
    std::vector<Stmt*> finallyBody;
    Pos endPos;
};

enum class DeclKind { Const, Type, Var, Routine };

struct Decl {
    DeclKind kind;
    Pos pos;
    // Const, Type, Routine: one name; Var: several
    std::vector<std::string> names;
    std::vector<Pos> namePos;
    TypeNode* type = nullptr;  // Const (typed), Type, Var
    Expr* value = nullptr;     // Const value, Var initialiser
    // Routine
    Signature sig;
    bool forward = false;
    bool external = false;     // a host declaration text: no body
    bool constructor = false;  // a host class's "constructor Create(...)"
    bool isDefault = false;    // a host class's default property
    std::vector<Decl*> decls;  // local declarations
    Stmt* body = nullptr;
};

struct Program {
    std::vector<Decl*> decls;
    Stmt* main = nullptr;
    bool textAfterMain = false;  // tokens follow the main block's final "end."
};

// Owns every node of one parse.
class Ast {
public:
    Expr* expr(ExprKind k, Pos p) {
        m_exprs.emplace_back();
        Expr* e = &m_exprs.back();
        e->kind = k;
        e->pos = p;
        return e;
    }
    Stmt* stmt(StmtKind k, Pos p) {
        m_stmts.emplace_back();
        Stmt* s = &m_stmts.back();
        s->kind = k;
        s->pos = p;
        return s;
    }
    TypeNode* type(TypeNodeKind k, Pos p) {
        m_types.emplace_back();
        TypeNode* t = &m_types.back();
        t->kind = k;
        t->pos = p;
        return t;
    }
    Decl* decl(DeclKind k, Pos p) {
        m_decls.emplace_back();
        Decl* d = &m_decls.back();
        d->kind = k;
        d->pos = p;
        return d;
    }

private:
    std::deque<Expr> m_exprs;
    std::deque<Stmt> m_stmts;
    std::deque<TypeNode> m_types;
    std::deque<Decl> m_decls;
};

}  // namespace engine
