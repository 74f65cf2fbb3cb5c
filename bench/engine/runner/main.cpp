// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one script program as its own process, for the side-by-side comparison
// with other languages (compare.sh): linked with the engine alone, so that its
// start costs what a program of the engine's costs, not a benchmark library's.
//   bench_engine_script FILE [--count]   compiles and runs FILE, prints its output,
//                                        and on standard error the time and (with
//                                        --count) the number of VM instructions
//   bench_engine_script --disassemble FILE
#include "engine/engine.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int runScript(const char* path, bool count) {
    engine::Script s;
    // as trelvano-script does: the runtime library is declared as the program names it
    s.setLazyDeclarations(true);
    s.setCountInstructions(count);
    s.writeLine = [](std::string_view v) { std::cout << v << "\n"; };
    const auto t0 = std::chrono::steady_clock::now();
    try {
        if (!s.compile(readFile(path))) {
            for (auto& m : s.messages()) std::cerr << m.toString() << "\n";
            return 1;
        }
        s.runMain();
    } catch (const engine::ScriptRuntimeError& e) {
        std::cerr << "Runtime error: " << e.what() << "\n";
        return 3;
    }
    const auto t1 = std::chrono::steady_clock::now();
    std::cerr << "time " << std::chrono::duration<double>(t1 - t0).count() << " s";
    if (count) std::cerr << ", " << s.instructionCount() << " instructions";
    std::cerr << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--disassemble") == 0) {
        engine::Script s;
        s.writeLine = [](std::string_view) {};
        s.compile(readFile(argv[2]));
        for (auto& m : s.messages()) std::cerr << m.toString() << "\n";
        std::cout << s.disassemble();
        return 0;
    }
    if (argc < 2) {
        std::cerr << "usage: bench_engine_script FILE [--count] | --disassemble FILE\n";
        return 2;
    }
    return runScript(argv[1], argc >= 3 && std::strcmp(argv[2], "--count") == 0);
}
