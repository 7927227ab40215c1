// The shared memory through which KeyvaneDiag's runtime process hands its record back: what is
// appended comes back byte for byte, across the two sections too; lines are whole or dropped, and
// then the channel says it was cut; the room kept back takes only how the process ended; a head
// that claims more than the channel holds is read as nothing; the parent's handles are closed
// with it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "diag/program/RuntimeProcessChannel.h"

namespace {

// A fault of the channel's that crashes this program ends it at once, a failure ctest sees,
// rather than one that Wine's debugger holds until the test's time is up.
LONG WINAPI EndOnACrash(EXCEPTION_POINTERS* exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
const LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = SetUnhandledExceptionFilter(EndOnACrash);

RecordLines Lines(std::string text, bool closing = false)
{
    return RecordLines{std::move(text), closing};
}

// A line of that many bytes, its '\n' included, of a byte that follows from where it lies, so
// that a byte written to the wrong place shows.
std::string LineOf(std::size_t bytes, std::size_t seed)
{
    std::string line;
    for (std::size_t i = 0; i + 1 < bytes; ++i) {
        line += static_cast<char>('a' + (seed + i) % 26);
    }
    return line + '\n';
}

// The child's end, in this process: the first section's handle as the child inherits it.
HANDLE ChildsHandle(const RuntimeProcessChannel& parent)
{
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), parent.Handle(), GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
}

// Lines of 65,536 bytes, then of half that size and so on down to one byte, four tries each: whatever
// room was left for such lines is then taken to the last byte.
void FillWithLinesOfHalvingSizes(RuntimeProcessChannel& channel, bool closing)
{
    for (std::size_t size = 64 * 1024; size > 0; size /= 2) {
        for (int i = 0; i < 4; ++i) {
            channel.Append(Lines(LineOf(size, i), closing));
        }
    }
}

TEST(RuntimeProcessChannel, GivesBackASmallRecordWhole)
{
    RuntimeProcessChannel channel;
    ASSERT_TRUE(channel.Usable()) << channel.Error();
    EXPECT_EQ(channel.Read(), "");
    channel.Append(Lines("runtime C:\\app\\liblthasp.dll\n"));
    channel.Append(Lines("step load\n"));
    EXPECT_EQ(channel.Read(), "runtime C:\\app\\liblthasp.dll\nstep load\n");
    EXPECT_FALSE(channel.Cut());
}

// The first line already runs past the first section, and those behind it lie wholly in the
// second; the child writes them, the parent reads them.
TEST(RuntimeProcessChannel, GivesBackARecordAcrossBothSectionsByteForByte)
{
    RuntimeProcessChannel parent;
    ASSERT_TRUE(parent.Usable()) << parent.Error();
    std::string expected;
    {
        RuntimeProcessChannel child(ChildsHandle(parent));
        ASSERT_TRUE(child.Usable()) << child.Error();
        for (std::size_t i = 0; i < 40; ++i) {
            const std::string line = LineOf(i == 0 ? 300 * 1024 : 1000 + 997 * i, i);
            child.Append(Lines(line));
            expected += line;
        }
    }
    const std::string record = parent.Read();
    ASSERT_EQ(record.size(), expected.size());
    EXPECT_TRUE(record == expected) << "a byte changed on the way";
    EXPECT_FALSE(parent.Cut());
}

// Filled line by line: the ordinary lines stop short of the room kept back, which then takes a
// closing line; the lines that did not fit are dropped whole, and the channel says so. Filled to
// the last byte, it gives back every byte.
TEST(RuntimeProcessChannel, KeepsRoomForHowTheProcessEndedAndIsReadWholeWhenFull)
{
    RuntimeProcessChannel channel;
    ASSERT_TRUE(channel.Usable()) << channel.Error();
    const std::string block = LineOf(64 * 1024, 7);
    for (int i = 0; i < 1000 && !channel.Cut(); ++i) {
        channel.Append(Lines(block));
    }
    ASSERT_TRUE(channel.Cut()) << "a channel that never fills";
    const std::size_t blocks = channel.Read().size();
    EXPECT_EQ(blocks % block.size(), 0u) << "a line was cut, not dropped";

    // The rest of the ordinary room, to the last byte.
    FillWithLinesOfHalvingSizes(channel, false);
    const std::size_t appended = channel.Read().size();
    EXPECT_GE(appended, blocks);
    channel.Append(Lines("\n"));
    EXPECT_EQ(channel.Read().size(), appended) << "an ordinary line went into the room kept back";

    const std::string ended = "finished\n";
    channel.Append(Lines(ended, true));
    ASSERT_EQ(channel.Read().size(), appended + ended.size()) << "no room for how the process ended";

    // The rest of the room kept back, to the last byte.
    FillWithLinesOfHalvingSizes(channel, true);
    const std::string full = channel.Read();
    ASSERT_GT(full.size(), appended + ended.size());
    channel.Append(Lines("\n", true));
    EXPECT_EQ(channel.Read().size(), full.size()) << "the channel was not full";
    EXPECT_EQ(full.substr(appended, ended.size()), ended);
}

// The head lies in memory the runtime's process can write: a count beyond the channel is
// nothing to read, not a read past its end.
TEST(RuntimeProcessChannel, ReadsAHeadThatClaimsTooMuchAsNothing)
{
    RuntimeProcessChannel channel;
    ASSERT_TRUE(channel.Usable()) << channel.Error();
    channel.Append(Lines("step load\n"));
    auto* committed = static_cast<volatile LONG*>(MapViewOfFile(channel.Handle(), FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    ASSERT_NE(committed, nullptr);
    for (const LONG claim : {LONG{0x7FFFFFFF}, LONG{17 * 1024 * 1024 + 1}, LONG{-1}}) {
        *committed = claim;
        EXPECT_EQ(channel.Read(), "") << claim;
    }
    UnmapViewOfFile(const_cast<LONG*>(committed));
}

TEST(RuntimeProcessChannel, ClosesTheParentsHandlesWithIt)
{
    HANDLE head = nullptr;
    HANDLE overflow = nullptr;
    {
        RuntimeProcessChannel channel;
        ASSERT_TRUE(channel.Usable()) << channel.Error();
        head = channel.Handle();
        overflow = channel.OverflowHandle();
        DWORD flags = 0;
        EXPECT_TRUE(GetHandleInformation(head, &flags));
        EXPECT_NE(flags & HANDLE_FLAG_INHERIT, 0u) << "the child could not inherit the first section";
        EXPECT_TRUE(GetHandleInformation(overflow, &flags));
        EXPECT_NE(flags & HANDLE_FLAG_INHERIT, 0u) << "the child could not inherit the second section";
    }
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(head, &flags)) << "the first section is left open";
    EXPECT_FALSE(GetHandleInformation(overflow, &flags)) << "the second section is left open";
}

} // namespace
