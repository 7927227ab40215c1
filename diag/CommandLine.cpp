#include "diag/CommandLine.h"

#include <string>

namespace {

const char kTimeoutOption[] = "--timeout";
const char kTimeoutPrefix[] = "--timeout=";
const char kRuntimeProcessPrefix[] = "--runtime-process=";

bool AllDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// 1 to kLongestTimeoutSeconds in decimal digits; 0 for anything else.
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
    return static_cast<unsigned>(seconds);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The help switches a Windows user types, and the long one.
bool IsHelp(const std::string& argument)
{
    return argument == "--help" || argument == "-h" || argument == "-?" || argument == "/?";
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
        } else if (argument == kTimeoutOption || StartsWith(argument, kTimeoutPrefix)) {
            const bool inline_ = argument != kTimeoutOption;
            const bool hasValue = inline_ || i + 1 < arguments.size();
            const std::string value = inline_ ? argument.substr(sizeof kTimeoutPrefix - 1) : hasValue ? arguments[i + 1] : "";
            if (!inline_ && hasValue) {
                ++i;
            }
            parsed.timeoutSeconds = TimeoutOf(value);
            if (parsed.timeoutSeconds == 0) {
                parsed.command = DiagCommand::UnknownOption;
                parsed.unknownOption = std::string(kTimeoutOption) + " " + value;
                return parsed;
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

std::string UsageText()
{
    return "用法：KeyvaneDiag [--json] [--timeout 秒数] [--help]\r\n"
           "按岚拓加密锁读取程序 Keyvane.exe 的步骤查找、加载并查询运行库，报告每一步。\r\n"
           "  （无选项）       中文报告\r\n"
           "  --json           以一个 JSON 对象输出同样的内容\r\n"
           "  --timeout 秒数   等待运行库的最长时间（1 至 86400 秒，默认 30 秒）\r\n"
           "  --help、-h、/?   显示本说明\r\n"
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
