// SPDX-License-Identifier: GPL-3.0-or-later
// Host classes: members bound to C++, properties with and without index,
// inheritance, is/as, class references, untyped buffers, and the object
// registry (Free, use after free, freeing at unload, owners by handle).
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using engine::HostCall;
using engine::HostObject;
using engine::ObjectHandle;
using engine::Script;

// Number of Bag objects alive, SortedBag included; Owner objects are not counted. It is shared by
// the tests in this program, so each one has to leave it at 0 for the next.
int g_alive = 0;

// C++ side of TBag. `owner` holds a handle instead of a pointer, so it can outlast the object it
// names; it stays 0 unless NewBag sets it.
struct Bag : HostObject {
    std::vector<std::string> items;
    std::map<std::string, std::string> values;
    ObjectHandle owner = 0;
    Bag() { ++g_alive; }
    ~Bag() override { --g_alive; }
    virtual std::string kind() const { return "bag"; }
};

// Overrides only `kind`. The script method Kind is registered once, for TBag, and reaches this
// version through the virtual call.
struct SortedBag : Bag {
    std::string kind() const override { return "sorted"; }
};

// An object that frees what it owns when it is freed.
struct Owner : HostObject {
    // Handles, because the script may free a bag before its owner. The destructor then passes a
    // stale handle to `freeObject`, which frees nothing, where a stored pointer would be deleted
    // twice.
    std::vector<ObjectHandle> owned;
    ~Owner() override {
        for (ObjectHandle h : owned) script()->freeObject(h);
    }
};

// Fixture with the three host classes TBag, TSortedBag and TOwner. The Write function captures
// `this`, so a Host must not be copied or moved. Destroying it destroys the script and with it the
// objects the script still holds.
struct Host {
    Script script;
    std::vector<std::string> out;

