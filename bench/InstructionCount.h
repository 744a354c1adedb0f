#pragma once

#include "BenchChecks.h"

#include <valgrind/callgrind.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <unistd.h>

// Instructions are what a machine's load cannot change. A figure in CPU
// time stretches with the load (shared caches, memory bandwidth, the
// kernel's page handling: writing fresh memory took three times the CPU
// time with 4 KB pages as with 2 MB ones, and a plain sine up to eight
// times its idle time on a loaded machine), and the plainest work measured
// beside it stretches by other amounts than the program does, so a ratio
// of the two lets a 2x slowdown through on a busy machine. The count of
// instructions the program and its reference execute does not move with
// the load at all, so a limit on their ratio can sit just above it.
//
// The processor's own counter is not to be had everywhere (virtual
// machines and containers often give none: `perf stat -e instructions`
// says "not supported"), so the counts come from valgrind's callgrind,
// which counts every instruction of every thread on any x86-64 machine: a
// benchmark runs a small case of its path again in this program under
// callgrind. Where valgrind is missing the benchmark fails, saying so: it
// cannot measure.
//
// In the program run under callgrind, countedPart() hands callgrind the
// count of each part under its name; run directly it only runs the part.

// The cases this program can run under callgrind, by name.
inline std::map<std::string, std::function<void()>>& instructionCases()
{
    static std::map<std::string, std::function<void()>> cases;
    return cases;
}

// Registers a case at start-up: KELVARY_INSTRUCTION_CASE(name) { ...body... }
#define KELVARY_INSTRUCTION_CASE(name)                                                                                \
    static void instructionCase_##name();                                                                             \
    [[maybe_unused]] static const bool instructionCaseRegistered_##name = [] {                                                         \
        instructionCases()[#name] = instructionCase_##name;                                                           \
        return true;                                                                                                  \
    }();                                                                                                              \
    static void instructionCase_##name()

// Runs part; under callgrind, its instructions (every thread's) are counted
// under name.
template <class Part>
void countedPart(const char* name, Part part)
{
    CALLGRIND_ZERO_STATS;
    part();
    CALLGRIND_DUMP_STATS_AT(name);
}

// The argument that runs a case instead of the benchmarks.
inline const std::string& instructionCaseArgument()
{
    static const std::string argument = "--kelvary-instruction-case=";
    return argument;
}

// Runs the case named on the command line, if one is; true when it did.
inline bool runInstructionCase(int argc, char** argv);

// The benchmark program's main runs the case instead of the benchmarks.
inline const bool instructionCaseRunsFromMain = [] {
    benchmarkSideRun() = runInstructionCase;
    return true;
}();

inline bool runInstructionCase(int argc, char** argv)
{
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg.rfind(instructionCaseArgument(), 0) != 0)
            continue;
        const auto found = instructionCases().find(arg.substr(instructionCaseArgument().size()));
        if (found == instructionCases().end())
            return std::fprintf(stderr, "no instruction case %s\n", arg.c_str()), true;
        found->second();
        return true;
    }
    return false;
}

// The instructions of each counted part of the case, by name, from one run
// of this program under callgrind; empty with why set when it could not be
// counted.
inline std::map<std::string, double> countInstructions(const std::string& caseName, std::string& why)
{
    std::map<std::string, double> counts;
    namespace fs = std::filesystem;
    if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
        why = "valgrind is not installed, and the processor's instruction counter is not used: the instructions "
              "cannot be counted";
        return counts;
    }
    char folder[] = "/tmp/kelvary-instructions-XXXXXX";
    if (!mkdtemp(folder)) {
        why = "no temporary folder for callgrind's output";
        return counts;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string out = std::string(folder) + "/callgrind.out";
    const std::string command = "valgrind --tool=callgrind --callgrind-out-file=" + out + " '" + self.string()
                                + "' " + instructionCaseArgument() + caseName + " >" + folder + "/log 2>&1";
    const int status = std::system(command.c_str());
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::ifstream dump(entry.path());
        std::string line, part;
        while (std::getline(dump, line)) {
            const std::string trigger = "desc: Trigger: Client Request: ";
            if (line.rfind(trigger, 0) == 0)
                part = line.substr(trigger.size());
            else if (!part.empty() && (line.rfind("totals: ", 0) == 0 || line.rfind("summary: ", 0) == 0))
                counts[part] = std::strtod(line.c_str() + line.find(' ') + 1, nullptr);
        }
    }
    if (status != 0 || counts.empty()) {
        std::ifstream log(std::string(folder) + "/log");
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        why = "callgrind could not count the case " + caseName + " (exit status " + std::to_string(status)
              + "): " + text.substr(text.size() > 600 ? text.size() - 600 : 0);
        counts.clear();
    }
    fs::remove_all(folder);
    return counts;
}

