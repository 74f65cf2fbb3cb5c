// SPDX-License-Identifier: GPL-3.0-or-later
// The host interface: registration, calls into the script, method references,
// re-entrant calls and errors crossing the boundary.
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using engine::HostCall;
using engine::Script;

// Fixture that ties a Script to the results its host functions record. The functions registered in
// the constructor capture `this`, so a Host must stay at its address and is not to be copied or
// moved. `script` is declared first and so destroyed last, after the method references in
// `timers`.
struct Host {
    Script script;
    std::vector<std::string> out;
    std::vector<engine::MethodRef> timers;

    Host() {
        // `packedMsg` builds the byte image of this declaration by hand: id at 0 to 3, dlc at 4,
        // data at 5 to 12, ext at 13. A change to a field's type or place here has to be made
        // there too.
        script.addType("TScriptMsg", "record id: LongWord; dlc: Byte; data: array [0..7] of Byte; ext: Boolean; end;");
        script.addType("TScriptTimerCallback", "Procedure of object");
        script.addFunction("procedure Write(const s: string);", [this](HostCall& c) { out.emplace_back(c.string(0)); });
        script.addFunction("function CreateTimer(callback: TScriptTimerCallback): Integer;", [this](HostCall& c) {
            timers.push_back(c.method(0));
            // The reference is stored before the result is worked out, so the returned number is
            // its index in `timers`: 0 for the first one, 1 for the second.
            c.returnInteger(int64_t(timers.size()) - 1);
        });
    }
    // Appends an empty main block, so callers pass declarations only, and rows in messages and
    // errors still count from the start of their text. The ASSERT returns from this helper alone;
    // a test goes on after a failed compile.
    void compile(const std::string& text) {
        bool ok = script.compile(text + "begin end.");
        std::string all;
        for (auto& m : script.messages()) all += m.toString() + "\n";
        ASSERT_TRUE(ok) << all;
    }
};

// Builds the 14 byte image that `callRecord` expects for TScriptMsg, without padding between
// fields. Elements missing from `data` are zero, so {0, 2} sets data[1] to 2 and clears the other
// six.
std::array<uint8_t, 14> packedMsg(uint32_t id, uint8_t dlc, std::array<uint8_t, 8> data, bool ext) {
    std::array<uint8_t, 14> b{};
    std::memcpy(b.data(), &id, 4);  // little endian, as the engine packs
    b[4] = dlc;
    std::memcpy(b.data() + 5, data.data(), 8);
    b[13] = ext ? 1 : 0;
    return b;
}

// One procedure gets two different images. The global `count` must go on from 1 to 2 between the
// calls, while the parameter is filled anew each time: the assignment msg.id := 0 at the end of
// the first call doesn't show in the second.
TEST(EngineHost, RecordCallSeesEveryFieldAndGlobalsPersist) {
    Host h;
    h.compile(R"(
var count: Integer;
function BoolToText(b: Boolean): string; begin if b then Result := 'ext' else Result := 'std'; end;
procedure OnMessage(msg: TScriptMsg);
begin
  Inc(count);
  Write(IntToStr(count) + ': ' + IntToHex(msg.id, 8) + ' ' + IntToStr(msg.dlc) + ' ' +
        IntToStr(msg.data[0]) + ' ' + IntToStr(msg.data[7]) + ' ' + BoolToText(msg.ext));
  msg.id := 0;
end;
)");
    int onMessage = h.script.findProc("onmessage");
    ASSERT_GE(onMessage, 0);
    // The id has all eight hex digits in use, and the last data byte is 255, so a wrong offset or
    // a sign error in a field would show in the written text.
    auto m = packedMsg(0x1ABCDEF0, 8, {1, 2, 3, 4, 5, 6, 7, 255}, true);
    h.script.callRecord(onMessage, m.data(), m.size());
    auto m2 = packedMsg(0x7FF, 0, {}, false);
    h.script.callRecord(onMessage, m2.data(), m2.size());
    EXPECT_EQ(h.out, (std::vector<std::string>{"1: 1ABCDEF0 8 1 255 ext", "2: 000007FF 0 0 0 std"}));
    // The image must match the record's size exactly. One byte less than the 14 is refused with an
    // exception, although the buffer behind the pointer is long enough.
    EXPECT_THROW(h.script.callRecord(onMessage, m.data(), 13), engine::ScriptRuntimeError);
}

