// The answer parsing against a plain scan for the key separator (the floor) and against
// extracting the same identifiers with pugixml.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>
#include <string_view>

#include "keyid/KeyEnumeration.h"
#include "keyid/KeyIdConversion.h"

namespace {

// An answer in the runtime's layout, one hasp element per key.
std::string AnswerWithKeys(int keys)
{
    std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<hasp_info>\n";
    for (int i = 0; i < keys; ++i) {
        answer += "  <hasp>\n    <id>" + std::to_string(100000000 + i) + "</id>\n  </hasp>\n";
    }
    return answer + "</hasp_info>\n";
}

void OurParse(benchmark::State& state)
{
    const std::string answer = AnswerWithKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KeyIdList keyIds;
        AppendKeyIdsOfAnswer(answer, keyIds);
        benchmark::DoNotOptimize(keyIds.data());
        if (keyIds.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("wrong number of keys");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}

void SeparatorScanFloor(benchmark::State& state)
{
    const std::string answer = AnswerWithKeys(static_cast<int>(state.range(0)));
    const std::string_view text(answer);
    for (auto _ : state) {
        std::size_t separators = 0;
        for (std::size_t at = text.find("</hasp>"); at != std::string_view::npos; at = text.find("</hasp>", at + 7)) {
            ++separators;
        }
        benchmark::DoNotOptimize(separators);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}

void Pugixml(benchmark::State& state)
{
    const std::string answer = AnswerWithKeys(static_cast<int>(state.range(0)));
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
        if (keyIds.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("wrong number of keys");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}

} // namespace

BENCHMARK(OurParse)->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(SeparatorScanFloor)->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(Pugixml)->Arg(1)->Arg(10)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
