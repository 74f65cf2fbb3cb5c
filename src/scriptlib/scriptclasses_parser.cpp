// SPDX-License-Identifier: GPL-3.0-or-later
// The runtime library's parser class for scripts: TParser and its token
// constants.

#include "scriptlib/scriptclasses.h"

#include "engine/engine.h"
#include "scriptlib/rtlstreams.h"
#include "scriptlib/rtlparser.h"

#include <exception>
#include <memory>

using engine::HostCall;

namespace {

// The rest of the stream from its position on.
std::string readRest(RtlStream &stream)
{
    std::string text;
    char chunk[65536];
    for (;;) {
        const int64_t got = stream.read(chunk, sizeof chunk);
        if (got <= 0)
            break;
        text.append(chunk, size_t(got));
    }
    return text;
}

} // namespace

void registerRtlParser(engine::Script &script)
{
    script.addConstant("toEOF", RtlParser::toEOF, "Char");
    script.addConstant("toSymbol", RtlParser::toSymbol, "Char");
    script.addConstant("toString", RtlParser::toString, "Char");
    script.addConstant("toInteger", RtlParser::toInteger, "Char");
    script.addConstant("toFloat", RtlParser::toFloat, "Char");
    script.addConstant("toWString", RtlParser::toWString, "Char");

    script.addMethod("TParser", "constructor Create(Stream: TStream);", [](HostCall &c) {
        RtlStream *stream = c.objectAs<RtlStream>(0);
        if (!stream)
            c.raise("EAccessViolation", "Access to a nil object");
        int64_t origin = 0;
        std::string text;
        try {
            origin = streamPosition(*stream);
            text = readRest(*stream);
        } catch (const engine::HostError &) {
            throw; // the stream's own error class
        } catch (const std::exception &e) {
            c.raise("EStreamError", e.what());
        }
        auto parser = std::make_unique<RtlParser>(std::move(text), origin);
        parser->rewindOnFree(c.handle(0));
        c.returnObject(parser.release());
    });
    script.addProperty("TParser", "property Token: Char",
                       [](HostCall &c) { c.returnInteger(static_cast<unsigned char>(c.selfAs<RtlParser>().token())); });
    script.addProperty("TParser", "property FloatType: Char", [](HostCall &c) {
        c.returnInteger(static_cast<unsigned char>(c.selfAs<RtlParser>().floatType()));
    });
    script.addProperty("TParser", "property SourceLine: Integer",
                       [](HostCall &c) { c.returnInteger(c.selfAs<RtlParser>().sourceLine()); });
    script.addMethod("TParser", "function SourcePos: Int64;",
                     [](HostCall &c) { c.returnInteger(c.selfAs<RtlParser>().sourcePos()); });
    script.addMethod("TParser", "function NextToken: Char;", [](HostCall &c) {
        c.returnInteger(static_cast<unsigned char>(c.selfAs<RtlParser>().nextToken()));
    });
    script.addMethod("TParser", "function TokenString: string;",
                     [](HostCall &c) { c.returnString(c.selfAs<RtlParser>().tokenString()); });
    script.addMethod("TParser", "function TokenWideString: string;",
                     [](HostCall &c) { c.returnString(c.selfAs<RtlParser>().tokenString()); });
    script.addMethod("TParser", "function TokenInt: Int64;",
                     [](HostCall &c) { c.returnInteger(c.selfAs<RtlParser>().tokenInt()); });
    script.addMethod("TParser", "function TokenFloat: Double;",
                     [](HostCall &c) { c.returnReal(c.selfAs<RtlParser>().tokenFloat()); });
    script.addMethod("TParser", "function TokenComponentIdent: string;", [](HostCall &c) {
        c.returnString(c.selfAs<RtlParser>().tokenComponentIdent());
    });
    script.addMethod("TParser", "function TokenSymbolIs(const S: string): Boolean;", [](HostCall &c) {
        c.returnBoolean(c.selfAs<RtlParser>().tokenSymbolIs(c.string(0)));
    });
    script.addMethod("TParser", "procedure CheckToken(T: Char);",
                     [](HostCall &c) { c.selfAs<RtlParser>().checkToken(c.character(0)); });
    script.addMethod("TParser", "procedure CheckTokenSymbol(const S: string);",
                     [](HostCall &c) { c.selfAs<RtlParser>().checkTokenSymbol(c.string(0)); });
    script.addMethod("TParser", "procedure Error(const Ident: string);",
                     [](HostCall &c) { c.selfAs<RtlParser>().error(std::string(c.string(0))); });
    script.addMethod("TParser", "procedure ErrorStr(const Message: string);",
                     [](HostCall &c) { c.selfAs<RtlParser>().error(std::string(c.string(0))); });
}
