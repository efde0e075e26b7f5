// The document engine's speed and memory, each beside a baseline measured in the same run:
// loading 100 MB of C source through GetFile (beside a std::string and a crope), random single-byte
// insertions and removals in 10 MB through AddChar and Remove (beside crope), moving a cursor line
// by line, Pos of a place, locating line n, and saving 100 MB in each encoding (beside writing a
// std::string).
//
// The input files are generated into a temporary folder (ONDLE_BENCH_DIR, else /dev/shm when it
// exists, else the temporary directory) when the program starts and removed at its end.

#include <benchmark/benchmark.h>

#include <ext/rope>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "document/UBuffer.h"
#include "kit/storage/EntryRef.h"
#include "store/NTree.h"
#include "store/NTreeWalk.h"

namespace {

const size_t kBigSize = 100u << 20;   // the file to load and save
const size_t kEditSize = 10u << 20;   // the document edited at random places
const int32 kLines = 1000000;        // the document walked line by line

// A line of plausible C, 34 bytes on average with its line feed.
std::string CLine(std::mt19937 &random, int n)
{
    static const char *const forms[] = {
        "    int value%d = count * 3 + offset;\n",   "    if (p[%d] != 0) return -1;\n",
        "static char buf%d[64]; /* tmp */\n",    "    total += items[%d].size;\n",
        "    }  /* end of block %d */\n",        "#define LIMIT_%d 4096  /* bytes */\n",
        "    for (i = 0; i < %d; i++) {\n",       "    return total + %d; /* ok */\n",
    };
    char line[96];
    snprintf(line, sizeof(line), forms[random() % 8], n % 10000);
    return line;
}

struct Inputs {
    std::string folder;
    std::string bigPath;
    std::string big;  // the 100 MB text itself, for the baselines

    Inputs()
    {
        const char *dir = getenv("ONDLE_BENCH_DIR");
        std::string base = dir != nullptr ? dir
                           : std::filesystem::exists("/dev/shm")
                               ? "/dev/shm"
                               : std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/ondle-bench-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (mkdtemp(name.data()) == nullptr) {
            perror("mkdtemp");
            exit(1);
        }
        folder = name.data();
        std::mt19937 random(7);
        big.reserve(kBigSize + 128);
        for (int n = 0; big.size() < kBigSize; n++)
            big += CLine(random, n);
        bigPath = folder + "/big.c";
        std::ofstream(bigPath, std::ios::binary).write(big.data(), big.size());
    }
    ~Inputs() { std::filesystem::remove_all(folder); }
};

Inputs &In()
{
    static Inputs inputs;
    return inputs;
}

entry_ref RefFor(const std::string &path)
{
    size_t slash = path.rfind('/');
    return entry_ref(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str());
}

// Resident memory now: the tree's pools take their blocks straight from mmap, so the heap's
// own figures would miss them.
size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return (size_t)resident * (size_t)sysconf(_SC_PAGESIZE);
}

double PeakRssMiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A document holding text, loaded as a file would be.
std::unique_ptr<Buff> DocWith(const std::string &text, const std::string &leaf)
{
    std::string path = In().folder + "/" + leaf;
    std::ofstream(path, std::ios::binary).write(text.data(), text.size());
    auto doc = std::make_unique<Buff>();
    entry_ref ref = RefFor(path);
    doc->GetFromEnt(&ref);
    std::filesystem::remove(path);
    return doc;
}

std::string EditText()
{
    return In().big.substr(0, kEditSize);
}

// ---- loading ---------------------------------------------------------------------------