    Host() {
        script.addFunction("procedure Write(const s: string);", [this](HostCall& c) { out.emplace_back(c.string(0)); });
        script.addFunction("function BoolToStr(b: Boolean): string;",
                           [](HostCall& c) { c.returnString(c.boolean(0) ? "True" : "False"); });
        script.addClass("TBag", "TObject");
        script.addClass("TSortedBag", "TBag");
        script.addClass("TOwner", "TObject");
        script.addConstant("bagLimit", 3);
        // `returnObject` hands the new object over to the script's registry. From then on it is
        // deleted by Free, by `freeObject`, or when the script is unloaded, not by code here.
        script.addMethod("TBag", "constructor Create;", [](HostCall& c) { c.returnObject(new Bag); });
        script.addMethod("TSortedBag", "constructor Create;", [](HostCall& c) { c.returnObject(new SortedBag); });
        script.addMethod("TBag", "function Add(const S: string): Integer;", [](HostCall& c) {
            auto& b = c.selfAs<Bag>();
            // `raise` does not return, so a full bag is left unchanged: the fourth Add stops
            // before the text is stored.
            if (int(b.items.size()) >= 3) c.raise("EListError", "Bag is full");
            b.items.emplace_back(c.string(0));
            c.returnInteger(int64_t(b.items.size()) - 1);
        });
        script.addMethod("TBag", "procedure Clear;", [](HostCall& c) { c.selfAs<Bag>().items.clear(); });
        // a failure deep in C++ code, away from the HostCall
        script.addMethod("TBag", "procedure Load;", [](HostCall&) { throw engine::HostError("EReadError", "Stream read error"); });
        script.addMethod("TBag", "function Kind: string;", [](HostCall& c) { c.returnString(c.selfAs<Bag>().kind()); });
        // Writes Count letters from 'A' on into the caller's variable, whatever its type: 3 gives
        // "ABC". `writeBuffer` checks the length against the variable and raises an error in the
        // script when it is too small.
        script.addMethod("TBag", "procedure Fill(var Buffer; Count: Integer);", [](HostCall& c) {
            std::string bytes;
            for (int i = 0; i < c.integer(1); ++i) bytes += char('A' + i);
            c.writeBuffer(0, bytes.data(), bytes.size());
        });
        script.addMethod("TBag", "function Sum(const Buffer; Count: Integer): Integer;", [](HostCall& c) {
            // Count decides how many bytes are copied out of the variable. They are added up as
            // unsigned values, so 250 counts as 250.
            std::vector<uint8_t> b(size_t(c.integer(1)));
            c.readBuffer(0, b.data(), b.size());
            int s = 0;
            for (uint8_t x : b) s += x;
            c.returnInteger(s);
        });
        // Registered with a getter alone, which makes the property read-only: an assignment to
        // Count is refused at compile time.
        script.addProperty("TBag", "property Count: Integer", [](HostCall& c) {
            c.returnInteger(int64_t(c.selfAs<Bag>().items.size()));
        });
        // The getter finds the index at position 0; the setter finds the index at 0 and the new
        // value at 1. Being the default property, it is also reached as B[0]. Both check the range
        // before they touch the vector, negative values included.
        script.addProperty("TBag", "property Items[Index: Integer]: string; default",
            [](HostCall& c) {
                auto& b = c.selfAs<Bag>();
                int64_t i = c.integer(0);
                if (i < 0 || i >= int64_t(b.items.size())) c.raise("EListError", "List index out of bounds (" + std::to_string(i) + ")");
                c.returnString(b.items[size_t(i)]);
            },
            [](HostCall& c) {
                auto& b = c.selfAs<Bag>();
                int64_t i = c.integer(0);
                if (i < 0 || i >= int64_t(b.items.size())) c.raise("EListError", "List index out of bounds (" + std::to_string(i) + ")");
                b.items[size_t(i)] = std::string(c.string(1));
            });
        // Reading uses the map's operator[], so a name that was never set gives an empty string
        // and is added to the map by the read.
        script.addProperty("TBag", "property Values[const Name: string]: string",
            [](HostCall& c) { c.returnString(c.selfAs<Bag>().values[std::string(c.string(0))]); },
            [](HostCall& c) { c.selfAs<Bag>().values[std::string(c.string(0))] = std::string(c.string(1)); });
        // `returnHandle` refers to an object that the script already holds, unlike `returnObject`,
        // which brings in a new one.
        script.addProperty("TBag", "property Owner: TOwner",
            [](HostCall& c) { c.returnHandle(c.selfAs<Bag>().owner); });
        script.addMethod("TOwner", "constructor Create;", [](HostCall& c) { c.returnObject(new Owner); });
        script.addMethod("TOwner", "function NewBag(AClass: TClass): TBag;", [](HostCall& c) {
            auto& o = c.selfAs<Owner>();
            // The class reference picks the C++ type: TSortedBag gives a SortedBag, and each other
            // class a plain Bag.
            auto* b = c.classRef(0) == c.script().classId("TSortedBag") ? new SortedBag : new Bag;
            b->owner = o.handle();
            // The class goes along with the object, so ClassName, `is` and `as` in the script see
            // TSortedBag although the function's declared type is TBag. The handle is stored after
            // the object has been handed over.
            c.returnObject(b, c.classRef(0));
            o.owned.push_back(b->handle());
        });
    }

    // Compiles and runs the main block; the runtime error text or "".
    std::string run(const std::string& text) {
        // Only a runtime error ends up in the returned text. A compile error fails the test
        // through the EXPECT below and still returns "", with the messages printed.
        try {
            bool ok = script.compile(text);
            if (ok) script.runMain();
            std::string all;
            for (auto& m : script.messages()) all += m.toString() + "\n";
            EXPECT_TRUE(ok) << all;
        } catch (const engine::ScriptRuntimeError& e) {
            return e.what();
        }
        return {};
    }
    // Expects the compile to fail and returns the first message of kind Error, passing over
    // warnings before it; "" when there is none.
    std::string firstError(const std::string& text) {
        EXPECT_FALSE(script.compile(text));
        for (auto& m : script.messages())
            if (m.kind == engine::MessageKind::Error) return m.text;
        return {};
    }
};