TEST(EngineHost, RecordCallWithAConstParameter) {
    Host h;
    // A const record parameter is read with the same field and index syntax as a value parameter.
    // The sum takes one field from the start of the image and one from its middle: 40 + 2 gives
    // 42.
    h.compile("procedure OnMessage(const msg: TScriptMsg); begin Write(IntToStr(msg.id + msg.data[1])); end;\n");
    auto m = packedMsg(40, 2, {0, 2}, false);
    h.script.callRecord(h.script.findProc("OnMessage"), m.data(), m.size());
    EXPECT_EQ(h.out, (std::vector<std::string>{"42"}));
}

TEST(EngineHost, FindsProceduresRegardlessOfCase) {
    Host h;
    h.compile("procedure OnStart; begin Write('start'); end;\n"
              "procedure OnKey(key: Char); begin Write('key ' + key); end;\n"
              "procedure Outer; procedure Hidden; begin end; begin Hidden; end;\n");
    // `findProc` returns an index of 0 or more for a routine it finds and -1 otherwise. Each
    // spelling of a name must give the same index, so hosts may look up entry points without
    // knowing how the script writes them.
    EXPECT_GE(h.script.findProc("ONSTART"), 0);
    EXPECT_EQ(h.script.findProc("OnStart"), h.script.findProc("onstart"));
    EXPECT_EQ(h.script.findProc("OnStop"), -1);
    EXPECT_EQ(h.script.findProc("Hidden"), -1);  // nested routines are not entry points
    h.script.call(h.script.findProc("onStart"));
    // `callChar` is the call for a procedure with one Char parameter; the plain `call` above
    // passes no arguments.
    h.script.callChar(h.script.findProc("OnKey"), 'q');
    EXPECT_EQ(h.out, (std::vector<std::string>{"start", "key q"}));
}

TEST(EngineHost, MethodReferenceOutlivesTheCallThatPassedIt) {
    Host h;
    // OnStart passes @Tick to the host function, which keeps the reference in `timers`. The global
    // `n` counts the later calls, so the output shows that both of them work on the same script
    // state.
    h.compile("var n: Integer;\n"
              "procedure Tick; begin Inc(n); Write('tick ' + IntToStr(n)); end;\n"
              "procedure OnStart; begin CreateTimer(@Tick); end;\n");
    h.script.call(h.script.findProc("OnStart"));
    ASSERT_EQ(h.timers.size(), 1u);
    ASSERT_TRUE(h.timers[0].assigned());
    // OnStart has already returned here. The stored reference is called from outside any running
    // script code, as a timer would do it.
    h.timers[0].call();
    h.timers[0].call();
    EXPECT_EQ(h.out, (std::vector<std::string>{"tick 1", "tick 2"}));
}

TEST(EngineHost, UncaughtRuntimeErrorLeavesTheScriptUsable) {
    Host h;
    // `d` is never assigned and starts at 0, so the division fails at run time. The text written
    // before it stays in `out`: an error does not undo what the procedure has already done.
    h.compile("var d: Integer;\n"
              "procedure Bad; begin Write('before'); d := 10 div d; end;\n"
              "procedure Good; begin Write('good'); end;\n");
    try {
        h.script.call(h.script.findProc("Bad"));
        // Reached only when the call returns normally, so a missing exception cannot pass
        // unnoticed.
        FAIL() << "no exception";
    } catch (const engine::ScriptRuntimeError& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
        // Bad stands in the second line of the script, after the var line, and rows count from 1.
        EXPECT_EQ(e.row(), 2);
    }
    // The same compiled script is called again without a new compile, which shows that the error
    // left no half-finished call behind.
    h.script.call(h.script.findProc("Good"));
    EXPECT_EQ(h.out, (std::vector<std::string>{"before", "good"}));
}