// Counts the case's parts (part, "program" unless named, and its reference,
// "reference" unless named) under callgrind and fails the benchmark when the
// part's instructions reach limitRatio times the reference's, or when they
// cannot be counted. Printed beside each other and kept as counters named
// after key. One case may hold several parts each with its own reference,
// so a program with a costly start (a window) is run under callgrind once.
inline void checkInstructionsAgainstReference(benchmark::State& state, const std::string& key,
                                              const std::string& caseName, const std::string& what,
                                              const std::string& referenceWhat, double limitRatio,
                                              const std::string& part = "program",
                                              const std::string& referencePart = "reference")
{
    // Google Benchmark may call a benchmark several times while it settles
    // its iterations: the count, which does not change, is made once.
    static std::map<std::string, std::pair<std::map<std::string, double>, std::string>> made;
    if (made.find(caseName) == made.end()) {
        std::string why;
        std::map<std::string, double> counts = countInstructions(caseName, why);
        made[caseName] = {std::move(counts), why};
    }
    const std::map<std::string, double>& counts = made[caseName].first;
    const std::string& why = made[caseName].second;
    const auto program = counts.find(part), reference = counts.find(referencePart);
    if (program == counts.end() || reference == counts.end()) {
        failBenchmarkCheck(state, what + ": " + (why.empty() ? "no program or reference part counted" : why));
        return;
    }
    const double ratio = program->second / std::max(reference->second, 1.0);
    std::printf("%s: %.4g instructions (callgrind); the reference, %s, %.4g in the same run: %.2f times it "
                "(limit %.2f)\n",
                what.c_str(), program->second, referenceWhat.c_str(), reference->second, ratio, limitRatio);
    state.counters[key + "_instructions"] = program->second;
    state.counters[key + "_reference_instructions"] = reference->second;
    state.counters[key + "_instructions_ratio"] = ratio;
    if (ratio >= limitRatio)
        failBenchmarkCheck(state, what + " executes " + std::to_string(ratio) + " times the instructions of "
                                      + referenceWhat + ", not under " + std::to_string(limitRatio) + " times");
}

// The instructions of a whole run of another program, every thread's from
// its first instruction to its exit, under callgrind: for a path that is a
// program's start, which a case of this program cannot hold. environment
// is put before the command ("NAME=value ..."). 0 with why set when the run
// could not be counted or did not end with exit code 0.
inline double countProgramInstructions(const std::string& environment, const std::string& commandLine,
                                       std::string& why)
{
    namespace fs = std::filesystem;
    if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
        why = "valgrind is not installed, and the processor's instruction counter is not used: the instructions "
              "cannot be counted";
        return 0.0;
    }
    char folder[] = "/tmp/kelvary-instructions-XXXXXX";
    if (!mkdtemp(folder)) {
        why = "no temporary folder for callgrind's output";
        return 0.0;
    }
    const std::string out = std::string(folder) + "/callgrind.out";
    const std::string command = "env " + environment + " valgrind --tool=callgrind "
                                "--callgrind-out-file=" + out + " " + commandLine + " >" + folder + "/log 2>&1";
    const int status = std::system(command.c_str());
    double total = 0.0;
    std::ifstream dump(out);
    std::string line;
    while (std::getline(dump, line))
        if (line.rfind("totals: ", 0) == 0 || line.rfind("summary: ", 0) == 0)
            total = std::strtod(line.c_str() + line.find(' ') + 1, nullptr);
    if (status != 0 || total <= 0.0) {
        std::ifstream log(std::string(folder) + "/log");
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        why = "callgrind could not count " + commandLine + " (exit status " + std::to_string(status)
              + "): " + text.substr(text.size() > 600 ? text.size() - 600 : 0);
        total = 0.0;
    }
    fs::remove_all(folder);
    return total;
}
