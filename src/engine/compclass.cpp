// SPDX-License-Identifier: GPL-3.0-or-later
// Host classes in the checker and code generator: the classes, members and
// constants the host registered, member calls and property reads and writes,
// is / as, class typecasts and class references. A member call is a host call
// whose first argument cell holds Self (methods, properties) or the class
// named in the call (constructors).
#include "engine/compiler_impl.h"

namespace engine {

namespace {

// Counts the argument cells of the declared parameters alone; the result cell and the Self or
// class cell are not included. memberCall adds those two itself, and finds the cell of a written
// property value right after this many parameter cells.
int sigCells(const ProcSig* sig) {
    int n = 0;
    for (auto& p : sig->params) n += paramCells(p.type);
    return n;
}

}  // namespace

// ---- declarations ----

void Compiler::Impl::declareHostClasses(const std::vector<HostClassReg>& classes) {
    // A class id is the position of the class in the registration list: classDefs is indexed by
    // it, classId holds it and parent refers to it. Reordering the list after this point would
    // make all three disagree.
    classDefs.resize(classes.size());
    for (size_t i = 0; i < classes.size(); ++i) {
        Type* t = newType(TypeKind::Class, classes[i].name);
        t->classId = ClassId(i);
        finishType(t);
        classDefs[i].type = t;
        classDefs[i].parent = classes[i].parentId;
        Symbol* s = newSymbol(SymKind::Type, classes[i].name, {});
        s->type = t;
        s->used = true;
        scopes.back().syms[classes[i].lower] = s;
    }
}

// Declares each host constant in the current scope. Without a type name the value picks the type:
// 2147483647 becomes tInteger, 2147483648 becomes tInt64. A named type is looked up at once, so it
// must already be declared, and it must be ordinal; otherwise an error is reported and just that
// constant is left out.
void Compiler::Impl::declareConstants(const std::vector<HostConstant>& constants) {
    for (auto& [name, value, typeName] : constants) {
        Type* t = value >= INT32_MIN && value <= INT32_MAX ? tInteger : tInt64;
        if (!typeName.empty()) {
            Symbol* ts = lookup(lowerCase(typeName));
            if (!ts || ts->kind != SymKind::Type || !ts->type->isOrdinal()) {
                error({0, 0}, "Invalid type of host constant '" + name + "'");
                continue;
            }
            t = ts->type;
        }
        Symbol* s = newSymbol(SymKind::Const, name, {});
        s->cval.type = t;
        s->cval.i = value;
        s->used = true;
        scopes.back().syms[lowerCase(name)] = s;
    }
}

void Compiler::Impl::declareClassMembers(const std::vector<HostMemberReg>& members) {
    // Kept as a pointer, not a copy: members declared lazily read their registration through it,
    // so the caller's vector must stay alive and unchanged until then.
    memberRegs = &members;
    for (size_t mi = 0; mi < members.size(); ++mi) {
        const HostMemberReg& reg = members[mi];
        // The id is checked here because the code below indexes classDefs with it unchecked. A bad
        // id costs that one member, not the rest of the list.
        if (reg.cls < 0 || size_t(reg.cls) >= classDefs.size()) {
            error({0, 0}, "Unknown class '" + reg.className + "' of host member '" + reg.decl + "'");
            continue;
        }
        if (lazyHost)
            classDefs[size_t(reg.cls)].pendingMembers.push_back(mi);
        else
            declareClassMember(mi);
    }
}

// The members of a class are declared when one of them is first looked for,
// with nothing but the host scopes in sight.
void Compiler::Impl::declarePendingMembers(ClassId cls) {
    ClassDef& cd = classDefs[size_t(cls)];
    if (cd.pendingMembers.empty()) return;
    // The list is taken out and emptied before anything is declared, so a nested lookup in the
    // same class finds nothing pending and cannot declare a member twice.
    std::vector<size_t> pending = std::move(cd.pendingMembers);
    cd.pendingMembers.clear();
    // The first lookup of a member can come in the middle of a routine, whose own scopes must be
    // visible again afterwards, so the limit is saved and put back.
    const size_t limit = lookupLimit;
    lookupLimit = 2;
    for (size_t mi : pending) declareClassMember(mi);
    lookupLimit = limit;
}

void Compiler::Impl::declareClassMember(size_t mi) {
    {
        // Parses the declaration text, builds the signature that calls are checked against (vis),
        // then makes one or two host bindings whose signatures also carry the hidden first
        // parameter. An error on the way returns before the class is changed.
        const HostMemberReg& reg = (*memberRegs)[mi];
        auto invalid = [&] { error({0, 0}, "Invalid host member declaration '" + reg.decl + "'"); };
        bool clean = true;
        const std::vector<Token>& toks = declarationTokens(reg.decl, clean);
        // Parser messages go to a local list that is dropped; a declaration that fails to parse is
        // reported by the single message of invalid().
        std::vector<CompilerMessage> parseMsgs;
        Parser parser(ast, &toks, parseMsgs);
        Decl* d = parser.parseHostMember();
        // The registration and the text must agree: a member registered as a property has to parse
        // as a variable-like declaration, and the other way round.
        if (!d || parser.errorCount() || !clean || reg.property != (d->kind == DeclKind::Var)) {
            invalid();
            return;
        }
        ClassDef& cd = classDefs[size_t(reg.cls)];
        // makeSig and resolveType report problems through the error count, so a changed count is
        // how a failure is noticed here.
        int before = errors;
        hostDecl = true;
        // The signature has to stay writable: a property's type is filled in as its result just
        // below, and a constructor's result is set to the class in fullSig.
        auto* vis = const_cast<ProcSig*>(makeSig(d->sig, {}));
        hostDecl = false;
        if (d->kind == DeclKind::Var) vis->result = resolveType(d->type);
        if (errors != before) return;
        if (vis->result && vis->result->isAggregate()) {
            error({0, 0}, "Host members cannot take or give records, arrays or sets: '" + reg.decl + "'");
            return;
        }
        ClassMember m;
        m.name = d->names[0];
        m.property = d->kind == DeclKind::Var;
        m.constructor = d->constructor;
        m.sig = vis;

        // the signature the host call sees: Self (or the class) first
        auto fullSig = [&](bool setter) {
            // out.sigs is a deque, so appending leaves the addresses of earlier signatures valid.
            // The bindings rely on this, as they keep plain pointers to them.
            out.sigs.push_back(*vis);
            ProcSig* full = &out.sigs.back();
            Param self;
            self.name = m.constructor ? "Class" : "Self";
            self.lower = lowerCase(self.name);
            if (m.constructor) {
                Type* ref = newType(TypeKind::ClassRef, "class of " + cd.type->name);
                ref->classId = reg.cls;
                self.type = ref;
                full->result = cd.type;
                // The visible signature gets the class as its result too, because memberCall reads
                // that one to decide whether the call yields a value.
                vis->result = cd.type;
            } else {
                self.type = cd.type;
            }
            // The parameter order must match the cells memberCall fills. For a property with one
            // index the getter sees (Self, Index) and returns the value, while the setter sees
            // (Self, Index, Value) and returns nothing.
            full->params.insert(full->params.begin(), self);
            if (setter) {
                Param value;
                value.name = "Value";
                value.lower = "value";
                value.type = vis->result;
                full->params.push_back(value);
                full->result = nullptr;
            }
            return full;
        };
        // Appends a binding and returns its index in out.hosts, which is the operand memberCall
        // gives OP_CALLH.
        auto bind = [&](bool setter) {
            HostBinding hb;
            hb.member = int(mi);
            hb.selfShift = 1;
            hb.setter = setter;
            hb.constructor = m.constructor;
            hb.sig = fullSig(setter);
            hb.name = cd.type->name + "." + m.name;
            out.hosts.push_back(hb);
            return int(out.hosts.size()) - 1;
        };
        m.binding = bind(false);
        // Without a setter function setBinding is not assigned here; assignProperty takes a
        // negative value to mean read-only.
        if (m.property && reg.set) m.setBinding = bind(true);
        // Members are keyed by lower-case name, so a second declaration of a name in the same
        // class replaces the first. The default property is remembered as a pointer to the stored
        // entry, which therefore must not be moved or erased later.
        auto& slot = cd.members[lowerCase(m.name)];
        slot = m;
        if (d->isDefault) cd.defaultProperty = &slot;
    }
}

// A class counts as its own ancestor. The walk follows parent ids and ends at the first one
// outside classDefs, such as a negative id for a class without a parent, so the chain must not
// contain a cycle.
bool Compiler::Impl::classInherits(ClassId cls, ClassId ancestor) const {
    for (; cls >= 0 && size_t(cls) < classDefs.size(); cls = classDefs[size_t(cls)].parent)
        if (cls == ancestor) return true;
    return false;
}

// Searches from the class upwards, so a member hides one of the same name in an ancestor. Pending
// members are declared class by class as the search reaches them; an ancestor stays undeclared if
// the name is found below it. The name must already be in lower case.
const ClassMember* Compiler::Impl::findMember(ClassId cls, const std::string& lower) {
    for (; cls >= 0 && size_t(cls) < classDefs.size(); cls = classDefs[size_t(cls)].parent) {
        declarePendingMembers(cls);
        auto it = classDefs[size_t(cls)].members.find(lower);
        if (it != classDefs[size_t(cls)].members.end()) return &it->second;
    }
    return nullptr;
}

// The nearest class with a default property wins, so a class's own one takes precedence over an
// inherited one.
const ClassMember* Compiler::Impl::findDefaultProperty(ClassId cls) {
    for (; cls >= 0 && size_t(cls) < classDefs.size(); cls = classDefs[size_t(cls)].parent) {
        declarePendingMembers(cls);
        if (classDefs[size_t(cls)].defaultProperty) return classDefs[size_t(cls)].defaultProperty;
    }
    return nullptr;
}

// ---- member calls ----

Val Compiler::Impl::memberCall(Val obj, const ClassMember* m, const std::vector<Expr*>& args, Expr* value, Pos p) {
    // Compiles a call of a method, constructor or property accessor. A non-null value makes it a
    // property write: the value follows the index arguments and the setter binding is called. On
    // failure the result has type tError.
    Val err;
    err.type = tError;
    bool isStatic = obj.isTypeRef;
    bool setter = value != nullptr;
    const ProcSig* sig = m->sig;
    // Parameters with defaults may be left out: with three parameters, one of them defaulted, two
    // or three arguments pass. A surplus is reported at the first extra argument, a shortage at
    // the call itself.
    size_t required = 0;
    for (auto& prm : sig->params)
        if (!prm.hasDefault) ++required;
    if (args.size() < required || args.size() > sig->params.size()) {
        error(args.size() > sig->params.size() ? args[sig->params.size()]->pos : p,
              "Wrong number of parameters in call to '" + m->name + "'");
        return err;
    }
    int selfReg = -1;
    if (!isStatic) {
        // The object goes into a register before arguments and the written value are compiled, so
        // its expression is evaluated first. A value that so far is just a location is loaded for
        // this.
        if (obj.loc.kind != Loc::None && obj.reg < 0) obj = load(obj.loc);
        selfReg = toReg(obj);
    }
    std::vector<Val> pre;
    std::vector<int> areas = argAreas(sig, args, pre);
    Val v;
    if (setter) {
        // The new value is compiled and converted before the argument block is reserved, and
        // copied into its cell once the other arguments are in place.
        v = expr(value, sig->result);
        v = convert(v, sig->result, value->pos);
        if (v.type->isError) return err;
    }
    int cells = sigCells(sig);
    // Cell 0 of the block receives the result, cell 1 holds Self or the class, parameters start at
    // cell 2, and a written value comes last. Writing a property with a single one-cell index
    // takes 2 + 1 + 1 = 4 cells, with the value in cell 3.
    int argBase = temp(2 + cells + (setter ? 1 : 0));
    // A class named in the source is passed as its constant id. A class reference held in a
    // variable is not static here; its register already contains the id and is moved like an
    // object.
    if (isStatic) emit(OP_LOADI, argBase + 1, obj.type->classId);
    else emit(OP_MOV, argBase + 1, selfReg);
    std::vector<int> release;
    passArgs(sig, args, argBase, 2, p, m->name, release, true, areas, pre);
    if (setter) {
        int at = argBase + 2 + cells;
        toReg(v, at);
        // An owned value's reference now sits in the argument cell, so that cell joins the list
        // handed to endCall.
        if (v.owned) release.push_back(at);
    }
    curPos = p;
    emit(OP_CALLH, argBase, setter ? m->setBinding : m->binding);
    endCall(argBase, release, pre);
    Val out;
    if (setter || !sig->result) {
        out.type = tVoid;
        return out;
    }
    // an inherited constructor makes an object of the class named in the call
    // (or of the class the reference holds, typed as the reference's class)
    out.type = !m->constructor                         ? sig->result
               : obj.type->kind == TypeKind::ClassRef ? classDefs[size_t(obj.type->classId)].type
                                                      : obj.type;
    // The result stays in the first cell of the block. For a managed scalar such as a string, the
    // receiver of this value becomes the owner of the reference.
    out.reg = argBase;
    out.owned = sig->result->isManagedScalar();
    return out;
}

Val Compiler::Impl::classMember(Val obj, const std::string& lower, const std::string& text,
                                const std::vector<Expr*>& args, bool indexed, bool hasParens, Pos p) {
    Val err;
    err.type = tError;
    // The static type of the object decides which member is meant. The checks below make sure
    // constructors are reached through a class and everything else through an object, before
    // memberCall emits code.
    const ClassMember* m = findMember(obj.type->classId, lower);
    if (!m) {
        error(p, "Unknown identifier '" + text + "'");
        return err;
    }
    if (obj.isTypeRef && !m->constructor) {
        error(p, "'" + m->name + "' needs an object of class " + obj.type->name + ", not the class itself");
        return err;
    }
    if (!obj.isTypeRef && m->constructor) {
        error(p, "Constructor '" + m->name + "' is called on a class, as " + obj.type->name + "." + m->name);
        return err;
    }
    if (m->property) {
        if (hasParens) {
            error(p, "Property '" + m->name + "' cannot be called");
            return err;
        }
        // Only a completely missing index is caught here; a wrong number of index values is left
        // to the count check in memberCall.
        if (!m->sig->params.empty() && !indexed) {
            error(p, "Property '" + m->name + "' needs an index in brackets");
            return err;
        }
    }
    return memberCall(obj, m, args, nullptr, p);
}

Val Compiler::Impl::withObject(Scope* with) {
    // The object is loaded anew from the location stored in the with scope, and takes its class
    // from that location, since member lookup depends on it.
    Val obj = load(with->withLoc);
    obj.type = with->withLoc.type;
    return obj;
}

// ---- property writes ----

const Type* Compiler::Impl::probeType(Expr* e, bool* isTypeRef) {
    // Finds the type of an expression by compiling it and then rolling back. Code, positions,
    // messages, error count, temporaries and lastResult are restored; other effects of lvalue
    // remain. Messages may be dropped because the caller compiles the expression again when it
    // really uses it.
    size_t codeSize = R().code.size();
    size_t msgSize = msgs.size();
    int errs = errors;
    int top = f->top;
    int last = lastResult;
    Val v = lvalue(e);
    R().code.resize(codeSize);
    // Positions run parallel to the instructions, so both lists must be cut to the same length.
    R().lines.resize(codeSize);
    msgs.resize(msgSize);
    errors = errs;
    f->top = top;
    lastResult = last;
    if (isTypeRef) *isTypeRef = v.isTypeRef;
    return v.type;
}

// Returns true when the statement has been dealt with here, even if that meant reporting an error,
// and false when the caller has to treat it as another kind of assignment.
bool Compiler::Impl::assignProperty(Stmt* s) {
    Expr* t = s->target;
    // Uses probeType so that asking the question emits no code; the branches below then compile
    // the object once for real.
    auto instanceOf = [&](Expr* e) {
        bool typeRef = false;
        const Type* ty = probeType(e, &typeRef);
        return ty && ty->isObject() && !typeRef;
    };
    auto write = [&](Val obj, const ClassMember* m, const std::string& text, const std::vector<Expr*>& idx, Pos p) {
        if (!m) {
            error(p, "Unknown identifier '" + text + "'");
        } else if (!m->property) {
            error(p, "Cannot assign to '" + m->name + "': it is not a property");
        } else if (m->setBinding < 0) {
            // A write needs exactly as many index values as the property has parameters; the test
            // after this one does not let defaults stand in.
            error(p, "Property '" + m->name + "' is read-only");
        } else if (idx.size() != m->sig->params.size()) {
            error(p, m->sig->params.empty() ? "Property '" + m->name + "' has no index"
                                            : "Property '" + m->name + "' needs an index in brackets");
        } else {
            Val v = memberCall(obj, m, idx, s->value, p);
            (void)v;
        }
        return true;
    };
    static const std::vector<Expr*> none;
    Scope* with = nullptr;
    switch (t->kind) {
    case ExprKind::Field:
        if (!instanceOf(t->left)) return false;
        {
            Val obj = expr(t->left);
            return write(obj, findMember(obj.type->classId, t->lower), t->text, none, t->pos);
        }
    case ExprKind::Name:
        // A bare name can be a property only if it was found through a with scope over an object.
        lookup(t->lower, &with);
        if (!with || !with->withLoc.type->isObject()) return false;
        return write(withObject(with), findMember(with->withLoc.type->classId, t->lower), t->text, none, t->pos);
    case ExprKind::Index: {
        // Brackets are tried in three ways: obj.Prop[i], Prop[i] inside a with, and obj[i] through
        // the default property. In the first two a property that takes an index consumes the
        // brackets itself.
        Expr* b = t->left;
        if (b->kind == ExprKind::Field && instanceOf(b->left)) {
            Val obj = expr(b->left);
            const ClassMember* m = findMember(obj.type->classId, b->lower);
            if (m && m->property && !m->sig->params.empty()) return write(obj, m, b->text, t->args, b->pos);
            if (!m || !m->property) return write(obj, m, b->text, t->args, b->pos);
            return false;  // an element of a property's value: not assignable, reported below
        }
        if (b->kind == ExprKind::Name) {
            lookup(b->lower, &with);
            if (with && with->withLoc.type->isObject()) {
                const ClassMember* m = findMember(with->withLoc.type->classId, b->lower);
                if (m && m->property && !m->sig->params.empty())
                    return write(withObject(with), m, b->text, t->args, b->pos);
                return false;
            }
        }
        // Reached when the part before the brackets is not itself a member of an object; if its
        // value is an object, the brackets index its default property, which may be inherited.
        if (!instanceOf(b)) return false;
        Val obj = expr(b);
        const ClassMember* m = findDefaultProperty(obj.type->classId);
        if (!m) {
            error(t->pos, "Class " + obj.type->name + " has no default property");
            return true;
        }
        return write(obj, m, m->name, t->args, t->pos);
    }
    default:
        return false;
    }
}

// ---- is, as, casts ----

Val Compiler::Impl::exprIsAs(Expr* e) {
    Val err;
    err.type = tError;
    bool isOp = e->op == Tok::KwIs;
    Val a = expr(e->left);
    if (a.type->isError) return err;
    // The right side has to be a plain name; anything else leaves s null and ends in an error
    // below.
    Symbol* s = e->right->kind == ExprKind::Name ? lookup(e->right->lower) : nullptr;
    // Exceptions are tested against exception classes by their own instruction, and only with is;
    // as on an exception falls through to the object error.
    if (isOp && a.type->kind == TypeKind::Exception && s && s->kind == SymKind::ExcClass) {
        int r = toReg(a);
        int t = temp();
        emit(OP_EXCIS, t, r, s->index);
        return result(tBool, t);
    }
    if (!a.type->isObject() || a.isTypeRef) {
        error(e->left->pos, "Object expected but " + typeName(a.type) + " found");
        return err;
    }
    if (!s || s->kind != SymKind::Type || !s->type->isObject()) {
        error(e->right->pos, "Class type expected");
        return err;
    }
    markUsed(s, false);
    int r = toReg(a);
    int t = temp();
    // Whether the two classes are related is not checked at compile time; the instruction gets the
    // class id to work with. The result is a boolean for is and the named class for as.
    emit(isOp ? OP_OBJIS : OP_OBJAS, t, r, s->type->classId);
    return result(isOp ? tBool : s->type, t);
}

// Turns a class name used as a value into a constant of a class reference type whose value is the
// class id. Other values pass through unchanged, so callers need not test first. Each conversion
// creates a new type, so such types must be compared by kind and classId, not by address.
Val Compiler::Impl::classNameValue(Val v) {
    if (!v.isTypeRef || !v.type->isObject()) return v;
    Type* ref = newType(TypeKind::ClassRef, "class of " + v.type->name);
    ref->classId = v.type->classId;
    ConstVal c;
    c.type = ref;
    c.i = v.type->classId;
    return constVal(c);
}

bool Compiler::Impl::classRefMember(Val base, const std::string& lower, const std::string& text,
                                    const std::vector<Expr*>& args, Pos p, Val& out) {
    // Handles members of a class named in the source or held in a reference. False means nothing
    // was compiled and out is untouched: the base is neither, or it is a named class with another
    // member, such as a constructor, which the caller must resolve.
    const bool named = base.isTypeRef && base.type->isObject();
    const bool held = !base.isTypeRef && base.type->kind == TypeKind::ClassRef;
    if (!named && !held) return false;
    // A class reference is represented by its class id, so its register can be passed as an
    // integer without emitting a conversion.
    auto asInteger = [&](Val v) {
        v = classNameValue(v);
        Val i;
        i.type = tInteger;
        i.reg = toReg(v);
        return i;
    };
    if (lower == "classname" && args.empty()) {
        // The name of a class written in the source is known now and becomes a string constant;
        // for a reference it depends on the value held at run time and needs a call.
        if (named) {
            ConstVal c;
            c.type = tString;
            c.s = base.type->name;
            out = constVal(c);
        } else {
            out = sysCall("ClassNameOf__", {asInteger(base)}, p);
        }
        return true;
    }
    if (lower == "inheritsfrom" && args.size() == 1) {
        // Converting the argument first lets both a class name and a class reference serve as the
        // ancestor.
        Val ancestor = classNameValue(expr(args[0]));
        if (ancestor.type->isError) {
            out = ancestor;
            return true;
        }
        if (ancestor.type->kind != TypeKind::ClassRef) {
            error(args[0]->pos, "Class type expected");
            out.type = tError;
            return true;
        }
        Val self = asInteger(base);
        out = sysCall("ClassInherits__", {self, asInteger(ancestor)}, p);
        return true;
    }
    if (!held) return false;
    // The lookup uses the class the reference was declared with, so a constructor introduced only
    // in a descendant is not found, even if the reference holds that descendant at run time.
    const ClassMember* m = findMember(base.type->classId, lower);
    if (m && m->constructor) {
        out = memberCall(base, m, args, nullptr, p);
        return true;
    }
    error(p, m ? "'" + m->name + "' needs an object of class " + classDefs[size_t(base.type->classId)].type->name +
                     ", not a class reference"
               : "Unknown identifier '" + text + "'");
    out.type = tError;
    return true;
}

Val Compiler::Impl::classCast(Type* t, Val v, Pos p) {
    Val err;
    err.type = tError;
    // Nil simply takes on the target class; no code is emitted for it.
    if (v.type->isNil) {
        v.type = t;
        return v;
    }
    if (!v.type->isObject() || v.isTypeRef) {
        error(p, "Invalid typecast from " + typeName(v.type) + " to " + typeName(t));
        return err;
    }
    int r = toReg(v);
    int out = temp();
    // Emits the same instruction as the as operator, for casts to an ancestor as well as to a
    // descendant.
    emit(OP_OBJAS, out, r, t->classId);
    return result(t, out);
}

}  // namespace engine
