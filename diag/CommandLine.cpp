#include "diag/CommandLine.h"

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    ParsedCommandLine parsed;
    bool json = false;
    bool help = false;
    for (const std::string& argument : arguments) {
        if (argument == "--json") {
            json = true;
        } else if (argument == "--help") {
            help = true;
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
    return "用法：KeyvaneDiag [--json] [--help]\r\n"
           "按岚拓加密锁读取程序 Keyvane.exe 的步骤查找、加载并查询运行库，报告每一步。\r\n"
           "  （无选项）  中文报告\r\n"
           "  --json      以一个 JSON 对象输出同样的内容\r\n"
           "  --help      显示本说明\r\n"
           "退出码：\r\n"
           "  0   恰好一只密钥（对话框显示其编号）\r\n"
           "  1   没有密钥（包括运行库没有应答）\r\n"
           "  2   两个或更多标识号（包括同一只密钥报告两次）\r\n"
           "  3   找不到运行库，或无法加载\r\n"
           "  4   运行库缺少查询所需的入口点\r\n"
           "  64  未知选项\r\n";
}
