// SPDX-License-Identifier: GPL-3.0-or-later
// Host classes on the script side: class and member registration, the object
// registry with generation-checked handles, and the HostCall accessors for
// objects, classes and untyped parameters.
#include "engine/scriptimpl.h"

#include <cstring>

namespace engine {

using detail::HostCallState;
using detail::ScriptImpl;

namespace {

// Keeps the host objects that scripts use in a table of slots and hands out 64-bit handles, with
// the slot number plus one in the low half and the slot's generation in the high half. adopt takes
// ownership and issues the handle; freeObject bumps the generation, so copies of the old handle
// stop resolving in objectAt. Classes live in a list whose index is the ClassId, with parent links
// that inherits follows. The HostCall accessors read and write these handles in the cells of a
// running call, and registerTObject uses them to supply the root class.
constexpr uint32_t slotOf(ObjectHandle h) { return uint32_t(h & 0xffffffffu) - 1; }
constexpr uint32_t generationOf(ObjectHandle h) { return uint32_t(h >> 32); }

[[noreturn]] void nilObject() { throw VmError{ExcAccessViolation, "Access to a nil object"}; }
[[noreturn]] void freedObject() { throw VmError{ExcAccessViolation, "Access to a freed object"}; }

}  // namespace

// ---- registry ----

HostObject* ScriptImpl::objectAt(ObjectHandle h) const {
    if (h == 0) return nullptr;
    // A low half of 0 wraps to the largest uint32_t here and is then turned away by the bounds
    // test below.
    uint32_t slot = slotOf(h);
    if (slot >= objects.size() || objects[slot].generation != generationOf(h)) return nullptr;
    return objects[slot].object.get();
}

ObjectHandle ScriptImpl::adopt(HostObject* o, ClassId cls) {
    if (!o) return 0;
    // An object already registered keeps its handle and class; cls is ignored, and no second owner
    // is created.
    if (o->m_script) return o->m_handle;
    // Owned from here on, so the object is deleted if growing the table throws.
    std::unique_ptr<HostObject> owned(o);
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = uint32_t(objects.size());
        objects.emplace_back();
    }
    ObjectSlot& s = objects[slot];
    s.object = std::move(owned);
    o->m_script = self;
    // Generation 2 in slot 5 gives 0x0000000200000006. Adding one to the slot keeps a valid handle
    // from ever being 0, which means nil.
    o->m_handle = (ObjectHandle(s.generation) << 32) | (ObjectHandle(slot) + 1);
    o->m_class = cls < 0 ? 0 : cls;
    ++liveObjects;
    return o->m_handle;
}

void ScriptImpl::freeObject(ObjectHandle h) {
    // Nil, unknown and already freed handles end here, so freeing twice does nothing.
    if (!objectAt(h)) return;
    ObjectSlot& s = objects[slotOf(h)];
    // The slot is free before the destructor runs: it may free other objects
    // (owned components, collection items) or look this one up again.
    std::unique_ptr<HostObject> dying = std::move(s.object);
    // This makes outstanding handles to the slot stale before it can be reused. On wrap-around the
    // count skips 0.
    if (++s.generation == 0) s.generation = 1;
    freeSlots.push_back(slotOf(h));
    --liveObjects;
    // Runs last, with the bookkeeping complete. The destructor may adopt objects and grow the
    // table, so s must not be used after this.
    dying.reset();
}

void ScriptImpl::freeAllObjects() {
    // The size is read again on every pass because destructors can change the table; slots already
    // emptied by an owner's destructor are passed over.
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].object) freeObject(objects[i].object->m_handle);
}

// A class counts as its own descendant. A negative or unknown cls gives false.
bool ScriptImpl::inherits(ClassId cls, ClassId ancestor) const {
    for (; cls >= 0 && size_t(cls) < classes.size(); cls = classes[size_t(cls)].parentId)
        if (cls == ancestor) return true;
    return false;
}

// ---- Script ----

