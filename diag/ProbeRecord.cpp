#include "diag/ProbeRecord.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string Line(const std::string& text)
{
    std::string line;
    for (char c : text) {
        line += (c == '\n' || c == '\r') ? ' ' : c; // a path never breaks the record
    }
    return line + "\n";
}

unsigned long long Number(const std::string& word)
{
    return std::strtoull(word.c_str(), nullptr, 10);
}

// The rest of the line behind the first n words.
std::string Rest(const std::string& line, int words)
{
    std::size_t at = 0;
    for (int i = 0; i < words && at != std::string::npos; ++i) {
        at = line.find(' ', at);
        if (at != std::string::npos) {
            ++at;
        }
    }
    return at == std::string::npos ? std::string() : line.substr(at);
}

// The line's words, split at blanks; no stream library, which would double the program's size.
class Words {
public:
    explicit Words(const std::string& line)
    {
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t start = line.find_first_not_of(" \t", at);
            if (start == std::string::npos) {
                break;
            }
            const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
            words_.push_back(line.substr(start, end - start));
            at = end;
        }
    }
    // The next word; empty behind the last (at(): a slip past the end throws rather than reads on).
    std::string Next() { return next_ < words_.size() ? words_.at(next_++) : std::string(); }

private:
    std::vector<std::string> words_;
    std::size_t next_ = 0;
};

void ReadLine(const std::string& line, ProbeRecord& record)
{
    Words words(line);
    const std::string kind = words.Next();
    if (kind == "step") {
        record.step = words.Next();
    } else if (kind == "load") {
        const std::string loaded = words.Next();
        const std::string error = words.Next();
        record.loadEnded = true;
        record.loaded = loaded == "1";
        record.loadError = static_cast<unsigned long>(Number(error));
    } else if (kind == "entry") {
        const std::string name = words.Next();
        const std::string bound = words.Next();
        record.entryPoints.push_back({name, bound == "1"});
    } else if (kind == "query") {
        const std::string asked = words.Next();
        const std::string status = words.Next();
        const std::string answered = words.Next();
        const std::string length = words.Next();
        const std::string pieces = words.Next();
        record.queryEnded = true;
        record.query.asked = asked == "1";
        record.query.status = static_cast<HaspStatus>(Number(status));
        record.query.answered = answered == "1";
        record.query.answerLength = static_cast<std::size_t>(Number(length));
        record.query.keyPieces = static_cast<std::size_t>(Number(pieces));
    } else if (kind == "key") {
        record.query.keyIds.push_back(static_cast<std::uint32_t>(Number(words.Next())));
    } else if (kind == "finished") {
        record.finished = true;
    } else if (kind == "crash") {
        const std::string code = words.Next();
        record.crashed = true;
        record.exceptionCode = static_cast<unsigned long>(Number(code));
        record.exceptionModule = Rest(line, 2);
    }
}

} // namespace

namespace probe_record {

std::string StepBegun(const char* step)
{
    return Line(std::string("step ") + step);
}

std::string LoadEnded(bool loaded, unsigned long error, const std::vector<EntryPointFacts>& entryPoints)
{
    std::string lines = Line("load " + std::string(loaded ? "1" : "0") + " " + std::to_string(error));
    for (const EntryPointFacts& entry : entryPoints) {
        lines += Line("entry " + entry.name + " " + (entry.bound ? "1" : "0"));
    }
    return lines;
}

std::string QueryEnded(const KeyQueryOutcome& query)
{
    std::string lines = Line("query " + std::string(query.asked ? "1" : "0") + " " + std::to_string(query.status) + " " +
                             (query.answered ? "1" : "0") + " " + std::to_string(query.answerLength) + " " +
                             std::to_string(query.keyPieces));
    for (std::uint32_t keyId : query.keyIds) {
        lines += Line("key " + std::to_string(keyId));
    }
    return lines;
}

std::string Finished()
{
    return Line("finished");
}

std::string Crashed(unsigned long exceptionCode, const std::string& module)
{
    return Line("crash " + std::to_string(exceptionCode) + " " + module);
}

} // namespace probe_record

ProbeRecord ParseProbeRecord(std::string_view text)
{
    ProbeRecord record;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            break; // a line not yet written in full
        }
        ReadLine(std::string(text.substr(start, end - start)), record);
        start = end + 1;
    }
    return record;
}

void TakeProbeRecord(const ProbeRecord& record, DiagnosisFacts& facts)
{
    facts.load.loaded = record.loadEnded && record.loaded;
    facts.load.error = record.loadEnded && !record.loaded ? record.loadError : 0;
    facts.entryPoints = facts.load.loaded ? record.entryPoints : std::vector<EntryPointFacts>();
    if (record.queryEnded) {
        facts.query = record.query;
    } else {
        facts.query = KeyQueryOutcome();
        facts.query.asked = record.step == "query";
    }
}
