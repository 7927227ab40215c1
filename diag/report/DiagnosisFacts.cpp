#include "diag/report/DiagnosisFacts.h"

#include <cstring>

VendorCodeFacts DescribeVendorCode(const char* vendorCode, const char* sha256Hex)
{
    VendorCodeFacts facts;
    facts.length = std::strlen(vendorCode);
    facts.sha256Prefix = std::string(sha256Hex).substr(0, 8);
    return facts;
}

std::string FileVersionText(const RuntimeFileFacts& file)
{
    if (!file.versioned) {
        return {};
    }
    return std::to_string(file.fileVersion[0]) + "." + std::to_string(file.fileVersion[1]) + "." +
           std::to_string(file.fileVersion[2]) + "." + std::to_string(file.fileVersion[3]);
}
