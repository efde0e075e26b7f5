// Speed and memory of the text tree, each beside a baseline measured in the same run:
// - loading 100 MB of source-like text (lines of about 35 bytes) in 512 KiB blocks through the bulk
//   load, beside copying it into a std::string and appending it to __gnu_cxx::crope in 64-byte
//   chunks, and beside feeding the tree 64-byte chunks through Insert and Balance;
// - the memory the loaded structure takes per byte of text (measured in a child process);
// - single-byte insertions and removals at random places of a 10 MB tree, beside crope;
// - moving by line, the position of a place and finding line n in a 1,000,000-line tree.

#include <benchmark/benchmark.h>
#include <ext/rope>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/NTree.h"

namespace {

constexpr int32 kBlock = 512 * 1024;

// Source-like text: lines of 20 to 50 bytes (about 35 on average), indented, ending in LF. The
// same text at every size: a smaller one is the start of a bigger one.
const std::string &SourceText(size_t size)
{
    static std::string text;
    static std::map<size_t, std::string> prefixes;
    if (text.size() < size) {
        static const char *words[] = {"int", "return", "x", "count", "if", "(a", "b)", "+=", "1;", "{", "}", "//",
                                      "value", "->", "next", "while", "for", "i", "<", "n;", "char", "*p"};
        std::mt19937 random(42);
        text.clear();
        text.reserve(size + 64);
        while (text.size() < size) {
            size_t target = 20 + random() % 31;
            size_t start = text.size();
            text += "    ";
            while (text.size() - start < target - 1) {
                text += words[random() % (sizeof words / sizeof *words)];
                text += ' ';
            }
            text += '\n';
        }
        prefixes.clear();
    }
    std::string &prefix = prefixes[size];
    if (prefix.size() != size)
        prefix.assign(text, 0, size);
    return prefix;
}

// A new document's tree: an inner root over the seeded leaf LF LF.
nnode *NewTree()
{
    ntree *root = new ntree();
    root->child[0] = new ndata(root, 1);
    root->Resize();
    return root;
}

// Loads the text before the final sentinel, block after block, as a file load does.
nnode *LoadTree(const std::string &text)
{
    nnode *root = NewTree();
    for (size_t at = 0; at < text.size(); at += kBlock) {
        int32 n = static_cast<int32>(std::min<size_t>(kBlock, text.size() - at));
        static_cast<ntree *>(root)->Load(text.data() + at, n, root->len - 1);
    }
    Balance(&root);
    return root;
}

int32 DepthOf(const nnode *node)
{
    if (!node || node->type == 0)
        return node ? 1 : 0;
    const ntree *inner = static_cast<const ntree *>(node);
    return 1 + std::max(DepthOf(inner->child[0]), DepthOf(inner->child[1]));
}

void ReportShape(benchmark::State &state, const nnode *root)
{
    state.counters["depth"] = DepthOf(root);
    state.counters["leaves"] = root->leaves;
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

struct ChildFigures {
    double grown = -1;   // bytes of resident memory the build added
    double seconds = -1; // time the build took
};

// Runs build in a child process and measures how much its resident memory grew and how long it
// took, so that neither figure is hidden by memory the pools of this process already hold: this
// is a load into a fresh process, as when the editor opens its first big file.
template <typename Build>
ChildFigures MeasureInChild(Build build)
{
    ChildFigures figures;
    int fds[2];
    if (pipe(fds) != 0)
        return figures;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        long before = ResidentBytes();
        auto start = std::chrono::steady_clock::now();
        build();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        ChildFigures measured{static_cast<double>(ResidentBytes() - before), took.count()};
        ssize_t written = write(fds[1], &measured, sizeof measured);
        _exit(written == sizeof measured ? 0 : 1);
    }
    close(fds[1]);
    if (read(fds[0], &figures, sizeof figures) != sizeof figures)
        figures = ChildFigures();
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return figures;
}

void Report(benchmark::State &state, const ChildFigures &figures, size_t textSize)
{
    state.counters["bytes_per_text_byte"] = figures.grown / static_cast<double>(textSize);
    state.counters["MiB"] = figures.grown / (1 << 20);
    state.counters["cold_ms"] = figures.seconds * 1000;
}

constexpr size_t kLoadSize = 100u << 20;
constexpr size_t kEditSize = 10u << 20;

void BM_Memory_TreeLoad100MB(benchmark::State &state)
{
    const std::string &text = SourceText(kLoadSize);
    ChildFigures figures;
    for (auto _ : state)
        figures = MeasureInChild([&] { benchmark::DoNotOptimize(LoadTree(text)); });
    Report(state, figures, text.size());
}

void BM_Memory_StringCopy100MB(benchmark::State &state)
{
    const std::string &text = SourceText(kLoadSize);
    ChildFigures figures;
    for (auto _ : state)
        figures = MeasureInChild([&] {
            std::string *copy = new std::string(text);
            benchmark::DoNotOptimize(copy->data());
        });
    Report(state, figures, text.size());
}

void BM_Memory_CropeAppend100MB(benchmark::State &state)
{
    const std::string &text = SourceText(kLoadSize);
    ChildFigures figures;
    for (auto _ : state)
        figures = MeasureInChild([&] {
            __gnu_cxx::crope *rope = new __gnu_cxx::crope();
            for (size_t at = 0; at < text.size(); at += 64)
                rope->append(text.data() + at, std::min<size_t>(64, text.size() - at));
            benchmark::DoNotOptimize(rope);
        });
    Report(state, figures, text.size());
}

// A long session on a 10 MB text: a million edits of 1 to 64 bytes typed and as many removed at
// random places, then the document closed and reopened twenty times. Dropped nodes and places are
// reused, so the memory after the session stays near that of the first load (its baseline).
void BM_Memory_TreeLoad10MB(benchmark::State &state)
{
    const std::string &text = SourceText(kEditSize);
    ChildFigures figures;
    for (auto _ : state)
        figures = MeasureInChild([&] { benchmark::DoNotOptimize(LoadTree(text)); });
    Report(state, figures, text.size());
}

void BM_Memory_EditingSession10MB(benchmark::State &state)
{
    const std::string &text = SourceText(kEditSize);
    ChildFigures figures;
    for (auto _ : state) {
        figures = MeasureInChild([&] {
            nnode *root = LoadTree(text);
            std::mt19937 random(11);
            for (int edit = 0; edit < 1000000; edit++) {
                int32 n = 1 + static_cast<int32>(random() % 64);
                int32 at = 1 + static_cast<int32>(random() % static_cast<uint32>(root->len - 2));
                root->Insert(text.data() + at % (text.size() - 64), n, at);
                Balance(&root);
                int32 from = 1 + static_cast<int32>(random() % static_cast<uint32>(root->len - n - 2));
                root->Remove(from, from + n);
                Balance(&root);
            }
            for (int reopen = 0; reopen < 20; reopen++) {
                FreeTree(&root);
                root = LoadTree(text);
            }
            benchmark::DoNotOptimize(root);
        });
    }
    Report(state, figures, text.size());
}

void BM_Load100MB_TreeBulk(benchmark::State &state)
{
    const std::string &text = SourceText(kLoadSize);
    for (auto _ : state) {
        nnode *root = LoadTree(text);
        state.PauseTiming();
        ReportShape(state, root);
        FreeTree(&root);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64>(state.iterations()) * static_cast<int64>(text.size()));
}

void BM_Load100MB_StringCopy(benchmark::State &state)
{
    const std::string &text = SourceText(kLoadSize);
    for (auto _ : state) {
        std::string copy(text);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64>(state.iterations()) * static_cast<int64>(text.size()));
}

void BM_Load100MB_CropeAppend64(benchmark::State &state)
{
    const std::string &text = SourceText(kLoadSize);
    for (auto _ : state) {
        __gnu_cxx::crope rope;
        for (size_t at = 0; at < text.size(); at += 64)
            rope.append(text.data() + at, std::min<size_t>(64, text.size() - at));
        benchmark::DoNotOptimize(rope.size());
    }
    state.SetBytesProcessed(static_cast<int64>(state.iterations()) * static_cast<int64>(text.size()));
}

void BM_Load100MB_TreeInsert64(benchmark::State &state)
{
    const std::string &text = SourceText(kLoadSize);
    for (auto _ : state) {
        nnode *root = NewTree();
        for (size_t at = 0; at < text.size(); at += 64) {
            int32 n = static_cast<int32>(std::min<size_t>(64, text.size() - at));
            root->Insert(text.data() + at, n, root->len - 1);
            Balance(&root);
        }
        state.PauseTiming();
        ReportShape(state, root);
        FreeTree(&root);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64>(state.iterations()) * static_cast<int64>(text.size()));
}

std::vector<uint32> RandomNumbers(size_t count, uint32 seed)
{
    std::mt19937 random(seed);
    std::vector<uint32> numbers(count);
    for (uint32 &n : numbers)
        n = random();
    return numbers;
}

void BM_InsertByte10MB_Tree(benchmark::State &state)
{
    nnode *root = LoadTree(SourceText(kEditSize));
    std::vector<uint32> random = RandomNumbers(1 << 20, 7);
    size_t i = 0;
    for (auto _ : state) {
        int32 at = 1 + static_cast<int32>(random[i++ & (random.size() - 1)] % static_cast<uint32>(root->len - 2));
        char c = static_cast<char>('a' + (i & 15));
        root->Insert(&c, 1, at);
        Balance(&root);
    }
    ReportShape(state, root);
    FreeTree(&root);
}

void BM_InsertByte10MB_Crope(benchmark::State &state)
{
    const std::string &text = SourceText(kEditSize);
    __gnu_cxx::crope rope(text.data(), text.size());
    std::vector<uint32> random = RandomNumbers(1 << 20, 7);
    size_t i = 0;
    for (auto _ : state) {
        size_t at = random[i++ & (random.size() - 1)] % rope.size();
        rope.insert(at, static_cast<char>('a' + (i & 15)));
    }
}

void BM_RemoveByte10MB_Tree(benchmark::State &state)
{
    nnode *root = LoadTree(SourceText(kEditSize));
    std::vector<uint32> random = RandomNumbers(1 << 20, 8);
    size_t i = 0;
    for (auto _ : state) {
        int32 at = 1 + static_cast<int32>(random[i++ & (random.size() - 1)] % static_cast<uint32>(root->len - 2));
        root->Remove(at, at + 1);
        Balance(&root);
        if (root->len < 1000) {
            state.SkipWithError("text ran out");
            break;
        }
    }
    ReportShape(state, root);
    FreeTree(&root);
}

void BM_RemoveByte10MB_Crope(benchmark::State &state)
{
    const std::string &text = SourceText(kEditSize);
    __gnu_cxx::crope rope(text.data(), text.size());
    std::vector<uint32> random = RandomNumbers(1 << 20, 8);
    size_t i = 0;
    for (auto _ : state) {
        size_t at = random[i++ & (random.size() - 1)] % (rope.size() - 1);
        rope.erase(at, 1);
        if (rope.size() < 1000) {
            state.SkipWithError("text ran out");
            break;
        }
    }
}

// 1,000,000 lines of about 35 bytes.
const std::string &MillionLines()
{
    static std::string text;
    if (text.empty()) {
        const std::string &source = SourceText(40u << 20);
        size_t end = 0;
        for (int line = 0; line < 1000000; line++)
            end = source.find('\n', end) + 1;
        text = source.substr(0, end);
    }
    return text;
}

void BM_MoveByLine1M_Tree(benchmark::State &state)
{
    nnode *root = LoadTree(MillionLines());
    nplace *mark = root->FindNext(PLACE_LINE_MARK, -1, 1);
    for (auto _ : state) {
        nplace *next = root->FindNext(PLACE_LINE_MARK, mark->pos + 1, 1);
        mark = next ? next : root->FindNext(PLACE_LINE_MARK, -1, 1);
        benchmark::DoNotOptimize(mark);
    }
    FreeTree(&root);
}

void BM_MoveByLineUp1M_Tree(benchmark::State &state)
{
    nnode *root = LoadTree(MillionLines());
    nplace *mark = root->FindPrev(PLACE_LINE_MARK, root->len);
    for (auto _ : state) {
        nplace *prev = mark->pos > 0 ? root->FindPrev(PLACE_LINE_MARK, mark->pos - 1) : nullptr;
        mark = prev ? prev : root->FindPrev(PLACE_LINE_MARK, root->len);
        benchmark::DoNotOptimize(mark);
    }
    FreeTree(&root);
}

void BM_MoveByLine1M_StringScan(benchmark::State &state)
{
    const std::string &text = MillionLines();
    size_t at = 0;
    for (auto _ : state) {
        const void *hit = memchr(text.data() + at + 1, '\n', text.size() - at - 1);
        at = hit ? static_cast<size_t>(static_cast<const char *>(hit) - text.data()) : 0;
        benchmark::DoNotOptimize(at);
    }
}

void BM_FindLineN1M_Tree(benchmark::State &state)
{
    nnode *root = LoadTree(MillionLines());
    std::vector<uint32> random = RandomNumbers(1 << 16, 9);
    size_t i = 0;
    for (auto _ : state) {
        int32 n = 1 + static_cast<int32>(random[i++ & (random.size() - 1)] % 1000000);
        benchmark::DoNotOptimize(root->FindNext(PLACE_LINE_MARK, -1, n));
    }
    ReportShape(state, root);
    FreeTree(&root);
}

void BM_FindLineN1M_StringScan(benchmark::State &state)
{
    const std::string &text = MillionLines();
    std::vector<uint32> random = RandomNumbers(1 << 16, 9);
    size_t i = 0;
    for (auto _ : state) {
        uint32 n = 1 + random[i++ & (random.size() - 1)] % 1000000;
        const char *p = text.data();
        const char *end = p + text.size();
        for (uint32 line = 1; line < n && p; line++) {
            p = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
            if (p)
                p++;
        }
        benchmark::DoNotOptimize(p);
    }
}

void BM_LineOfPosition1M_Tree(benchmark::State &state)
{
    nnode *root = LoadTree(MillionLines());
    std::vector<uint32> random = RandomNumbers(1 << 16, 10);
    size_t i = 0;
    for (auto _ : state) {
        int32 at = static_cast<int32>(random[i++ & (random.size() - 1)] % static_cast<uint32>(root->len));
        benchmark::DoNotOptimize(root->Count(PLACE_LINE_MARK, 0, at));
    }
    FreeTree(&root);
}

void BM_CalcPlace1M_Tree(benchmark::State &state)
{
    nnode *root = LoadTree(MillionLines());
    std::vector<nplace *> places;
    for (int32 k = 0; k < 4096; k++) {
        nplace *place = new nplace(140);
        root->Attach(place, static_cast<int32>((static_cast<int64>(k) * 7919 * 4099) % root->len));
        places.push_back(place);
    }
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(places[i++ & 4095]->CalcPlace());
    FreeTree(&root);
    for (nplace *place : places)
        delete place;
}

// Removing one range that holds many positions (cursors, selection ends, view limits: places
// that survive a removal and move to its start), beside the same removal with none (the
// baseline): 1 MB holding 0 or 1054 positions, and 16 MB holding 100,000.
void BM_RemoveRangeWithPositions(benchmark::State &state)
{
    const int32 span = static_cast<int32>(state.range(0));
    const int32 count = static_cast<int32>(state.range(1));
    const std::string &text = SourceText(static_cast<size_t>(span) + (1 << 20));
    std::mt19937 random(5);
    for (auto _ : state) {
        state.PauseTiming();
        nnode *root = LoadTree(text);
        std::vector<nplace *> places;
        for (int32 k = 0; k < count; k++) {
            nplace *place = new nplace(PLACE_POSITION + k % 128);
            root->Attach(place, 1000 + static_cast<int32>(random() % static_cast<uint32>(span)));
            places.push_back(place);
        }
        state.ResumeTiming();
        root->Remove(1000, 1000 + span);
        Balance(&root);
        state.PauseTiming();
        for (nplace *place : places)
            if (place->CalcPlace() != 1000)
                state.SkipWithError("a position did not move to the start of the range");
        FreeTree(&root);
        for (nplace *place : places)
            delete place;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64>(state.iterations()) * span);
}

// A file of empty lines: a line mark on every byte.
void BM_Memory_TreeLoadEmptyLines10MB(benchmark::State &state)
{
    const std::string text(kEditSize, '\n');
    ChildFigures figures;
    for (auto _ : state)
        figures = MeasureInChild([&] { benchmark::DoNotOptimize(LoadTree(text)); });
    Report(state, figures, text.size());
}

}  // namespace

