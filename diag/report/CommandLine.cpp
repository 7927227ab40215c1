#include "diag/report/CommandLine.h"

#include <string>

namespace {

const char kTimeoutOption[] = "--timeout";
const char kTimeoutPrefix[] = "--timeout=";
const char kRuntimeProcessPrefix[] = "--runtime-process=";

bool AllDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// kShortestTimeoutSeconds to kLongestTimeoutSeconds in decimal digits; 0 for anything else.
unsigned TimeoutOf(const std::string& text)
{
    if (!AllDigits(text)) {
        return 0;
    }
    unsigned long seconds = 0;
    for (char digit : text) {
        seconds = seconds * 10 + static_cast<unsigned long>(digit - '0');
        if (seconds > kLongestTimeoutSeconds) {
            return 0; // before it could overflow
        }
    }
    return seconds < kShortestTimeoutSeconds ? 0 : static_cast<unsigned>(seconds);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool IsHelp(const std::string& argument)
{
    for (const char* spelling : kHelpSpellings) {
        if (argument == spelling) {
            return true;
        }
    }
    return false;
}

// What follows an option in place of its value is another option: a long one, or help. "-5" is
// a value, if a wrong one.
bool IsAnotherOption(const std::string& argument)
{
    return StartsWith(argument, "--") || IsHelp(argument);
}

// A handle's value: decimal digits that fit into 64 bits.
bool IsChannelNumber(const std::string& text)
{
    if (!AllDigits(text)) {
        return false;
    }
    unsigned long long value = 0;
    for (char digit : text) {
        const unsigned long long next = value * 10 + static_cast<unsigned long long>(digit - '0');
        if (next / 10 != value) {
            return false; // past 64 bits
        }
        value = next;
    }
    return true;
}

ParsedCommandLine BadTimeout(ParsedCommandLine parsed, bool missing, const std::string& given)
{
    parsed.command = DiagCommand::BadOptionValue;
    parsed.timeoutSeconds = 0;
    parsed.badOption = kTimeoutOption;
    parsed.valueMissing = missing;
    parsed.givenValue = given;
    return parsed;
}

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    ParsedCommandLine parsed;
    bool json = false;
    bool help = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--json") {
            json = true;
        } else if (IsHelp(argument)) {
            help = true;
        } else if (StartsWith(argument, kTimeoutPrefix)) {
            const std::string value = argument.substr(sizeof kTimeoutPrefix - 1);
            parsed.timeoutSeconds = TimeoutOf(value);
            if (parsed.timeoutSeconds == 0) {
                return BadTimeout(parsed, value.empty(), value);
            }
        } else if (argument == kTimeoutOption) {
            if (i + 1 == arguments.size() || IsAnotherOption(arguments[i + 1])) {
                return BadTimeout(parsed, true, i + 1 == arguments.size() ? std::string() : arguments[i + 1]);
            }
            const std::string& value = arguments[++i];
            parsed.timeoutSeconds = TimeoutOf(value);
            if (parsed.timeoutSeconds == 0) {
                return BadTimeout(parsed, false, value);
            }
        } else if (arguments.size() == 1 && StartsWith(argument, kRuntimeProcessPrefix) &&
                   IsChannelNumber(argument.substr(sizeof kRuntimeProcessPrefix - 1))) {
            // Only as the parent starts it: alone, with its channel's handle.
            parsed.command = DiagCommand::RuntimeProcess;
            parsed.runtimeChannel = argument.substr(sizeof kRuntimeProcessPrefix - 1);
            return parsed;
        } else {
            parsed.command = DiagCommand::UnknownOption;
            parsed.unknownOption = argument;
            return parsed;
        }
    }
    parsed.command = help ? DiagCommand::Help : json ? DiagCommand::JsonReport : DiagCommand::TextReport;
    return parsed;
}

std::string CommandLineError(const ParsedCommandLine& parsed)
{
    if (parsed.command == DiagCommand::UnknownOption) {
        return "未知选项：" + parsed.unknownOption;
    }
    if (parsed.command != DiagCommand::BadOptionValue) {
        return {};
    }
    const std::string takes = parsed.badOption + " 需要 " + std::to_string(kShortestTimeoutSeconds) + " 至 " +
                              std::to_string(kLongestTimeoutSeconds) + " 之间的整数秒数";
    if (!parsed.valueMissing) {
        return "选项 " + parsed.badOption + " 的值“" + parsed.givenValue + "”无效：" + takes + "。";
    }
    if (!parsed.givenValue.empty()) {
        return "选项 " + parsed.badOption + " 后面缺少秒数（其后是选项 " + parsed.givenValue + "）：" + takes + "。";
    }
    return "选项 " + parsed.badOption + " 后面缺少秒数：" + takes + "。";
}

std::string UsageText()
{
    std::string helpSpellings;
    for (const char* spelling : kHelpSpellings) {
        helpSpellings += (helpSpellings.empty() ? "" : "、") + std::string(spelling);
    }
    return "用法：KeyvaneDiag [--json] [--timeout 秒数] [--help]\r\n"
           "按岚拓加密锁读取程序 Keyvane.exe 的步骤查找、加载并查询运行库，报告每一步。\r\n"
           "  （无选项）       中文报告\r\n"
           "  --json           以一个 JSON 对象输出同样的内容\r\n"
           "  --timeout 秒数   等待运行库的最长时间（1 至 86400 的整数秒数，默认 30 秒；也可写作 --timeout=秒数）\r\n"
           "  " + helpSpellings + "  显示本说明\r\n"
           "退出码：\r\n"
           "  0   恰好一只密钥（对话框显示其编号）\r\n"
           "  1   没有密钥（包括运行库没有应答或拒绝查询）\r\n"
           "  2   两个或更多标识号（包括同一只密钥报告两次）\r\n"
           "  3   找不到运行库，或无法加载\r\n"
           "  4   运行库缺少查询所需的入口点\r\n"
           "  5   运行库崩溃\r\n"
           "  6   运行库在规定时间内没有返回（不响应）\r\n"
           "  7   运行库结束了整个进程（对话框会随之消失）\r\n"
           "  64  未知选项或错误的秒数\r\n"
           "  71  无法启动运行运行库的子进程\r\n"
           "  74  报告无法完整写出\r\n";
}
