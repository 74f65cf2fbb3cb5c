// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime library's strings classes for scripts: TStrings, TStringList
// and TBits. The behaviour lives in RtlStringList and RtlBits.
// Choices where Delphi's behaviour is unclear or unsafe:
// - TStrings.Create gives a plain list (never sorted, compares without case);
// - Strings[i] :=, Insert, Move and Values[] := on a sorted list raise
//   "Operation not allowed on sorted list" before changing anything (Delphi
//   adds an empty entry first when Values[] names a new entry);
// - Assign between two string lists makes an exact copy, Sorted, Duplicates
//   and CaseSensitive included; from a plain TStrings the list sorts and
//   filters as it adds;
// - Capacity beyond Delphi's MaxListSize and a TBits size beyond 2^28 raise
//   "Out of memory" instead of allocating.

#include "scriptlib/scriptclasses.h"

#include "engine/engine.h"
#include "scriptlib/rtlbits.h"
#include "scriptlib/rtlstringlist.h"

#include <new>
#include <stdexcept>

namespace {

using engine::HostCall;

// A host function where running out of memory is the list's own error (the
// engine turns the models' HostErrors into script exceptions itself).
template<class Function>
engine::HostFunction member(Function function, const char *outOfMemoryClass = "EListError")
{
    // The wrapper outlives this call, so it holds its own copy of the function. The class name is
    // held as a bare pointer, so it must stay valid as long as the script can call the member; the
    // literals passed in this file do.
    return [function, outOfMemoryClass](HostCall &c) {
        try {
            // Exceptions other than the two caught below pass through unchanged, script errors
            // raised by the body included.
            function(c);
        } catch (const std::bad_alloc &) {
            c.raise(outOfMemoryClass, "Out of memory");
        } catch (const std::length_error &) {
            // Standard containers throw length_error when asked for more than their max_size,
            // before they try to allocate. The script sees the same error for both.
            c.raise(outOfMemoryClass, "Out of memory");
        }
    };
}

// TStrings and TStringList are both backed by RtlStringList, so members registered under either
// name reach their object through this one helper.
RtlStringList &self(HostCall &c)
{
    return c.selfAs<RtlStringList>();
}

// Narrows to int, for parameters that the declarations give as Integer. Capacity and the TBits
// members pass c.integer on directly instead.
int intArgument(HostCall &c, int i)
{
    return int(c.integer(i));
}

std::string stringArgument(HostCall &c, int i)
{
    return std::string(c.string(i));
}

// An object to keep in the list: checked now (a freed one is an error), kept by handle.
engine::ObjectHandle objectArgument(HostCall &c, int i)
{
    // The result is dropped on purpose: the call is made for its check, which has to come before
    // the handle is taken.
    c.object(i);
    return c.handle(i);
}

// For object parameters that must not be nil. The return below dereferences the pointer, so this
// relies on raise leaving by an exception.
template<class T>
T &requiredArgument(HostCall &c, int i)
{
    T *object = c.objectAs<T>(i);
    if (!object)
        c.raise("EAccessViolation", "Access to a nil object");
    return *object;
}

// Each declaration is bound to a function that reads its arguments by position, counted from 0 in
// declaration order without Self. Changing the order of parameters in a declaration means changing
// the numbers in its body too.
void registerListMethods(engine::Script &script)
{
    // The false here and the true in TStringList.Create are what sets the two classes apart; both
    // make the same C++ type.
    script.addMethod("TStrings", "constructor Create;", [](HostCall &c) { c.returnObject(new RtlStringList(false)); });
    // The script gets the index that add reports, not one worked out from Count, since a sorted
    // list picks the position itself.
    script.addMethod("TStrings", "function Add(const S: string): Integer;",
                     member([](HostCall &c) { c.returnInteger(self(c).add(stringArgument(c, 0))); }));
    script.addMethod("TStrings", "function AddObject(const S: string; AObject: TObject): Integer;",
                     member([](HostCall &c) {
                         // Both arguments are read before add runs, so a freed object raises its
                         // error while the list is still unchanged.
                         c.returnInteger(self(c).add(stringArgument(c, 0), objectArgument(c, 1)));
                     }));
    script.addMethod("TStrings", "function AddPair(const Name, Value: string): TStrings;", member([](HostCall &c) {
                         RtlStringList &list = self(c);
                         // With '=' as the separator, Name 'a' and Value 'b' are stored as the
                         // single entry 'a=b'. Nothing is quoted: a separator inside Name goes in
                         // as it is.
                         list.add(stringArgument(c, 0) + list.nameValueSeparator + stringArgument(c, 1));
                         // Returns the list itself, not a copy, so a script can chain AddPair
                         // calls.
                         c.returnObject(&list);
                     }));
    // The index goes to the list as given; range checks are left to the model, here and in the
    // other index members.
    script.addMethod("TStrings", "procedure Insert(Index: Integer; const S: string);",
                     member([](HostCall &c) { self(c).insert(intArgument(c, 0), stringArgument(c, 1)); }));
    script.addMethod("TStrings", "procedure InsertObject(Index: Integer; const S: string; AObject: TObject);",
                     member([](HostCall &c) {
                         self(c).insert(intArgument(c, 0), stringArgument(c, 1), objectArgument(c, 2));
                     }));
    script.addMethod("TStrings", "procedure Delete(Index: Integer);",
                     member([](HostCall &c) { self(c).remove(intArgument(c, 0)); }));
    script.addMethod("TStrings", "procedure Clear;", member([](HostCall &c) { self(c).clear(); }));
    script.addMethod("TStrings", "procedure Exchange(Index1, Index2: Integer);",
                     member([](HostCall &c) { self(c).exchange(intArgument(c, 0), intArgument(c, 1)); }));
    script.addMethod("TStrings", "procedure Move(CurIndex, NewIndex: Integer);",
                     member([](HostCall &c) { self(c).move(intArgument(c, 0), intArgument(c, 1)); }));
    script.addMethod("TStrings", "function IndexOf(const S: string): Integer;",
                     [](HostCall &c) { c.returnInteger(self(c).indexOf(c.string(0))); });
    script.addMethod("TStrings", "function IndexOfName(const Name: string): Integer;",
                     [](HostCall &c) { c.returnInteger(self(c).indexOfName(c.string(0))); });
    // Searches by handle without the c.object check that objectArgument makes: the object is
    // merely compared, not stored or used.
    script.addMethod("TStrings", "function IndexOfObject(AObject: TObject): Integer;",
                     [](HostCall &c) { c.returnInteger(self(c).indexOfObject(c.handle(0))); });
    // A nil list raises EAccessViolation before anything is added.
    script.addMethod("TStrings", "procedure AddStrings(Strings: TStrings);", member([](HostCall &c) {
                         self(c).addStrings(requiredArgument<RtlStringList>(c, 0));
                     }));
    script.addMethod("TStrings", "function Equals(Strings: TStrings): Boolean;", [](HostCall &c) {
        const RtlStringList *other = c.objectAs<RtlStringList>(0);
        // Unlike AddStrings, nil is a valid argument here: the && stops before the dereference and
        // the answer is False.
        c.returnBoolean(other && self(c).equals(*other));
    });
    // BeginUpdate and EndUpdate belong in pairs; UpdateCount below lets a script read the current
    // count.
    script.addMethod("TStrings", "procedure BeginUpdate;", [](HostCall &c) { self(c).beginUpdate(); });
    script.addMethod("TStrings", "procedure EndUpdate;", [](HostCall &c) { self(c).endUpdate(); });
    // GetText and SetText call the same model functions as the Text property, so the two ways
    // cannot drift apart.
    script.addMethod("TStrings", "function GetText: string;",
                     member([](HostCall &c) { c.returnString(self(c).text()); }));
    script.addMethod("TStrings", "procedure SetText(const Text: string);",
                     member([](HostCall &c) { self(c).setText(c.string(0)); }));
    script.addMethod("TStrings", "procedure LoadFromFile(const FileName: string);",
                     member([](HostCall &c) { self(c).loadFromFile(stringArgument(c, 0)); }));
    script.addMethod("TStrings", "procedure SaveToFile(const FileName: string);",
                     member([](HostCall &c) { self(c).saveToFile(stringArgument(c, 0)); }));
    // A nil stream is refused before the list is touched, so its old contents stay.
    script.addMethod("TStrings", "procedure LoadFromStream(Stream: TStream);", member([](HostCall &c) {
                         self(c).loadFromStream(requiredArgument<RtlStream>(c, 0));
                     }));
    script.addMethod("TStrings", "procedure SaveToStream(Stream: TStream);", member([](HostCall &c) {
                         self(c).saveToStream(requiredArgument<RtlStream>(c, 0));
                     }));
}

// The first function given to addProperty reads and the second writes. In an indexed property the
// index is argument 0 and the new value argument 1; without an index the new value is argument 0.
void registerListProperties(engine::Script &script)
{
    // With no second function the property is read-only, as are Names and UpdateCount.
    script.addProperty("TStrings", "property Count: Integer", [](HostCall &c) { c.returnInteger(self(c).count()); });
    // The word default in the declaration lets scripts write List[i] for List.Strings[i].
    script.addProperty(
        "TStrings", "property Strings[Index: Integer]: string; default",
        member([](HostCall &c) { c.returnString(self(c).at(intArgument(c, 0))); }),
        member([](HostCall &c) { self(c).put(intArgument(c, 0), stringArgument(c, 1)); }));
    // Objects are kept by handle: one freed meanwhile reads back as a stale reference.
    script.addProperty(
        "TStrings", "property Objects[Index: Integer]: TObject",
        member([](HostCall &c) { c.returnHandle(self(c).objectAt(intArgument(c, 0))); }),
        member([](HostCall &c) { self(c).putObject(intArgument(c, 0), objectArgument(c, 1)); }));
    script.addProperty(
        "TStrings", "property Text: string", member([](HostCall &c) { c.returnString(self(c).text()); }),
        member([](HostCall &c) { self(c).setText(c.string(0)); }));
    script.addProperty(
        "TStrings", "property CommaText: string", member([](HostCall &c) { c.returnString(self(c).commaText()); }),
        member([](HostCall &c) { self(c).setCommaText(c.string(0)); }));
    script.addProperty(
        "TStrings", "property DelimitedText: string",
        member([](HostCall &c) { c.returnString(self(c).delimitedText()); }),
        member([](HostCall &c) { self(c).setDelimitedText(c.string(0)); }));
    // The cast to uint8_t matters where char is signed: character 233 would otherwise be returned
    // as -23.
    script.addProperty(
        "TStrings", "property Delimiter: Char", [](HostCall &c) { c.returnInteger(uint8_t(self(c).delimiter)); },
        [](HostCall &c) { self(c).delimiter = c.character(0); });
    script.addProperty(
        "TStrings", "property QuoteChar: Char", [](HostCall &c) { c.returnInteger(uint8_t(self(c).quoteChar)); },
        [](HostCall &c) { self(c).quoteChar = c.character(0); });
    // AddPair reads this at the time of the call. Setting it changes the field alone; entries
    // already stored keep the separator they were built with.
    script.addProperty(
        "TStrings", "property NameValueSeparator: Char",
        [](HostCall &c) { c.returnInteger(uint8_t(self(c).nameValueSeparator)); },
        [](HostCall &c) { self(c).nameValueSeparator = c.character(0); });
    script.addProperty(
        "TStrings", "property StrictDelimiter: Boolean",
        [](HostCall &c) { c.returnBoolean(self(c).strictDelimiter); },
        [](HostCall &c) { self(c).strictDelimiter = c.boolean(0); });
    // A string and not a Char, so that a two-character break such as CR LF fits.
    script.addProperty(
        "TStrings", "property LineBreak: string", [](HostCall &c) { c.returnString(self(c).lineBreak); },
        [](HostCall &c) { self(c).lineBreak = stringArgument(c, 0); });
    script.addProperty(
        "TStrings", "property TrailingLineBreak: Boolean",
        [](HostCall &c) { c.returnBoolean(self(c).trailingLineBreak); },
        [](HostCall &c) { self(c).trailingLineBreak = c.boolean(0); });
    script.addProperty("TStrings", "property Names[Index: Integer]: string",
                       member([](HostCall &c) { c.returnString(self(c).name(intArgument(c, 0))); }));
    script.addProperty(
        "TStrings", "property ValueFromIndex[Index: Integer]: string",
        member([](HostCall &c) { c.returnString(self(c).valueFromIndex(intArgument(c, 0))); }),
        member([](HostCall &c) { self(c).setValueFromIndex(intArgument(c, 0), c.string(1)); }));
    // The index is a name here, so argument 0 is read as a string and the lookup is left to the
    // model.
    script.addProperty(
        "TStrings", "property Values[const Name: string]: string",
        member([](HostCall &c) { c.returnString(self(c).value(c.string(0))); }),
        member([](HostCall &c) { self(c).setValue(c.string(0), c.string(1)); }));
    // The requested number skips intArgument, leaving the size limit to setCapacity; the wrapper
    // covers an allocation that fails below that limit.
    script.addProperty(
        "TStrings", "property Capacity: Integer", [](HostCall &c) { c.returnInteger(self(c).capacity()); },
        member([](HostCall &c) { self(c).setCapacity(c.integer(0)); }));
    script.addProperty("TStrings", "property UpdateCount: Integer",
                       [](HostCall &c) { c.returnInteger(self(c).updateCount()); });
}

// Adds what TStringList has beyond the TStrings members registered above.
void registerStringList(engine::Script &script)
{
    // Declared before the Duplicates property that names it. The order of the names counts: their
    // ordinals 0, 1 and 2 are cast straight to RtlStringList::Duplicates and back.
    script.addType("TDuplicates", "(dupIgnore, dupAccept, dupError)");
    script.addMethod("TStringList", "constructor Create;", [](HostCall &c) { c.returnObject(new RtlStringList(true)); });
    script.addMethod("TStringList", "function Find(const S: string; var Index: Integer): Boolean;",
                     [](HostCall &c) {
                         // Starts at 0 so the script's variable receives a defined number whatever
                         // find does with it.
                         int index = 0;
                         const bool found = self(c).find(c.string(0), index);
                         // Written back whether or not the text was found, so Index is replaced in
                         // both cases.
                         c.setInteger(1, index);
                         c.returnBoolean(found);
                     });
    script.addMethod("TStringList", "procedure Sort;", member([](HostCall &c) { self(c).sort(); }));
    script.addProperty(
        "TStringList", "property Sorted: Boolean", [](HostCall &c) { c.returnBoolean(self(c).sorted()); },
        member([](HostCall &c) { self(c).setSorted(c.boolean(0)); }));
    // The enum travels as a plain integer in both directions, with no table between the two types.
    script.addProperty(
        "TStringList", "property Duplicates: TDuplicates",
        [](HostCall &c) { c.returnInteger(self(c).duplicates()); },
        [](HostCall &c) { self(c).setDuplicates(RtlStringList::Duplicates(c.integer(0))); });
    script.addProperty(
        "TStringList", "property CaseSensitive: Boolean",
        [](HostCall &c) { c.returnBoolean(self(c).caseSensitive()); },
        member([](HostCall &c) { self(c).setCaseSensitive(c.boolean(0)); }));
    // Sets a flag and nothing more: no object is freed at the moment of the assignment.
    script.addProperty(
        "TStringList", "property OwnsObjects: Boolean", [](HostCall &c) { c.returnBoolean(self(c).ownsObjects); },
        [](HostCall &c) { self(c).ownsObjects = c.boolean(0); });
}

// The counterpart of self for TBits, whose model is a different C++ type.
RtlBits &bits(HostCall &c)
{
    return c.selfAs<RtlBits>();
}

void registerBits(engine::Script &script)
{
    script.addMethod("TBits", "constructor Create;", [](HostCall &c) { c.returnObject(new RtlBits); });
    // Running out of memory in a TBits is reported as EBitsError, so the default class of member
    // is overridden here and for Bits.
    script.addProperty(
        "TBits", "property Size: Integer", [](HostCall &c) { c.returnInteger(bits(c).size()); },
        member([](HostCall &c) { bits(c).setSize(c.integer(0)); }, "EBitsError"));
    script.addProperty(
        "TBits", "property Bits[Index: Integer]: Boolean; default",
        member([](HostCall &c) { c.returnBoolean(bits(c).bit(c.integer(0))); }, "EBitsError"),
        member([](HostCall &c) { bits(c).setBit(c.integer(0), c.boolean(1)); }, "EBitsError"));
    script.addMethod("TBits", "function OpenBit: Integer;", [](HostCall &c) { c.returnInteger(bits(c).openBit()); });
}

} // namespace

// Adds members under the three class names; TDuplicates is the one type declared here. A new group
// of members needs its call in this list to reach scripts.
void registerRtlStrings(engine::Script &script)
{
    registerListMethods(script);
    registerListProperties(script);
    registerStringList(script);
    registerBits(script);
}