TEST(EngineClasses, MethodsPropertiesAndDefaultIndex) {
    Host h;
    EXPECT_EQ(h.run(R"(
var B: TBag; i: Integer;
begin
  B := TBag.Create;
  try
    B.Add('one'); i := B.Add('two');
    B[0] := 'first';
    B.Items[1] := B.Items[1] + '!';
    B.Values['k'] := 'v';
    Write(IntToStr(i) + ' ' + IntToStr(B.Count) + ' ' + B[0] + ' ' + B.Items[1] + ' ' + B.Values['k'] + ' ' + B.ClassName);
    with B do begin Clear; Add('w'); Write(Items[0] + IntToStr(Count)); Items[0] := 'x'; Write(B[0]); end;
    Write(IntToStr(bagLimit));
  finally
    B.Free;
  end;
end.)"), "");
    // The second Add returned index 1, and two items were counted. Inside `with B` the names
    // Clear, Add, Items and Count belong to the bag: after Clear and one Add it holds "w" with a
    // count of 1.
    EXPECT_EQ(h.out, (std::vector<std::string>{"1 2 first two! v TBag", "w1", "x", "3"}));
    // Checked while the script still exists, so the bag was deleted by B.Free and not by
    // unloading.
    EXPECT_EQ(g_alive, 0);
}

TEST(EngineClasses, InheritanceIsAsAndClassReferences) {
    Host h;
    EXPECT_EQ(h.run(R"(
var B: TBag; S: TSortedBag; O: TOwner; C: TClass; X: TObject;
begin
  O := TOwner.Create;
  B := O.NewBag(TSortedBag);
  Write(B.ClassName + ' ' + B.Kind);
  if B is TSortedBag then Write('is sorted');
  if not (B is TOwner) then Write('not owner');
  S := B as TSortedBag;
  S.Add('a');
  Write(IntToStr(TSortedBag(B).Count));
  X := S;
  Write(BoolToStr(X is TBag) + ' ' + BoolToStr(B.Owner = O) + ' ' + BoolToStr(Assigned(B)));
  C := TBag;
  Write(BoolToStr(B.InheritsFrom(C)) + ' ' + BoolToStr(B.ClassNameIs('tsortedbag')));
  Write(BoolToStr(C = TBag) + ' ' + BoolToStr(TSortedBag <> C) + ' ' + BoolToStr(C = TObject));
  if C = TBag then Write('same class');
  X := O;
  try
    B := X as TBag;
  except
    on E: EInvalidCast do Write(E.Message);
  end;
  O.Free;
  try
    S.Add('b');
  except
    on E: Exception do Write(E.ClassName + ': ' + E.Message);
  end;
end.)"), "");
    // B, S and X refer to one bag that the owner made. O.Free runs the Owner destructor, which
    // frees that bag too, so the later S.Add reaches a freed object and raises an exception the
    // script can catch.
    EXPECT_EQ(h.out, (std::vector<std::string>{"TSortedBag sorted", "is sorted", "not owner", "1", "True True True",
                                               "True True", "True True False", "same class", "Invalid class typecast",
                                               "EAccessViolation: Access to a freed object"}));
    EXPECT_EQ(g_alive, 0);
}

TEST(EngineClasses, UnfreedObjectsAreFreedAtUnloadInAnyOrder) {
    {
        // The inner block ends the Host's life before the last check, which covers the objects
        // freed by the script's destructor.
        Host h;
        EXPECT_EQ(h.run(R"(
var O: TOwner; B: TBag; i: Integer;
begin
  for i := 1 to 5 do TBag.Create;
  O := TOwner.Create;
  B := O.NewBag(TBag);
  B.Free;           // the owner's handle to it is stale now
  O.NewBag(TBag);
end.)"), "");
        // Five bags from the loop and the second one from NewBag are alive; the first one from
        // NewBag was freed. That makes 6, while `objectCount` includes the owner and gives 7.
        EXPECT_EQ(g_alive, 6);
        EXPECT_EQ(h.script.objectCount(), 7u);
        // Compiling frees the objects of the previous program. The owner's destructor calls
        // `freeObject` for its bags during this, and the counts must come out at 0 whichever of
        // them goes first.
        h.run("begin end.");  // recompiling unloads
        EXPECT_EQ(g_alive, 0);
        EXPECT_EQ(h.script.objectCount(), 0u);
        // Leaves objects alive on purpose, both owned and without an owner, for the destructor at
        // the end of the block.
        h.run("var O: TOwner; begin TBag.Create; O := TOwner.Create; O.NewBag(TBag); O.NewBag(TSortedBag); end.");
    }
    EXPECT_EQ(g_alive, 0);  // destroying the script frees the rest
}

TEST(EngineClasses, RuntimeErrors) {
    struct Case {
        const char* body;
        const char* error;
    };
    // Each body is a whole program, and "" means that it ends without an error. An unassigned
    // variable is nil, while a freed one keeps a stale handle; the two give different messages.
    // FreeAndNil turns the second state into the first.
    const Case cases[] = {
        {"var B: TBag; begin B.Add('x'); end.", "Access to a nil object"},
        {"var B: TBag; begin B := TBag.Create; B.Free; B.Clear; end.", "Access to a freed object"},
        {"var B: TBag; begin B := TBag.Create; B.Free; B.Free; end.", ""},  // a stale handle frees nothing
        {"var B: TBag; begin B.Free; end.", ""},                            // Free on nil does nothing
        {"var B: TBag; begin B := TBag.Create; FreeAndNil(B); FreeAndNil(B); B.Clear; end.", "Access to a nil object"},
        {"var B: TBag; begin B := TBag.Create; Write(B[2]); end.", "List index out of bounds (2)"},
        {"var B: TBag; begin B := TBag.Create; B.Add('1'); B.Add('2'); B.Add('3'); B.Add('4'); end.", "Bag is full"},
        {"var B: TBag; begin B := TObject.Create as TBag; end.", "Invalid class typecast"},
        {"var B: TBag; begin B := TBag(TObject.Create); B.Add('x'); end.", "Invalid class typecast"},
    };
    for (const Case& c : cases) {
        // A new Host for each case, so what a program leaves behind when it stops at an error is
        // freed before the next one and before the count is checked.
        Host h;
        EXPECT_EQ(h.run(c.body), c.error) << c.body;
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(EngineClasses, ExceptionClassesOfTheLibraryAreCaughtByAncestor) {
    Host h;
    EXPECT_EQ(h.run(R"(
var B: TBag;
begin
  B := TBag.Create;
  try B[5] := 'x'; except on E: EListError do Write('list: ' + E.Message); end;
  try raise EFOpenError.Create('no file'); except on E: EStreamError do Write(E.ClassName); end;
  try raise EReadError.Create('short'); except on E: Exception do if E is EStreamError then Write('stream'); end;
  try B.Load; except on E: EFilerError do Write(E.ClassName + ': ' + E.Message); end;
  B.Free;
end.)"), "");
    // EListError and EReadError were raised in C++ by name, and the script catches them as its own
    // classes. The others show handlers for an ancestor: EFOpenError under EStreamError, and the
    // EReadError from Load under EFilerError.
    EXPECT_EQ(h.out, (std::vector<std::string>{"list: List index out of bounds (5)", "EFOpenError", "stream",
                                               "EReadError: Stream read error"}));
}

TEST(EngineClasses, UntypedBuffersReadAndWriteThePackedValue) {
    Host h;
    EXPECT_EQ(h.run(R"(
type TRec = record a: Byte; b: Word; end;
var B: TBag; s: string; w: Integer; bytes: array [0..3] of Byte; d: array of Byte; r: TRec;
begin
  B := TBag.Create;
  s := '....';
  B.Fill(s, 3);
  Write(s);
  B.Fill(w, 4);
  Write(IntToHex(w, 8));
  B.Fill(bytes, 2);
  Write(IntToStr(bytes[0]) + ' ' + IntToStr(bytes[1]) + ' ' + IntToStr(bytes[2]));
  SetLength(d, 3); d[0] := 1; d[1] := 2; d[2] := 250;
  Write(IntToStr(B.Sum(d, 3)));
  r.a := 7; r.b := $0102;
  Write(IntToStr(B.Sum(r, 3)));
  try B.Fill(s, 5); except on E: ERangeError do Write(E.Message); end;
  B.Free;
end.)"), "");
    // Fill changes only Count bytes: the dot in "ABC." and the 0 in bytes[2] are left from before.
    // The integer reads 44434241 because 'A' is its lowest byte. The record has 3 bytes without
    // padding, so its sum is 7 + 2 + 1 = 10. The string holds 4 characters, and a Count of 5 is
    // refused.
    EXPECT_EQ(h.out, (std::vector<std::string>{"ABC.", "44434241", "65 66 0", "253", "10", "Buffer too small"}));
}

TEST(EngineClasses, CompileErrors) {
    struct Case {
        const char* body;
        const char* error;
    };
    // Nothing here is run; the compiler alone must find each error. That is why B can stay
    // unassigned in most bodies without a nil error getting in the way.
    const Case cases[] = {
        {"var B: TBag; begin B.Nothing; end.", "Unknown identifier 'Nothing'"},
        {"var B: TBag; begin B := TBag.Create; B.Count := 3; end.", "Property 'Count' is read-only"},
        {"var B: TBag; begin B.Items := 'x'; end.", "Property 'Items' needs an index in brackets"},
        {"var B: TBag; begin TBag.Clear; end.", "'Clear' needs an object of class TBag, not the class itself"},
        {"var B: TBag; begin B.Create; end.", "Constructor 'Create' is called on a class, as TBag.Create"},
        {"var B: TBag; O: TOwner; begin B := O; end.", "Type mismatch: expected TBag, found TOwner"},
        {"var B: TBag; begin if B is Integer then ; end.", "Class type expected"},
        {"var O: TOwner; begin O[0] := 'x'; end.", "Class TOwner has no default property"},
        {"procedure P(var X); begin end; begin end.", "Untyped parameters are not supported"},
        {"var B: TBag; begin B.Fill('abc', 3); end.", "Variable required"},
    };
    for (const Case& c : cases) {
        Host h;
        EXPECT_EQ(h.firstError(c.body), c.error) << c.body;
    }
}

}  // namespace

namespace {

TEST(EngineClasses, FaultyRegistrationsAreCompileErrors) {
    struct Case {
        const char* cls;
        const char* decl;
        const char* error;
    };
    const Case cases[] = {
        {"TNowhere", "procedure Go;", "Unknown class 'TNowhere' of host member 'procedure Go;'"},
        {"TBag", "procedure (;", "Invalid host member declaration 'procedure (;'"},
        {"TBag", "property Size", "Invalid host member declaration 'property Size'"},
        {"TBag", "function Pair: TPairRec;", "Unknown identifier 'TPairRec'"},
    };
    for (const Case& c : cases) {
        Host h;
        // `addMethod` reports no fault to its caller. The declaration is judged when a script is
        // compiled, so even an empty program fails, and the message names the declaration or the
        // unknown type.
        h.script.addMethod(c.cls, c.decl, [](HostCall&) {});
        EXPECT_EQ(h.firstError("begin end."), c.error) << c.decl;
    }
}

TEST(EngineClasses, InheritedConstructorMakesTheClassNamedInTheCall) {
    Host h;
    // TBigBag takes over TBag's constructor, which makes a plain Bag and names no class. The
    // object still gets the class written in the call, so ClassName gives TBigBag.
    h.script.addClass("TBigBag", "TBag");  // no constructor of its own
    EXPECT_EQ(h.run(R"(
var B: TBigBag;
begin
  B := TBigBag.Create;
  B.Add('x');
  Write(B.ClassName + ' ' + IntToStr(B.Count));
  B.Free;
end.)"), "");
    EXPECT_EQ(h.out, (std::vector<std::string>{"TBigBag 1"}));
}

TEST(EngineClasses, ObjectsInVariablesOfEveryKind) {
    Host h;
    EXPECT_EQ(h.run(R"(
type TPair = record name: string; bag: TBag; end;
var pair: TPair; bags: array of TBag; fixed: array [1..2] of TBag; i: Integer;

function Make(const first: string): TBag;
begin
  Result := TBag.Create;
  Result.Add(first);
end;

procedure Replace(var B: TBag; const text: string);
begin
  B.Free;
  B := Make(text);
end;

function Describe(B: TBag): string;
begin
  if B = nil then Result := 'nil' else Result := B[0] + '/' + IntToStr(B.Count);
end;

begin
  pair.name := 'p';
  pair.bag := Make('in record');
  SetLength(bags, 3);
  for i := 0 to 2 do bags[i] := Make('item ' + IntToStr(i));
  fixed[1] := bags[2];
  Replace(fixed[1], 'replaced');
  Write(Describe(pair.bag) + ' ' + Describe(bags[0]) + ' ' + Describe(fixed[1]) + ' ' + Describe(fixed[2]));
  with pair do Write(name + ' ' + bag[0]);
  with pair.bag do Write(IntToStr(Count));
  try Write(Describe(bags[2])); except on E: EAccessViolation do Write(E.Message); end;
  Write(Format('%s has %d', [bags[1].ClassName, bags[1].Count]));
end.)"), "");
    // fixed[1] and bags[2] name the same bag until Replace frees it and puts a new one into
    // fixed[1] through the var parameter. bags[2] keeps the old handle, so reading it raises the
    // access error. fixed[2] was never assigned and is nil.
    EXPECT_EQ(h.out, (std::vector<std::string>{"in record/1 item 0/1 replaced/1 nil", "p in record", "1",
                                               "Access to a freed object", "TBag has 1"}));
}

}  // namespace
