/*
 * Writes and reads the line record that carries the runtime process's progress to its parent, and
 * turns it into diagnosis facts. The functions in runtime_process_record build the lines, and
 * ParseRuntimeProcessRecord takes them apart again through ReadLine, so the words and their order
 * must agree on both sides. TakeRuntimeProcessEnd then joins the parsed record with how the parent
 * saw the process end. A step line is written before the step and a result line after it; a step
 * without a result thus shows where the process stopped.
 */
#include "diag/report/RuntimeProcessRecord.h"

#include <algorithm>
#include <charconv>

namespace {

// Every line feed within the text becomes a blank and one is added at the end, so that one call
// always yields exactly one line.
std::string Line(std::string_view text)
{
    std::string line;
    line.reserve(text.size() + 1);
    for (char c : text) {
        line += (c == '\n' || c == '\r') ? ' ' : c; // a path never breaks the record
    }
    return line + "\n";
}

// Marked as not closing: these lines may be dropped when the channel is full.
RecordLines Facts(std::string text)
{
    return {std::move(text), false};
}

RecordLines Closing(std::string text)
{
    return {std::move(text), true};
}

unsigned long long Number(std::string_view word)
{
    // from_chars leaves the value as it is when there are no digits or the number is too large, so
    // both give 0. It stops at the first other character: "12x" gives 12.
    unsigned long long value = 0;
    std::from_chars(word.data(), word.data() + word.size(), value);
    return value;
}

// The line's words, split at blanks, as views into the line: a record of a million keys is read
// without a copy of each line.
class Words {
public:
    // Keeps only a view, so the text behind the line must outlive this object and the words it
    // returns.
    explicit Words(std::string_view line) : line_(line) {}

    // The next word; empty behind the last.
    std::string_view Next()
    {
        const std::size_t start = line_.find_first_not_of(" \t", at_);
        if (start == std::string_view::npos) {
            at_ = line_.size();
            return {};
        }
        // Without a blank behind the word the search gives npos, and min turns that into the end
        // of the line. In "load 0 126" the calls return "load", "0", "126" and then an empty view.
        const std::size_t end = std::min(line_.find_first_of(" \t", start), line_.size());
        at_ = end;
        return line_.substr(start, end - start);
    }

    // The rest of the line behind the words taken and the one blank after them.
    std::string_view Rest() const { return at_ < line_.size() ? line_.substr(at_ + 1) : std::string_view(); }

private:
    std::string_view line_;
    // Index just behind the last word taken. Rest() skips the one blank there and keeps all
    // others, so a path or module name with blanks survives if it stands last on its line.
    std::size_t at_ = 0;
};

void ReadLine(std::string_view line, RuntimeProcessRecord& record)
{
    // An unknown first word matches no branch and changes nothing. Missing words come back empty
    // and are read as 0 or false.
    Words words(line);
    const std::string_view kind = words.Next();
    if (kind == "key") {
        record.query.keyIds.push_back(static_cast<std::uint32_t>(Number(words.Next())));
    } else if (kind == "step") {
        // Each step line replaces the one before, which leaves the last step begun.
        record.step = RuntimeStepNamed(words.Next());
    } else if (kind == "runtime") {
        record.runtimePath = std::string(words.Rest());
    } else if (kind == "load") {
        const std::string_view loaded = words.Next();
        const std::string_view error = words.Next();
        record.loadEnded = true;
        record.loaded = loaded == "1";
        record.loadError = static_cast<unsigned long>(Number(error));
    } else if (kind == "entry") {
        // The name is read as one word; a blank in it would shift the flag behind it.
        const std::string_view name = words.Next();
        const std::string_view bound = words.Next();
        record.entryPoints.push_back({std::string(name), bound == "1"});
    } else if (kind == "query") {
        // Next() moves on with each call, so the words are taken one by one in the order in which
        // QueryEnded writes them.
        const std::string_view asked = words.Next();
        const std::string_view status = words.Next();
        const std::string_view answered = words.Next();
        const std::string_view length = words.Next();
        const std::string_view pieces = words.Next();
        // Set by the query line alone. The key lines follow it, so a full channel can leave this
        // true with identifiers missing.
        record.queryEnded = true;
        record.query.asked = asked == "1";
        record.query.status = static_cast<HaspStatus>(Number(status));
        record.query.answered = answered == "1";
        record.query.answerLength = static_cast<std::size_t>(Number(length));
        record.query.keyPieces = static_cast<std::size_t>(Number(pieces));
    } else if (kind == "finished") {
        record.finished = true;
    } else if (kind == "crash") {
        const std::string_view code = words.Next();
        record.crashed = true;
        record.exceptionCode = static_cast<unsigned long>(Number(code));
        record.exceptionModule = std::string(words.Rest());
    }
}

} // namespace