TEST(EngineHost, ReentrantCallFromAHostFunction) {
    // a loopback: sending from OnMessage delivers to OnMessage before Send returns
    Script s;
    std::vector<std::string> out;
    // Captured by reference below because the index exists only after compiling, while the host
    // functions have to be registered before it.
    int onMessage = -1;
    s.addType("TScriptMsg", "record id: LongWord; dlc: Byte; data: array [0..7] of Byte; ext: Boolean; end;");
    s.addFunction("procedure Write(const s: string);", [&](HostCall& c) { out.emplace_back(c.string(0)); });
    s.addFunction("procedure SendMessage(msg: TScriptMsg);", [&](HostCall& c) {
        // The packed image of the argument goes straight into the next call, so what `record`
        // returns has the layout that `callRecord` takes.
        s.callRecord(onMessage, c.record(0), c.recordSize(0));
    });
    ASSERT_TRUE(s.compile("var depth: Integer;\n"
                          "procedure OnMessage(msg: TScriptMsg);\n"
                          "var local: string;\n"
                          "begin\n"
                          "  local := 'id ' + IntToStr(msg.id);\n"
                          "  Inc(depth);\n"
                          "  if msg.id < 3 then begin msg.id := msg.id + 1; SendMessage(msg); end;\n"
                          "  Write(local + ' depth ' + IntToStr(depth));\n"
                          "end;\n"
                          "begin end."));
    onMessage = s.findProc("OnMessage");
    auto m = packedMsg(1, 0, {}, false);
    s.callRecord(onMessage, m.data(), m.size());
    // Ids 1, 2 and 3 nest, and the innermost call writes first. `depth` is global and already 3
    // when the first Write runs, so each line shows 3. `local` belongs to its own call and keeps
    // the id from before the increment, even though the procedure was entered again in between.
    EXPECT_EQ(out, (std::vector<std::string>{"id 3 depth 3", "id 2 depth 3", "id 1 depth 3"}));
}

// The hook runs during compilation, once for each routine in source order. An empty string accepts
// the routine; other text makes the compile fail with that text as the message.
TEST(EngineHost, VerifyHookSeesEveryRoutineAndItsError) {
    Script s;
    s.addType("TScriptMsg", "record id: LongWord; dlc: Byte; data: array [0..7] of Byte; ext: Boolean; end;");
    std::vector<engine::RoutineInfo> seen;
    s.setVerifyHook([&](const engine::RoutineInfo& r) -> std::string {
        // Keeps a copy, since the checks below read the routines after `compile` has returned.
        seen.push_back(r);
        // The name is compared first, so params[0] is read only for OnMessage, which is declared
        // with a parameter here.
        return r.name == "OnMessage" && r.params[0].mode != engine::ParamMode::Value
                   ? "Header for 'OnMessage' does not match."
                   : "";
    });
    EXPECT_FALSE(s.compile("function F(var a: Integer; const s: string; out c: Char): Boolean; begin Result := True; end;\n"
                           "procedure OnMessage(var msg: TScriptMsg); begin end;\n"
                           "begin end."));
    // F was accepted and OnMessage refused, yet both were handed to the hook. The order in `seen`
    // is the order of declaration.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "F");
    EXPECT_TRUE(seen[0].hasResult);
    EXPECT_EQ(seen[0].resultType, engine::TypeKind::Boolean);
    ASSERT_EQ(seen[0].params.size(), 3u);
    EXPECT_EQ(seen[0].params[0].mode, engine::ParamMode::Var);
    EXPECT_EQ(seen[0].params[0].type, engine::TypeKind::Integer);
    EXPECT_EQ(seen[0].params[1].mode, engine::ParamMode::Const);
    EXPECT_EQ(seen[0].params[1].type, engine::TypeKind::String);
    EXPECT_EQ(seen[0].params[2].mode, engine::ParamMode::Out);
    EXPECT_EQ(seen[0].params[2].type, engine::TypeKind::Char);
    EXPECT_EQ(seen[1].params[0].type, engine::TypeKind::Record);
    ASSERT_EQ(s.messages().size(), 1u);
    // The position is that of the routine's name: row 2, and column 11 because "procedure " takes
    // the first ten columns.
    EXPECT_EQ(s.messages()[0].toString(), "[Error] (2:11): Header for 'OnMessage' does not match.");
}