void Script::addClass(std::string_view name, std::string_view parent) {
    auto& cs = m_impl->classes;
    HostClassReg r;
    r.name = std::string(name);
    r.lower = lowerCase(name);
    r.parent = std::string(parent);
    // Resolved at once: a parent that is not registered yet gives -1 here, so parents belong
    // before their children.
    r.parentId = classId(parent);
    if (r.parentId < 0 && !cs.empty()) r.parentId = 0;  // every class but TObject descends from it
    for (auto& c : cs)
        if (c.lower == r.lower) {
            // Replaced in place, so the index, and with it the ClassId held by members and
            // objects, stays the same.
            c = r;
            return;
        }
    cs.push_back(std::move(r));
}

void Script::addMethod(std::string_view className, std::string_view declaration, HostFunction function) {
    // The class id is looked up now and is -1 for an unknown class; the name is stored beside it.
    // The false marks a method, which has no setter.
    m_impl->members.push_back(
        {classId(className), std::string(className), false, std::string(declaration), std::move(function), {}});
}

void Script::addProperty(std::string_view className, std::string_view declaration, HostFunction get,
                         HostFunction set) {
    m_impl->members.push_back(
        {classId(className), std::string(className), true, std::string(declaration), std::move(get), std::move(set)});
}

void Script::addConstant(std::string_view name, int64_t value, std::string_view typeName) {
    m_impl->constants.push_back({std::string(name), value, std::string(typeName)});
}

HostObject* Script::object(ObjectHandle handle) const { return m_impl->objectAt(handle); }
ObjectHandle Script::adopt(HostObject* object, ClassId cls) { return m_impl->adopt(object, cls); }
void Script::freeObject(ObjectHandle handle) { m_impl->freeObject(handle); }

// Ignores case and returns -1 when nothing matches.
ClassId Script::classId(std::string_view name) const {
    std::string lower = lowerCase(name);
    auto& cs = m_impl->classes;
    for (size_t i = 0; i < cs.size(); ++i)
        if (cs[i].lower == lower) return ClassId(i);
    return -1;
}

std::string Script::className(ClassId cls) const {
    auto& cs = m_impl->classes;
    return cls >= 0 && size_t(cls) < cs.size() ? cs[size_t(cls)].name : std::string();
}

bool Script::inheritsFrom(ClassId cls, ClassId ancestor) const { return m_impl->inherits(cls, ancestor); }
size_t Script::objectCount() const { return m_impl->liveObjects; }

// ---- HostCall ----

namespace {

Cell& paramCell(HostCallState& st, int index) {  // index counts Self
    const HostBinding* b = st.binding;
    if (index < 0 || size_t(index) >= b->sig->params.size())
        throw VmError{ExcRangeError, "Host argument index out of range"};
    // Cell 0 holds the result, so arguments start at cell 1. Offsets are used instead of the index
    // because a parameter need not be one cell wide: offset 2 means cell 3.
    Cell& c = st.cells[1 + b->offsets[size_t(index)]];
    ParamMode m = b->sig->params[size_t(index)].mode;
    // The argument cell of a var or out parameter holds the address of the caller's variable.
    // Returning that variable by reference lets setObject write straight into it.
    if (m == ParamMode::Var || m == ParamMode::Out) return *static_cast<Cell*>(c.p);
    return c;
}

// Tells nil from stale: handle 0 comes back as nullptr for the caller to judge, while a handle
// whose object is gone raises.
HostObject* checkedObject(const ScriptImpl& s, ObjectHandle h) {
    if (h == 0) return nullptr;
    HostObject* o = s.objectAt(h);
    if (!o) freedObject();
    return o;
}

}  // namespace

HostObject* HostCall::object(int i) const {
    // Callers count the declared parameters from 0; selfShift steps over the hidden Self cell.
    return checkedObject(*m_state.impl, ObjectHandle(paramCell(m_state, i + m_state.binding->selfShift).i));
}