void BM_LoadGetFile(benchmark::State &state)
{
    entry_ref ref = RefFor(In().bigPath);
    double heap = 0;
    for (auto _ : state) {
        size_t before = ResidentBytes();
        auto doc = std::make_unique<Buff>();
        doc->GetFromEnt(&ref);
        // The first load takes its nodes from fresh pool blocks; later ones reuse the freed ones.
        if (heap == 0)
            heap = (double)(ResidentBytes() - before);
        benchmark::DoNotOptimize(doc->Size());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBigSize);
    state.counters["rss_bytes_per_text_byte"] = heap / kBigSize;
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_LoadGetFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadStdString(benchmark::State &state)
{
    for (auto _ : state) {
        std::ifstream in(In().bigPath, std::ios::binary);
        std::string text;
        text.resize(kBigSize + 64);
        in.read(text.data(), text.size());
        text.resize(in.gcount());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * kBigSize);
}
BENCHMARK(BM_LoadStdString)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadCrope(benchmark::State &state)
{
    double heap = 0;
    for (auto _ : state) {
        size_t before = ResidentBytes();
        FILE *in = fopen(In().bigPath.c_str(), "rb");
        __gnu_cxx::crope rope;
        char chunk[64];
        size_t got;
        while ((got = fread(chunk, 1, sizeof(chunk), in)) > 0)
            rope.append(chunk, got);
        fclose(in);
        heap = (double)(ResidentBytes() - before);
        benchmark::DoNotOptimize(rope.size());
    }
    state.SetBytesProcessed(state.iterations() * kBigSize);
    state.counters["rss_bytes_per_text_byte"] = heap / kBigSize;
}
BENCHMARK(BM_LoadCrope)->Unit(benchmark::kMillisecond)->Iterations(1);

// The editor of the goal: vim opening the file and going to its end, when it is installed. Run
// without a shell. (Its peak memory is not taken: a spawned child's maximum resident size counts
// the parent's pages it shared before exec.)
void BM_LoadVim(benchmark::State &state)
{
    const char *vim = "/usr/bin/vim";
    if (access(vim, X_OK) != 0) {
        state.SkipWithError("vim is not installed");
        return;
    }
    std::string path = In().bigPath;
    for (auto _ : state) {
        const char *argv[] = {"vim", "-u", "NONE", "-i", "NONE", "-n", "-es",
                              "-c", "normal G", "-c", "q!", path.c_str(), nullptr};
        pid_t child;
        if (posix_spawn(&child, vim, nullptr, nullptr, const_cast<char **>(argv), environ) != 0) {
            state.SkipWithError("cannot start vim");
            return;
        }
        int status;
        waitpid(child, &status, 0);
    }
    state.SetBytesProcessed(state.iterations() * kBigSize);
}
BENCHMARK(BM_LoadVim)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---- random edits ----------------------------------------------------------------------

void BM_AddCharRandom(benchmark::State &state)
{
    auto doc = DocWith(EditText(), "edit.c");
    std::mt19937 random(11);
    for (auto _ : state) {
        doc->MoveTo(Buff::kCursor, 1 + (int32)(random() % (doc->Size() - 1)));
        doc->AddChar(Buff::kCursor, "x", 1, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddCharRandom)->Iterations(1000000);

void BM_RemoveRandom(benchmark::State &state)
{
    auto doc = DocWith(EditText(), "edit.c");
    std::mt19937 random(13);
    for (auto _ : state) {
        int32 p = 1 + (int32)(random() % (doc->Size() - 2));
        doc->Remove(p, p + 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemoveRandom)->Iterations(1000000);

void BM_CropeInsertRandom(benchmark::State &state)
{
    std::string text = EditText();
    __gnu_cxx::crope rope(text.data(), text.size());
    std::mt19937 random(11);
    for (auto _ : state)
        rope.insert(random() % (rope.size() + 1), 'x');
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CropeInsertRandom)->Iterations(1000000);

void BM_CropeEraseRandom(benchmark::State &state)
{
    std::string text = EditText();
    __gnu_cxx::crope rope(text.data(), text.size());
    std::mt19937 random(13);
    for (auto _ : state)
        rope.erase(random() % rope.size(), 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CropeEraseRandom)->Iterations(1000000);

// ---- lines and places --------------------------------------------------------------------

std::unique_ptr<Buff> &LineDoc()
{
    static std::unique_ptr<Buff> doc;
    if (!doc) {
        std::mt19937 random(17);
        std::string text;
        for (int n = 0; n < kLines; n++)
            text += CLine(random, n);
        doc = DocWith(text, "lines.c");
    }
    return doc;
}

void BM_MoveByLine(benchmark::State &state)
{
    Buff &doc = *LineDoc();
    doc.MoveTo(Buff::kCursor, 1);
    for (auto _ : state) {
        doc.MoveBy(Buff::kCursor, 0, 1);
        if (doc.Pos(Buff::kCursor) >= doc.Size() - 1)
            doc.MoveTo(Buff::kCursor, 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveByLine)->Iterations(1000000);

// To the last line and back to the first (MSG_GO_BOTTOM, MSG_GO_TOP).
void BM_MoveByHalfAMillionLines(benchmark::State &state)
{
    Buff &doc = *LineDoc();
    doc.MoveTo(Buff::kCursor, 1);
    int32 lines = 500000;
    for (auto _ : state) {
        doc.MoveBy(Buff::kCursor, 0, lines);
        lines = -lines;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveByHalfAMillionLines);

// A step right along the middle of one line of 10 MB without a line break (a minified or binary
// file): the cursor's column is measured over the line up to it.
void BM_StepAlongATenMegabyteLine(benchmark::State &state)
{
    static std::unique_ptr<Buff> doc;
    if (!doc)
        doc = DocWith(std::string(10 << 20, 'x'), "one-line.min.js");
    doc->MoveTo(Buff::kCursor, 5 << 20);
    for (auto _ : state)
        doc->MoveBy(Buff::kCursor, 1, 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepAlongATenMegabyteLine)->Unit(benchmark::kMillisecond);

// Steps along one line of 10 MB without a line break, each beside the same step on a line of 40
// bytes (the baseline): right and left in the middle, right at the end, Home and End in the middle,
// and down from the middle of the long line onto a short line below it and back up.
enum LongStep { kRightMiddle, kLeftMiddle, kRightEnd, kHomeMiddle, kEndMiddle, kDownUp };

std::unique_ptr<Buff> &LongLineDoc()
{
    static std::unique_ptr<Buff> doc;
    if (!doc)
        doc = DocWith(std::string(10 << 20, 'x') + "\nshort line below\n", "long-line.min.js");
    return doc;
}

std::unique_ptr<Buff> &ShortLineDoc()
{
    static std::unique_ptr<Buff> doc;
    if (!doc) {
        std::string text;
        for (int n = 0; n < 1000; n++)
            text += "a line of forty bytes or so, like code.\n";
        doc = DocWith(text, "short-lines.c");
    }
    return doc;
}

void StepOn(benchmark::State &state, Buff &doc, int32 lineStart, int32 lineEnd)
{
    const int32 middle = lineStart + (lineEnd - lineStart) / 2;
    const LongStep kind = (LongStep)state.range(0);
    for (auto _ : state) {
        switch (kind) {
        case kRightMiddle:
            doc.MoveTo(Buff::kCursor, middle);
            doc.MoveBy(Buff::kCursor, 1, 0);
            break;
        case kLeftMiddle:
            doc.MoveTo(Buff::kCursor, middle);
            doc.MoveBy(Buff::kCursor, -1, 0);
            break;
        case kRightEnd:
            doc.MoveTo(Buff::kCursor, lineEnd - 1);
            doc.MoveBy(Buff::kCursor, 1, 0);
            break;
        case kHomeMiddle:
            doc.MoveTo(Buff::kCursor, middle);
            doc.MoveBy(Buff::kCursor, -65536, 0);
            break;
        case kEndMiddle:
            doc.MoveTo(Buff::kCursor, middle);
            doc.MoveBy(Buff::kCursor, 65536, 0);
            break;
        case kDownUp:
            doc.MoveTo(Buff::kCursor, middle);
            doc.MoveBy(Buff::kCursor, 0, 1);
            doc.MoveBy(Buff::kCursor, 0, -1);
            break;
        }
        benchmark::DoNotOptimize(doc.Pos(Buff::kCursor));
    }
    static const char *const names[] = {"right, middle", "left, middle", "right, end",
                                        "Home, middle", "End, middle", "down and up"};
    state.SetLabel(names[kind]);
}

void BM_StepOnTenMegabyteLine(benchmark::State &state)
{
    Buff &doc = *LongLineDoc();
    StepOn(state, doc, 1, 1 + (10 << 20));
}
BENCHMARK(BM_StepOnTenMegabyteLine)->DenseRange(kRightMiddle, kDownUp)->Unit(benchmark::kMicrosecond);

void BM_StepOnShortLine(benchmark::State &state)
{
    Buff &doc = *ShortLineDoc();
    StepOn(state, doc, 1 + 40 * 500, 1 + 40 * 500 + 39);
}
BENCHMARK(BM_StepOnShortLine)->DenseRange(kRightMiddle, kDownUp)->Unit(benchmark::kMicrosecond);

// A line step in a file of 1,000,000 empty lines, beside BM_MoveByLine on lines of C.
void BM_MoveByLineEmptyLines(benchmark::State &state)
{
    static std::unique_ptr<Buff> doc;
    if (!doc)
        doc = DocWith(std::string(kLines, '\n'), "empty-lines.txt");
    doc->MoveTo(Buff::kCursor, 1);
    for (auto _ : state) {
        doc->MoveBy(Buff::kCursor, 0, 1);
        if (doc->Pos(Buff::kCursor) >= doc->Size() - 1)
            doc->MoveTo(Buff::kCursor, 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveByLineEmptyLines)->Iterations(1000000);

void BM_PosOfAPlace(benchmark::State &state)
{
    Buff &doc = *LineDoc();
    doc.MoveTo(Buff::kSelStart, doc.Size() / 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.Pos(Buff::kSelStart));
}
BENCHMARK(BM_PosOfAPlace);

void BM_LocateLine(benchmark::State &state)
{
    Buff &doc = *LineDoc();
    std::mt19937 random(19);
    for (auto _ : state) {
        nplace *mark = doc.root->FindNext(PLACE_LINE_MARK, -1, 1 + (int32)(random() % kLines));
        benchmark::DoNotOptimize(mark->pos);
    }
}
BENCHMARK(BM_LocateLine);

// Baseline for the line walk: the next line feed in a std::string.
void BM_StringNextLine(benchmark::State &state)
{
    const std::string &text = In().big;
    size_t at = 0;
    for (auto _ : state) {
        at = text.find('\n', at + 1);
        if (at == std::string::npos)
            at = 0;
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_StringNextLine)->Iterations(1000000);

// A keystroke and the 60 lines of a frame around it, as a view reads them to draw (each line up to
// its break, at most 200 bytes of it): through a search from the root for every line's break and a
// fetch of its bytes, beside the same edit and copy on an array of lines (the baseline).
constexpr int32 kFrameLines = 60;

void BM_KeystrokeAndFrameLines_Descents(benchmark::State &state)
{
    Buff &doc = *LineDoc();
    std::mt19937 random(23);
    char line[256];
    for (auto _ : state) {
        const int32 top = 1 + (int32)(random() % (kLines - 2 * kFrameLines));
        nplace *mark = doc.root->FindNext(PLACE_LINE_MARK, -1, top + kFrameLines / 2);
        doc.MoveTo(Buff::kCursor, mark->pos + 3);
        doc.AddChar(Buff::kCursor, "x", 1, 0);
        nplace *first = doc.root->FindNext(PLACE_LINE_MARK, -1, top);
        int32 cur = first->pos + 1;
        int64 bytes = 0;
        for (int32 k = 0; k < kFrameLines; k++) {
            nplace *end = doc.root->FindNext(PLACE_LINE_MARK, cur, 1);
            if (end == nullptr)
                break;
            int32 n = end->pos + 1 - cur;
            bytes += doc.Fetch(line, n > 200 ? 200 : n, cur);
            cur = end->pos + 1;
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_KeystrokeAndFrameLines_Descents)->Iterations(100000);

// The same through one walk from the frame's first line mark, as the text renderer reads them.
void BM_KeystrokeAndFrameLines_Walk(benchmark::State &state)
{
    Buff &doc = *LineDoc();
    std::mt19937 random(23);
    char line[256];
    for (auto _ : state) {
        const int32 top = 1 + (int32)(random() % (kLines - 2 * kFrameLines));
        nplace *mark = doc.root->FindNext(PLACE_LINE_MARK, -1, top + kFrameLines / 2);
        doc.MoveTo(Buff::kCursor, mark->pos + 3);
        doc.AddChar(Buff::kCursor, "x", 1, 0);
        LineWalk walk(doc.root, top);
        int64 bytes = 0;
        for (int32 k = 0; k < kFrameLines; k++) {
            int32 n = walk.NextLine(line, 200);
            if (n < 0)
                break;
            bytes += n > 200 ? 200 : n;
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_KeystrokeAndFrameLines_Walk)->Iterations(100000);

void BM_KeystrokeAndFrameLines_Array(benchmark::State &state)
{
    std::vector<std::string> lines;
    std::mt19937 text(17);
    for (int n = 0; n < kLines; n++)
        lines.push_back(CLine(text, n));
    std::mt19937 random(23);
    char line[256];
    for (auto _ : state) {
        const int32 top = (int32)(random() % (kLines - 2 * kFrameLines));
        lines[top + kFrameLines / 2].insert(3, 1, 'x');
        int64 bytes = 0;
        for (int32 k = 0; k < kFrameLines; k++) {
            const std::string &l = lines[top + k];
            size_t n = l.size() > 200 ? 200 : l.size();
            memcpy(line, l.data(), n);
            bytes += n;
        }
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_KeystrokeAndFrameLines_Array)->Iterations(100000);

// ---- saving ----------------------------------------------------------------------------

void BM_Save(benchmark::State &state)
{
    static std::unique_ptr<Buff> doc;
    if (!doc) {
        doc = std::make_unique<Buff>();
        entry_ref ref = RefFor(In().bigPath);
        doc->GetFromEnt(&ref);
        doc->ref = RefFor(In().folder + "/saved.c");
    }
    doc->encoding = (int32)state.range(0);
    for (auto _ : state) {
        if (doc->PutToEnt() != 1)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * kBigSize);
    state.SetLabel(state.range(0) == 0 ? "Hex" : state.range(0) == 1 ? "BeOS/Unix" : "Dos/Windows");
}
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveStdString(benchmark::State &state)
{
    const std::string &text = In().big;
    std::string path = In().folder + "/string.c";
    for (auto _ : state) {
        FILE *out = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), out);
        fflush(out);
        fsync(fileno(out));  // the document's save syncs too
        fclose(out);
    }
    state.SetBytesProcessed(state.iterations() * kBigSize);
}
BENCHMARK(BM_SaveStdString)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