// The initial value 5 is applied by compiling, without running the main block. Two calls count to
// 6 and 7; after the second compile the count starts from 5 again and gives 6. The index is looked
// up anew for the new program.
TEST(EngineHost, RecompilingStartsGlobalsAfresh) {
    Host h;
    h.compile("var n: Integer = 5;\nprocedure P; begin Inc(n); Write(IntToStr(n)); end;\n");
    h.script.call(h.script.findProc("P"));
    h.script.call(h.script.findProc("P"));
    h.compile("var n: Integer = 5;\nprocedure P; begin Inc(n); Write(IntToStr(n)); end;\n");
    h.script.call(h.script.findProc("P"));
    EXPECT_EQ(h.out, (std::vector<std::string>{"6", "7", "6"}));
}

TEST(EngineHost, FaultyRegistrationTextIsACompileError) {
    Script s;
    // The parameter has no type. Registration itself reports nothing to the caller; the error
    // appears in the messages of the next compile, even for a program that never calls the
    // function.
    s.addFunction("procedure Broken(x: );", [](HostCall&) {});
    EXPECT_FALSE(s.compile("begin end."));
    ASSERT_FALSE(s.messages().empty());
    EXPECT_EQ(s.messages()[0].kind, engine::MessageKind::Error);
}

// Arguments are read by position from 0, one accessor for each kind. The two var parameters at
// positions 5 and 6 are also written, and the result goes back separately.
TEST(EngineHost, HostArgumentsOfEveryKind) {
    Script s;
    std::string got;
    s.addFunction("function Probe(i: Integer; c: Char; b: Boolean; d: Double; const t: string; var v: Integer; var w: string): Int64;",
                  [&](HostCall& c) {
                      got = std::to_string(c.integer(0)) + " " + c.character(1) + " " + (c.boolean(2) ? "T" : "F") + " " +
                            std::to_string(c.real(3)) + " " + std::string(c.string(4));
                      // Reads the variable's current value and writes the new one through the same
                      // position: 21 becomes 42 in the script's `v`.
                      c.setInteger(5, c.integer(5) * 2);
                      c.setString(6, "changed");
                      // 2 to the power of 40 does not fit in 32 bits, so the result shows that
                      // Int64 values come back whole.
                      c.returnInteger(int64_t(1) << 40);
                  });
    std::vector<std::string> out;
    // Receives the text of WriteLn; the script needs no host function of its own for output here.
    s.writeLine = [&](std::string_view v) { out.emplace_back(v); };
    ASSERT_TRUE(s.compile("var v: Integer; w: string; r: Int64;\n"
                          "begin v := 21; w := 'old'; r := Probe(-3, 'z', True, 0.5, 'text', v, w);\n"
                          "WriteLn(IntToStr(v) + ' ' + w + ' ' + IntToStr(r)); end."));
    s.runMain();
    // The six decimals come from std::to_string, which formats a double with a fixed number of
    // places.
    EXPECT_EQ(got, "-3 z T 0.500000 text");
    EXPECT_EQ(out, (std::vector<std::string>{"42 changed 1099511627776"}));
}

}  // namespace

