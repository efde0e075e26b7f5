// Classifying C++ the way the text renderer does it, line by line through FindString, beside a plain loop
// that does one character-table lookup per byte of the same text.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/Hash.h"
#include "syntax/Tokens.h"

namespace {

// About 10 MB of source that looks like ordinary C++: functions with declarations, loops, calls, numbers,
// strings with escapes, line and block comments, preprocessor lines and the odd HTML-ish comment.
const std::string &Corpus()
{
    // The text is built once, on the first call, and kept for the life of the process. The fixed
    // seed makes repeated runs of the same build measure the same bytes.
    static const std::string text = [] {
        std::mt19937 rng(12345);
        auto pick = [&](std::initializer_list<const char *> options) {
            // Both bounds of the distribution are included, hence the minus one: four options give
            // an index from 0 to 3.
            std::uniform_int_distribution<size_t> d(0, options.size() - 1);
            return *(options.begin() + d(rng));
        };
        auto number = [&] {
            std::uniform_int_distribution<int> d(0, 99999);
            return std::to_string(d(rng));
        };
        const char *names[] = {"count", "buffer", "fLength", "index", "result", "node", "place", "width",
                               "offset", "line", "cursor", "text", "view", "chunk", "total", "e"};
        auto name = [&] {
            std::uniform_int_distribution<size_t> d(0, std::size(names) - 1);
            return std::string(names[d(rng)]);
        };
        std::string out;
        // The loop stops at the first function that takes the text to 10 MB or beyond, so the
        // extra 4096 bytes leave room for that last function without another allocation.
        out.reserve(10 * 1024 * 1024 + 4096);
        while (out.size() < 10u * 1024 * 1024) {
            out += pick({"#include \"store/NTree.h\"\n", "#define MAX_LINE 200\n", "#if defined(DEBUG)\n",
                         "// A helper of the text tree; it keeps the counts of each node.\n"});
            out += "\n";
            out += pick({"static int32 ", "bool ", "void ", "float ", "const char *"});
            out += name() + "Of" + name() + "(const char *" + name() + ", int32 " + name() + ")\n{\n";
            for (int i = 0; i < 12; i++) {
                // Drawn before the switch, so a name is taken from the generator even for case 8,
                // which does not use it. Moving this line would change the whole text that
                // follows.
                std::string n = name();
                // The remainder runs from 0 to 8, one value for each case, so no default is
                // needed.
                switch (rng() % 9) {
                case 0: out += "    int32 " + n + " = " + number() + ";\n"; break;
                case 1: out += "    for (int32 i = 0; i < " + n + "; i++) {\n        " + name() + "[i] = 0x" + number() + "UL;\n    }\n"; break;
                case 2: out += "    if (" + n + " != NULL && " + name() + "->" + name() + " >= 1.5e-3) // check\n        return false;\n"; break;
                case 3: out += "    printf(\"%d items in \\\"" + n + "\\\"\\n\", " + name() + ");\n"; break;
                case 4: out += "    /* " + n + " is kept for the next pass */ " + name() + " += " + number() + ";\n"; break;
                case 5: out += "    double " + n + " = " + number() + ".25 * (" + name() + " - " + name() + ");\n"; break;
                case 6: out += "    switch (" + n + ") {\n    case 'x': break;\n    default: " + name() + "++;\n    }\n"; break;
                case 7: out += "    " + n + " = static_cast<uint32>(" + name() + " << 3) ^ " + name() + ";\n"; break;
                case 8: out += "    // <B>bold</B> and <A HREF=\"x.html\"> in a comment\n"; break;
                }
            }
            out += "    return " + name() + ";\n}\n\n";
        }
        return out;
    }();
    return text;
}

const std::vector<std::string_view> &Lines()
{
    // The views point into Corpus()'s string and own nothing. They stay valid because that string
    // is static and is not changed once built.
    static const std::vector<std::string_view> lines = [] {
        std::vector<std::string_view> v;
        std::string_view t = Corpus();
        size_t pos = 0;
        while (pos < t.size()) {
            size_t nl = t.find('\n', pos);
            // Text without a final newline still yields its last line: "ab\n\ncd" gives "ab", an
            // empty view and "cd". The newline itself is left out of each view.
            if (nl == std::string_view::npos)
                nl = t.size();
            v.push_back(t.substr(pos, nl - pos));
            pos = nl + 1;
        }
        return v;
    }();
    return lines;
}

void BM_ClassifyLines(benchmark::State &state)
{
    // Fetched before the timed loop, so generating and splitting the text are not measured.
    const auto &lines = Lines();
    InitHashTable();
    int64_t spans = 0;
    for (auto _ : state) {
        for (std::string_view line : lines) {
            const char *rest = line.data();
            int32 remaining = static_cast<int32>(line.size());
            // An empty line makes no call at all. For other lines the loop depends on FindString
            // setting end above 0, since end is the sole source of progress: with 10 bytes left
            // and an end of 4, the next call starts 4 bytes on with 6 left.
            while (remaining > 0) {
                int32 start = 0;
                int32 end = 0;
                int cls = FindString(rest, remaining, start, end);
                // Keeps the compiler from treating the class as an unused result.
                benchmark::DoNotOptimize(cls);
                spans++;
                rest += end;
                remaining -= end;
            }
        }
    }
    // Counts the whole corpus, newlines included, although the views omit them. Both benchmarks
    // use this same figure, so their bytes per second compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Corpus().size()));
    // The span count runs over all iterations, and kIsRate divides it by the measured time.
    state.counters["spans/s"] = benchmark::Counter(static_cast<double>(spans), benchmark::Counter::kIsRate);
}

void BM_TableLookupPerByte(benchmark::State &state)
{
    const auto &lines = Lines();
    for (auto _ : state) {
        uint32 sum = 0;
        for (std::string_view line : lines) {
            // Plain char may be signed, so the byte is cast before it indexes the table: 0xE9
            // would be -23 as a signed char but is 233 as uint8.
            for (char b : line)
                sum += chktab[static_cast<uint8>(b)];
            // Makes the running sum observable after each line, so the additions cannot be
            // dropped.
            benchmark::DoNotOptimize(sum);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Corpus().size()));
}

}  // namespace

BENCHMARK(BM_ClassifyLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableLookupPerByte)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