// Gives the raw handle without looking the object up, so a stale one does not raise here.
ObjectHandle HostCall::handle(int i) const {
    return ObjectHandle(paramCell(m_state, i + m_state.binding->selfShift).i);
}

ClassId HostCall::classRef(int i) const { return ClassId(paramCell(m_state, i + m_state.binding->selfShift).i); }

HostObject& HostCall::self() const {
    // In a constructor the first cell carries a class id, not a handle, so it must not be looked
    // up as an object.
    if (m_state.binding->selfShift == 0 || m_state.binding->constructor) nilObject();
    HostObject* o = checkedObject(*m_state.impl, ObjectHandle(paramCell(m_state, 0).i));
    if (!o) nilObject();
    return *o;
}

// Unlike self, this never raises for nil or a freed object, which is what lets Free ignore both.
ObjectHandle HostCall::selfHandle() const {
    if (m_state.binding->selfShift == 0 || m_state.binding->constructor) return 0;
    return ObjectHandle(paramCell(m_state, 0).i);
}

ClassId HostCall::constructedClass() const {
    return m_state.binding->constructor ? ClassId(paramCell(m_state, 0).i) : -1;
}

void HostCall::setObject(int i, ObjectHandle value) {
    paramCell(m_state, i + m_state.binding->selfShift).i = int64_t(value);
}

void HostCall::returnObject(HostObject* object, ClassId cls) {
    if (!object) {
        m_state.cells[0].i = 0;
        return;
    }
    // Only an unregistered object needs a class. The explicit cls wins, then the class being
    // constructed, then the declared result type; if none applies, adopt falls back to class 0.
    if (!object->script()) {
        if (cls < 0) cls = constructedClass();
        const Type* rt = m_state.binding->sig->result;
        if (cls < 0 && rt && rt->kind == TypeKind::Class) cls = rt->classId;
    }
    m_state.cells[0].i = int64_t(m_state.impl->adopt(object, cls));
}

void HostCall::returnHandle(ObjectHandle value) { m_state.cells[0].i = int64_t(value); }

}  // namespace engine

namespace engine::detail {

// TObject, the root of every host class.
void registerTObject(Script& s) {
    // Must come before the other registrations here: they look TObject up by name, and in an empty
    // class list it becomes class 0, the default parent.
    s.addClass("TObject", "");
    s.addType("TClass", "class of TObject");
    // No class is passed, so returnObject takes the constructed one: a descendant that uses this
    // constructor gets its own ClassId, not TObject's.
    s.addMethod("TObject", "constructor Create;", [](HostCall& c) { c.returnObject(new HostObject); });
    // Free on nil does nothing, as in Pascal; Destroy on nil is an error.
    s.addMethod("TObject", "procedure Free;", [](HostCall& c) { c.script().freeObject(c.selfHandle()); });
    s.addMethod("TObject", "procedure Destroy;", [](HostCall& c) { c.script().freeObject(c.self().handle()); });
    s.addMethod("TObject", "function ClassName: string;",
                [](HostCall& c) { c.returnString(c.script().className(c.self().classId())); });
    s.addMethod("TObject", "function ClassNameIs(const Name: string): Boolean;", [](HostCall& c) {
        c.returnBoolean(lowerCase(c.script().className(c.self().classId())) == lowerCase(c.string(0)));
    });
    s.addMethod("TObject", "function InheritsFrom(AClass: TClass): Boolean;", [](HostCall& c) {
        c.returnBoolean(c.script().inheritsFrom(c.self().classId(), c.classRef(0)));
    });
    // nil first, then free: a destructor that looks at the variable sees nil
    s.addFunction("procedure FreeAndNil(var Obj: TObject);", [](HostCall& c) {
        // Read first, because the next line overwrites the caller's variable that holds it.
        ObjectHandle h = c.handle(0);
        c.setObject(0, 0);
        c.script().freeObject(h);
    });
}

}  // namespace engine::detail