namespace {

// A record argument larger than the host call's inline buffer is unpacked into
// heap memory; it must be released after every call (the leak checker of the
// sanitizer build sees it otherwise).
TEST(HostRecords, LargeRecordArgumentsAreReleasedAfterEachCall) {
    Script script;
    size_t seen = 0;
    // Indexes run from 0 to 299, so the image is 300 bytes long and the last element is at offset
    // 299.
    script.addType("TBig", "record a: array [0..299] of Byte; end;");
    script.addFunction("procedure Big(r: TBig);", [&](HostCall& c) {
        // Checks the last byte in each of the three calls, so an image that was cut short or
        // unpacked only the first time would fail.
        EXPECT_EQ(c.record(0)[299], 7);
        seen = c.recordSize(0);
    });
    ASSERT_TRUE(script.compile("var r: TBig; i: Integer; begin r.a[299] := 7; for i := 1 to 3 do Big(r); end."));
    script.runMain();
    EXPECT_EQ(seen, 300u);
}

}  // namespace

namespace {

TEST(EngineHost, EndlessReentryThroughTheHostEndsInStackOverflow) {
    // every call re-enters through the host: only the C++ stack bound stops it
    Script s;
    // Set after compiling, and read by the host function through the reference.
    int again = -1;
    int deepest = 0, depth = 0;
    s.addFunction("procedure Again;", [&](HostCall&) {
        // `depth` counts the host calls that are open at the moment, `deepest` the highest number
        // reached. Both live outside the script, so they can be read after the error.
        deepest = std::max(deepest, ++depth);
        // The destructor lowers `depth` also when `s.call` throws. Without it the count would not
        // be back at 0 after the stack overflow has passed through all the nested calls.
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth};
        s.call(again);
    });
    ASSERT_TRUE(s.compile("var n: Integer;\n"
                          "procedure Recurse; var t: string; begin t := 'x' + IntToStr(n); Inc(n); Again; end;\n"
                          "begin end."));
    again = s.findProc("Recurse");
    try {
        s.call(again);
        FAIL() << "no error";
    } catch (const engine::ScriptRuntimeError& e) {
        EXPECT_STREQ(e.what(), "Stack overflow");
    }
    // A lower limit only: nesting must be allowed to a useful depth, while the exact depth is left
    // open.
    EXPECT_GT(deepest, 16);
    EXPECT_EQ(depth, 0);
    // the bound starts afresh at the next outermost call
    int first = deepest;
    deepest = 0;
    // The second run must fail at the same depth as the first. If a failed call left part of the
    // bound used up, this run would stop earlier.
    EXPECT_THROW(s.call(again), engine::ScriptRuntimeError);
    EXPECT_EQ(deepest, first);
}

}  // namespace