// The memory figures come first, while this process's pools are still empty.
BENCHMARK(BM_Memory_TreeLoad100MB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Memory_StringCopy100MB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Memory_CropeAppend100MB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Memory_TreeLoad10MB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Memory_EditingSession10MB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Memory_TreeLoadEmptyLines10MB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Load100MB_TreeBulk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Load100MB_StringCopy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Load100MB_CropeAppend64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Load100MB_TreeInsert64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InsertByte10MB_Tree)->Iterations(1000000);
BENCHMARK(BM_InsertByte10MB_Crope)->Iterations(1000000);
BENCHMARK(BM_RemoveByte10MB_Tree)->Iterations(1000000);
BENCHMARK(BM_RemoveByte10MB_Crope)->Iterations(1000000);
BENCHMARK(BM_MoveByLine1M_Tree);
BENCHMARK(BM_MoveByLineUp1M_Tree);
BENCHMARK(BM_MoveByLine1M_StringScan);
BENCHMARK(BM_FindLineN1M_Tree);
BENCHMARK(BM_FindLineN1M_StringScan)->Iterations(200);
BENCHMARK(BM_LineOfPosition1M_Tree);
BENCHMARK(BM_CalcPlace1M_Tree);
BENCHMARK(BM_RemoveRangeWithPositions)
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1054})
    ->Args({16 << 20, 0})
    ->Args({16 << 20, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
