// The answer parsing against two floors and against extracting the same identifiers with
// pugixml: a plain scan that only counts the key separators, and a scan that does the task's own
// work (find each <id>, read its decimal digits, append the number to a new list).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>

#include <string>
#include <string_view>

#include "keyid/KeyEnumeration.h"
#include "keyid/KeyIdConversion.h"

namespace {

// An answer in the runtime's layout, one hasp element per key.
std::string AnswerWithKeys(std::int64_t keys)
{
    std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<hasp_info>\n";
    for (std::int64_t i = 0; i < keys; ++i) {
        answer += "  <hasp>\n    <id>" + std::to_string(100000000 + i) + "</id>\n  </hasp>\n";
    }
    return answer + "</hasp_info>\n";
}

// The answer's real size goes into the report beside the throughput.
void Report(benchmark::State& state, const std::string& answer)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
    state.counters["answer_bytes"] = static_cast<double>(answer.size());
}

void ExpectKeys(benchmark::State& state, const KeyIdList& keyIds)
{
    if (keyIds.size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("wrong number of keys");
    }
}

void OurParse(benchmark::State& state)
{
    const std::string answer = AnswerWithKeys(state.range(0));
    for (auto _ : state) {
        KeyIdList keyIds;
        AppendKeyIdsOfAnswer(answer, keyIds);
        benchmark::DoNotOptimize(keyIds.data());
        if (keyIds.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("wrong number of keys");
        }
    }
    Report(state, answer);
}

void SeparatorScanFloor(benchmark::State& state)
{
    const std::string answer = AnswerWithKeys(state.range(0));
    const std::string_view text(answer);
    for (auto _ : state) {
        std::size_t separators = 0;
        for (std::size_t at = text.find("</hasp>"); at != std::string_view::npos; at = text.find("</hasp>", at + 7)) {
            ++separators;
        }
        benchmark::DoNotOptimize(separators);
    }
    Report(state, answer);
}

// The least that extracting the identifiers takes: each <id>, its decimal digits, a new list.
void SameWorkFloor(benchmark::State& state)
{
    const std::string answer = AnswerWithKeys(state.range(0));
    const std::string_view text(answer);
    for (auto _ : state) {
        KeyIdList keyIds;
        for (std::size_t at = text.find("<id>"); at != std::string_view::npos; at = text.find("<id>", at)) {
            at += 4;
            std::uint32_t keyId = 0;
            for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
                keyId = keyId * 10 + static_cast<std::uint32_t>(text[at] - '0');
            }
            keyIds.push_back(keyId);
        }
        benchmark::DoNotOptimize(keyIds.data());
        ExpectKeys(state, keyIds);
    }
    Report(state, answer);
}

void Pugixml(benchmark::State& state)
{
    const std::string answer = AnswerWithKeys(state.range(0));
    for (auto _ : state) {
        pugi::xml_document document;
        document.load_buffer(answer.data(), answer.size());
        KeyIdList keyIds;
        for (pugi::xml_node key : document.child("hasp_info").children("hasp")) {
            const std::uint32_t keyId = ReadKeyId(key.child_value("id"));
            if (keyId != 0) {
                keyIds.push_back(keyId);
            }
        }
        benchmark::DoNotOptimize(keyIds.data());
        ExpectKeys(state, keyIds);
    }
    Report(state, answer);
}

} // namespace

BENCHMARK(OurParse)->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(SeparatorScanFloor)->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(SameWorkFloor)->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(Pugixml)->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);

int main(int argc, char** argv)
{
    // glibc gives large blocks back to the system when they are freed, or keeps them, by
    // thresholds that move with the program's own history: an iteration that gets its lists from
    // fresh pages pays their page faults (about 1.6 ms at 100,000 keys), and one run of the same
    // code took 2.6 ms in some repetitions and 4.2 ms in others. Fixed thresholds keep every
    // block in the heap, alike for each parser and floor.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