namespace {

TEST(EngineHost, RecordCallPacksInt64AndEnumFields) {
    // the packed image the host sends and the one the engine unpacks agree on every width
    Script s;
    std::vector<std::string> out;
    s.addFunction("procedure Write(const s: string);", [&](HostCall& c) { out.emplace_back(c.string(0)); });
    // The image has 45 bytes: big takes 8, small 1, level 4 and bits 32. The enum has a value of
    // 300, which one byte could not hold.
    s.addType("TWide", "record big: Int64; small: ShortInt; level: (lvA, lvB = 300); bits: set of Byte; end;");
    ASSERT_TRUE(s.compile("procedure OnWide(w: TWide);\n"
                          "begin Write(IntToStr(w.big) + ' ' + IntToStr(w.small) + ' ' + IntToStr(Ord(w.level)));\n"
                          "  if (3 in w.bits) and (200 in w.bits) and not (4 in w.bits) then Write('bits'); end;\n"
                          "begin end."));
    std::array<uint8_t, 13 + 32> bytes{};
    // A set of Byte is 256 bits, with member n in byte n / 8 at bit n % 8. Member 3 is bit 3 of
    // the first byte; member 200 is bit 0 of byte 25, at offset 38 of the image. Member 4 stays
    // clear and must read as absent.
    bytes[13] = 1 << 3;
    bytes[13 + 200 / 8] = 1 << (200 % 8);
    int64_t big = -5000000000;
    std::memcpy(bytes.data(), &big, 8);
    bytes[8] = 0xFE;  // -2
    int32_t level = 300;
    std::memcpy(bytes.data() + 9, &level, 4);
    s.callRecord(s.findProc("OnWide"), bytes.data(), bytes.size());
    EXPECT_EQ(out, (std::vector<std::string>{"-5000000000 -2 300", "bits"}));
}

// Runs of scalars of one width (arrays, neighbouring fields) pack and unpack
// as the fields one by one would: every width, signs, runs longer and
// shorter than eight bytes, and a string field that breaks a run.
TEST(EngineHost, RecordImagesOfEveryWidthRoundTrip) {
    Script s;
    std::vector<std::string> out;
    s.addFunction("procedure Write(const s: string);", [&](HostCall& c) { out.emplace_back(c.string(0)); });
    s.addType("TInner", "record w: Word; t: ShortInt; end;");
    // The string `name` has no place in the packed image: the bytes of z follow directly on those
    // of c. It stands between scalars on purpose here, as the run of bytes has to go on correctly
    // behind it.
    s.addType("TMixed", "record b: array [0..10] of Byte; a: Byte; c: Char; name: string; z: Boolean;"
                        " s8: array [1..3] of ShortInt; s16: array [0..1] of SmallInt; u16: Word;"
                        " i32: array [0..1] of Integer; u32: Cardinal; f: array [0..1] of Single; d: Double;"
                        " q: array [0..1] of Int64; inner: array [0..1] of TInner; end;");
    std::vector<uint8_t> seen;
    // Copies the image, because the checks run after the call has ended.
    s.addFunction("procedure Look(r: TMixed);", [&](HostCall& c) { seen.assign(c.record(0), c.record(0) + c.recordSize(0)); });
    // Written back: a record without references (b, then s8, then w).
    s.addType("TRuns", "record b: array [0..10] of Byte; s8: array [1..3] of ShortInt; w: Word; end;");
    s.addFunction("procedure Flip(var r: TRuns);", [&](HostCall& c) {
        // Works on a copy of all 16 bytes and changes some of them, so the bytes left alone must
        // come back with the values the script gave them.
        std::vector<uint8_t> image(c.record(0), c.record(0) + c.recordSize(0));
        for (size_t k = 0; k < 11; ++k) image[k] = uint8_t(200 + k);
        image[11] = 0x80;  // s8[1] = -128
        // The script sets w to $34, which is the low byte at offset 14. With $12 as the high byte
        // the word becomes $1234, or 4660.
        image[15] = 0x12;  // high byte of w
        c.setRecord(0, image.data(), image.size());
    });
    ASSERT_TRUE(s.compile(
        "var r: TMixed; p: TRuns; k: Integer;\n"
        "procedure Fill;\n"
        "begin for k := 0 to 10 do r.b[k] := k + 1; r.a := 255; r.c := 'X'; r.name := 'skip'; r.z := True;\n"
        "  r.s8[1] := -1; r.s8[2] := 127; r.s8[3] := -128; r.s16[0] := -2; r.s16[1] := 32767; r.u16 := 65535;\n"
        "  r.i32[0] := -3; r.i32[1] := 2147483647; r.u32 := 4000000000; r.f[0] := 1.5; r.f[1] := -0.25; r.d := 2.5;\n"
        "  r.q[0] := -4; r.q[1] := 5000000000; r.inner[0].w := 513; r.inner[0].t := -5; r.inner[1].w := 7; r.inner[1].t := 6;\n"
        "end;\n"
        "procedure Run;\n"
        "begin Fill; Look(r);\n"
        "  for k := 0 to 10 do p.b[k] := k; p.s8[1] := 1; p.s8[2] := -2; p.s8[3] := 3; p.w := $34;\n"
        "  Flip(p);\n"
        "  Write(IntToStr(p.b[0]) + ' ' + IntToStr(p.b[10]) + ' ' + IntToStr(p.s8[1]) + ' ' + IntToStr(p.s8[2]) + ' '\n"
        "    + IntToStr(p.s8[3]) + ' ' + IntToStr(p.w));\n"
        "end;\n"
        "begin end."))
        << (s.messages().empty() ? "" : s.messages().front().toString());
    s.call(s.findProc("Run"));

    // b 11, a, c, z, s8 3, s16 4, u16 2, i32 8, u32 4, f 8, d 8, q 16, inner 2 x 3
    ASSERT_EQ(seen.size(), 11u + 3 + 3 + 4 + 2 + 8 + 4 + 8 + 8 + 16 + 6);
    // The first 31 bytes, up to i32, are written out by hand with the low byte first: -2 as
    // SmallInt is FE FF, and 32767 is FF 7F. The larger values are appended below.
    std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255, 'X', 1, 0xFF, 0x7F, 0x80,
                                     0xFE, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    // Appends a value's bytes as they lie in memory, so the expected image relies on a little
    // endian machine, like the memcpy calls in these tests.
    const auto append = [&](const auto& value) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        expected.insert(expected.end(), bytes, bytes + sizeof value);
    };
    append(uint32_t(4000000000u));
    append(1.5f);
    append(-0.25f);
    append(2.5);
    append(int64_t(-4));
    append(int64_t(5000000000));
    // The two inner records take 3 bytes each, with no padding: 513 is 1, 2 and -5 is FB, then 7
    // is 7, 0 and 6 stays 6.
    expected.insert(expected.end(), {1, 2, 0xFB, 7, 0, 6});
    EXPECT_EQ(seen, expected);
    // b[0] and b[10] come from the loop in Flip, 200 + 0 and 200 + 10. s8[2] and s8[3] were not
    // touched and keep -2 and 3.
    EXPECT_EQ(out, (std::vector<std::string>{"200 210 -128 -2 3 4660"}));
}