namespace runtime_process_record {

RecordLines Runtime(const std::string& path)
{
    return Facts(Line("runtime " + path));
}

RecordLines StepBegun(RuntimeStep step)
{
    // A closing line, because the last step begun is what tells where a crash or hang happened.
    return Closing(Line("step " + std::string(RuntimeStepName(step))));
}

RecordLines LoadEnded(bool loaded, unsigned long error, const std::vector<EntryPointFacts>& entryPoints)
{
    // A loaded library gives "load 1 0" and then one line for each entry point, such as "entry
    // hasp_free 1".
    std::string lines = Line("load " + std::string(loaded ? "1" : "0") + " " + std::to_string(error));
    for (const EntryPointFacts& entry : entryPoints) {
        lines += Line("entry " + entry.name + " " + (entry.bound ? "1" : "0"));
    }
    return Facts(std::move(lines));
}

RecordLines QueryEnded(const KeyQueryOutcome& query)
{
    std::string lines = Line("query " + std::string(query.asked ? "1" : "0") + " " + std::to_string(query.status) + " " +
                             (query.answered ? "1" : "0") + " " + std::to_string(query.answerLength) + " " +
                             std::to_string(query.keyPieces));
    // 15 bytes are the most a key line takes: "key " with 4, up to 10 digits for a 32-bit number,
    // and the line feed.
    lines.reserve(lines.size() + query.keyIds.size() * 15);
    for (std::uint32_t keyId : query.keyIds) {
        lines += "key ";
        lines += std::to_string(keyId);
        lines += '\n';
    }
    return Facts(std::move(lines));
}

RecordLines Finished()
{
    return Closing(Line("finished"));
}

RecordLines Crashed(unsigned long exceptionCode, const std::string& module)
{
    return Closing(Line("crash " + std::to_string(exceptionCode) + " " + module));
}

} // namespace runtime_process_record

std::size_t WholeLinesThatFit(std::string_view lines, std::size_t room)
{
    if (lines.size() <= room) {
        return lines.size();
    }
    // Without this test room - 1 would wrap round to the largest value and the search would cover
    // all the lines.
    if (room == 0) {
        return 0;
    }
    // The line feed itself must fit too, hence room - 1. For "key 1\nkey 22\n" and room 10 the
    // last line feed up to index 9 is at 5, so 6 bytes fit; with room 3 there is none, and the
    // result is 0.
    const std::size_t lastEnd = lines.rfind('\n', room - 1);
    return lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
}

RuntimeProcessRecord ParseRuntimeProcessRecord(std::string_view text)
{
    RuntimeProcessRecord record;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            break; // a line not yet written in full
        }
        ReadLine(text.substr(start, end - start), record);
        start = end + 1;
    }
    return record;
}

bool IsExceptionExitCode(unsigned long exitCode)
{
    // 0xC0000005 has the top bit set and 0xC000 as its upper half: an exception. exit(-1) gives
    // 0xFFFFFFFF, whose upper half is 0xFFFF, and exit(3) lacks the top bit: neither counts.
    return (exitCode & 0x80000000ul) != 0 && (exitCode >> 16) != 0xFFFFul;
}

void TakeRuntimeProcessEnd(const RuntimeProcessEnd& end, unsigned timeoutSeconds, DiagnosisFacts& facts)
{
    RuntimeProcessFacts& process = facts.runtimeProcess;
    // Starts from defaults, so that nothing from an earlier result remains.
    process = RuntimeProcessFacts();
    process.needed = true;
    process.timeoutSeconds = timeoutSeconds;
    process.started = end.started;
    process.startError = end.started ? 0 : end.startError;
    // A process that never started is given an empty record, so all that is read from it below
    // falls back to "not loaded" and "not asked".
    const RuntimeProcessRecord record = ParseRuntimeProcessRecord(end.started ? end.record : std::string());
    if (end.started) {
        process.timedOut = end.timedOut;
        process.exited = !end.timedOut;
        process.exitCode = end.timedOut ? 0 : end.exitCode;
        process.recordCut = end.recordCut;
        process.step = record.step;
        // A process stopped for time is never counted as crashed or ended by the runtime. One that
        // wrote its finished line and no crash line ended normally, whatever its exit code.
        if (!end.timedOut && (record.crashed || !record.finished)) {
            // Its own filter names the exception. Without it, a process that ended before it had
            // finished either died of an exception its filter never saw (a fast fail, say), whose
            // code it leaves as its exit code, or was ended by the runtime.
            process.crashed = record.crashed || IsExceptionExitCode(end.exitCode);
            process.exceptionCode = record.crashed ? record.exceptionCode : process.crashed ? end.exitCode : 0;
            process.exceptionModule = record.crashed ? record.exceptionModule : std::string();
            process.endedByRuntime = !process.crashed;
        }
    }

    // A load that never ended counts as not loaded with error 0; only a load that ended in failure
    // has an error number.
    facts.load.loaded = record.loadEnded && record.loaded;
    facts.load.error = record.loadEnded && !record.loaded ? record.loadError : 0;
    facts.entryPoints = facts.load.loaded ? record.entryPoints : std::vector<EntryPointFacts>();
    if (record.queryEnded) {
        facts.query = record.query;
    } else {
        facts.query = KeyQueryOutcome();
        // Without a result, the step shows whether the query was under way when the process
        // stopped.
        facts.query.asked = record.step == RuntimeStep::Query;
    }
}
