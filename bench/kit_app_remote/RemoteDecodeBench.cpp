// The messaging listener's decoder on the frames that cost it most: thousands of fields of nested
// empty messages (every nested item is unflattened and stripped of pointers), and millions of
// one-byte items (refused by the memory estimate before anything is built). Each beside the
// baseline of the same bytes unflattened alone, or copied.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "kit/app/RemoteFrame.h"

namespace {

void put_u32(std::string *out, uint32 value)
{
    for (int i = 0; i < 4; i++)
        *out += static_cast<char>(value >> (8 * i));
}

// `fields` fields of `items` empty nested messages each: 16 MB for 4096 x 250.
std::string nested_empty(int fields, int items)
{
    std::string flat = "OnM1";
    put_u32(&flat, 'TEST');
    put_u32(&flat, static_cast<uint32>(fields));
    for (int f = 0; f < fields; f++) {
        std::string name = "f" + std::to_string(f);
        put_u32(&flat, static_cast<uint32>(name.size()));
        flat += name;
        put_u32(&flat, B_MESSAGE_TYPE);
        put_u32(&flat, 0);
        put_u32(&flat, static_cast<uint32>(items));
        for (int k = 0; k < items; k++) {
            put_u32(&flat, 12);
            flat += "OnM1";
            put_u32(&flat, 0);
            put_u32(&flat, 0);
        }
    }
    return flat;
}

// One field of `count` one-byte items: a frame's worth holds over 150 MB once unflattened.
std::string one_byte_items(uint32 count)
{
    std::string flat = "OnM1";
    put_u32(&flat, 'MANY');
    put_u32(&flat, 1);
    put_u32(&flat, 1);
    flat += 'b';
    put_u32(&flat, B_INT8_TYPE);
    put_u32(&flat, 1);
    put_u32(&flat, count);
    for (uint32 i = 0; i < count; i++) {
        put_u32(&flat, 1);
        flat += 'x';
    }
    return flat;
}

void BM_DecodeNestedEmpty(benchmark::State &state)
{
    std::string flat = nested_empty(4096, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        BMessage message;
        status_t status = kit_private::decode_remote_message(flat.data(), flat.size(), &message);
        benchmark::DoNotOptimize(status);
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(flat.size()));
}
BENCHMARK(BM_DecodeNestedEmpty)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_BaselineUnflattenNestedEmpty(benchmark::State &state)
{
    std::string flat = nested_empty(4096, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        BMessage message;
        status_t status = message.Unflatten(flat.data(), static_cast<ssize_t>(flat.size()));
        benchmark::DoNotOptimize(status);
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(flat.size()));
}
BENCHMARK(BM_BaselineUnflattenNestedEmpty)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_RefuseOneByteItems(benchmark::State &state)
{
    std::string flat = one_byte_items((16u << 20) / 5 - 10);
    for (auto _ : state) {
        BMessage message;
        status_t status = kit_private::decode_remote_message(flat.data(), flat.size(), &message);
        if (status != B_BAD_DATA)
            state.SkipWithError("a frame of millions of one-byte items was taken");
        benchmark::DoNotOptimize(status);
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(flat.size()));
}
BENCHMARK(BM_RefuseOneByteItems)->Unit(benchmark::kMillisecond);

void BM_BaselineCopyFrame(benchmark::State &state)
{
    std::string flat = one_byte_items((16u << 20) / 5 - 10);
    std::vector<char> copy(flat.size());
    for (auto _ : state) {
        memcpy(copy.data(), flat.data(), flat.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(flat.size()));
}
BENCHMARK(BM_BaselineCopyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