TEST(EngineHost, RecordsAreWrittenBackThroughVarParametersAndResults) {
    Script s;
    std::vector<std::string> out;
    s.addFunction("procedure Write(const s: string);", [&](HostCall& c) { out.emplace_back(c.string(0)); });
    s.addType("TPair", "record id: LongWord; flag: Boolean; data: array [0..1] of Byte; end;");
    s.addFunction("function MakePair(id: Integer): TPair;", [](HostCall& c) {
        const uint32_t id = uint32_t(c.integer(0));
        // Seven bytes: id at 0 to 3, flag at 4, data at 5 and 6. data[0] stays 0 and is what Bump
        // counts up.
        uint8_t image[7] = {};
        std::memcpy(image, &id, 4);
        image[4] = 1;
        image[6] = 0xAB;
        c.returnRecord(image, sizeof image);
    });
    s.addFunction("procedure Bump(var p: TPair);", [](HostCall& c) {
        uint8_t image[7];
        std::memcpy(image, c.record(0), sizeof image);
        // Offset 5 is data[0]. Two calls bring it from 0 to 2, which shows that each call sees
        // what the previous one wrote back.
        ++image[5];
        c.setRecord(0, image, sizeof image);
    });
    s.addFunction("procedure WrongSize(var p: TPair);", [](HostCall& c) {
        // Three bytes instead of seven. The mismatch becomes an exception that the script itself
        // can catch, and its message is the second line of the expected output.
        uint8_t image[3] = {};
        c.setRecord(0, image, sizeof image);
    });
    ASSERT_TRUE(s.compile("var p: TPair;\n"
                          "procedure Run;\n"
                          "begin p := MakePair(300); Bump(p); Bump(p);\n"
                          "  Write(IntToStr(p.id) + ' ' + IntToStr(Ord(p.flag)) + ' ' + IntToStr(p.data[0]) + ' ' + IntToStr(p.data[1]));\n"
                          "  try WrongSize(p) except on E: Exception do Write(E.Message) end;\n"
                          "end;\n"
                          "begin end."))
        << (s.messages().empty() ? "" : s.messages().front().toString());
    s.call(s.findProc("Run"));
    EXPECT_EQ(out, (std::vector<std::string>{"300 1 2 171", "Host record image does not match its type"}));
}

TEST(EngineHost, LiteralHookChecksAndResolvesLiteralArgumentsOnce) {
    // The hook sees each call's literals with the routine it stands in; its
    // errors and warnings point at the literal; its token reaches every run.
    Script s;
    std::vector<std::string> seen;
    std::vector<int32_t> tokens;
    // `siteToken` gives back the number that the literal hook chose for this place in the script
    // when it was compiled.
    s.addFunction("function Lookup(a: Integer; const Name: string; const Other: string): Integer;",
                  [&](HostCall& c) { tokens.push_back(c.siteToken()); c.returnInteger(0); });
    s.setLiteralHook([&](const engine::LiteralCall& call) {
        engine::LiteralVerdict v;
        std::string text = std::string(call.function) + " in " + std::string(call.routine) + ":";
        // Each entry pairs a parameter's position, counted from 0, with the literal's text. Only
        // string literals appear: the integers passed for `a` are not listed.
        for (auto& [param, value] : call.literals) text += " " + std::to_string(param) + "=" + std::string(value);
        seen.push_back(text);
        const std::string_view last = call.literals.back().second;
        // An index into `literals`, not a parameter position; it selects the literal that an error
        // or warning points at.
        v.at = call.literals.size() - 1;
        if (last == "bad")
            v.error = "unknown name 'bad'";
        else if (last == "odd")
            v.warning = "odd name";
        // `seen` already holds this call, so the first site gets 10 and the second 20.
        v.token = int32_t(seen.size()) * 10;
        return v;
    });
    const std::string body = "procedure Run;\n"
                             "var n: string; k: Integer;\n"
                             "begin n := 'x';\n"
                             "  k := Lookup(1, 'one', n);\n"
                             "  k := Lookup(2, n, n);\n"
                             "  k := Lookup(3, 'two', 'odd');\n"
                             "end;\n";
    ASSERT_TRUE(s.compile(body + "begin end."));
    // Three calls are compiled, but the hook runs for two. Lookup(2, n, n) passes no string
    // literal, so there is nothing to check.
    EXPECT_EQ(seen, (std::vector<std::string>{"Lookup in Run: 1=one", "Lookup in Run: 1=two 2=odd"}));
    ASSERT_EQ(s.messages().size(), 1u);
    // Row 6, column 25 is the opening quote of 'odd', the second literal of that call. A warning
    // leaves the compile successful.
    EXPECT_EQ(s.messages()[0].toString(), "[Warning] (6:25): odd name");
    s.call(s.findProc("Run"));
    s.call(s.findProc("Run"));
    // Both runs give the same tokens, in the order of the calls. The call without literals has no
    // token of its own and reads 0.
    EXPECT_EQ(tokens, (std::vector<int32_t>{10, 0, 20, 10, 0, 20}));

    seen.clear();
    EXPECT_FALSE(s.compile("procedure Run;\nvar k: Integer;\nbegin\n  k := Lookup(1, 'a', 'bad');\nend;\nbegin end."));
    ASSERT_FALSE(s.messages().empty());
    EXPECT_EQ(s.messages()[0].toString(), "[Error] (4:23): unknown name 'bad'");
}

TEST(EngineHost, RoutineWarningHookWarnsAtTheRoutineName) {
    Script s;
    s.setRoutineWarningHook([](const engine::RoutineInfo& r) {
        // rfind with position 0 tests for a prefix, and substr(10) cuts off the ten characters of
        // "OnMessage_", leaving 'Gone'. An empty result means no warning.
        return r.name.rfind("OnMessage_", 0) == 0 && r.name != "OnMessage_Known" ? "no message '" + r.name.substr(10) + "'"
                                                                                 : std::string();
    });
    ASSERT_TRUE(s.compile("procedure OnMessage_Known; begin end;\nprocedure OnMessage_Gone; begin end;\nbegin end."));
    ASSERT_EQ(s.messages().size(), 1u);
    EXPECT_EQ(s.messages()[0].toString(), "[Warning] (2:11): no message 'Gone'");
}

}  // namespace
