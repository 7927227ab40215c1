// What KeyvaneDiag says about the runtime file's signature and about paths too long for Windows,
// in both reports: the keys of the JSON and the lines of the text, row by row; and the plain
// pieces under them (the system's result names, the time-stamp's content, the UTC time).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
#endif

#include "DiagFactsOf.h"
#include "RowNames.h"
#include "diag/report/HexText.h"
#include "diag/report/JsonReport.h"
#include "diag/report/ReasonSentence.h"
#include "diag/report/TextReport.h"
#include "diag/report/TimeStamp.h"
#include "diag/report/TrustResult.h"
#include "diag/report/Verdict.h"
#include "runtime/KeyRuntimeApi.h"

namespace {

using Json = nlohmann::json;

const char kBeside[] = "C:\\岚拓\\liblthasp.dll";

DiagnosisFacts OneKeyWith(const RuntimeFileFacts& file)
{
    DiagnosisFacts facts;
    facts.executable = ExecutableAt("C:\\岚拓\\KeyvaneDiag.exe", false, true, 936, "C:\\岚拓\\Keyvane.exe");
    facts.besideExecutable = CandidateAt(kBeside, true, true);
    facts.runtimeProcess.needed = true;
    facts.runtimeProcess.started = true;
    facts.runtimeProcess.exited = true;
    facts.runtimeProcess.step = RuntimeStep::Unload;
    facts.load = {kBeside, true, true, 0, ""};
    for (const char* name : kKeyRuntimeEntryPointNames) {
        facts.entryPoints.push_back({name, true});
    }
    facts.query.asked = true;
    facts.query.answered = true;
    facts.query.keyIds = {4242};
    facts.runtimeFile = file;
    facts.vendorCode = DescribeVendorCode("abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    return facts;
}

RuntimeFileFacts FileSigned(SignatureFacts signature)
{
    RuntimeFileFacts file;
    file.present = true;
    file.size = 4096;
    file.sha256 = std::string(64, 'c');
    file.image = true;
    file.machine = 0x8664;
    file.signatureChecked = true;
    file.signature = std::move(signature);
    return file;
}

SignatureFacts Signature(bool isSigned, std::uint32_t trust, std::string signer = "岚拓科技测试签名",
                         std::string timeStamp = "2024-05-01T08:30:00Z")
{
    SignatureFacts signature;
    signature.isSigned = isSigned;
    signature.trust = trust;
    if (isSigned) {
        signature.signer = std::move(signer);
        signature.issuer = "岚拓测试根证书";
        signature.timeStamped = !timeStamp.empty();
        signature.timeStamp = std::move(timeStamp);
    }
    return signature;
}

struct SignatureCase {
    const char* name;
    RuntimeFileFacts file;
    std::vector<std::string> lines; // behind the load line, up to the block's end
    Json json;                      // runtimeFile.signature
};

KEYVANE_NAMED_ROW(SignatureCase)

const std::string kFileLines[] = {"  运行库文件：4096 字节，SHA-256 " + std::string(64, 'c'), "     架构：x64，没有版本信息"};

std::vector<std::string> FileLinesAnd(const std::string& signatureLine)
{
    return {kFileLines[0], kFileLines[1], signatureLine};
}

const SignatureCase kSignatureCases[] = {
    {"unsigned", FileSigned(Signature(false, kTrustNoSignature)),
     FileLinesAnd("     数字签名：无（系统判定 0x800B0100 TRUST_E_NOSIGNATURE）"),
     {{"signed", false}, {"signer", nullptr}, {"issuer", nullptr}, {"timeStamped", false}, {"timeStamp", nullptr},
      {"digestMatches", nullptr}, {"trust", {{"code", "0x800B0100"}, {"name", "TRUST_E_NOSIGNATURE"}}}}},
    {"signed_time_stamped_and_trusted", FileSigned(Signature(true, kTrusted)),
     FileLinesAnd("     数字签名：签名者“岚拓科技测试签名”，颁发者“岚拓测试根证书”，时间戳 2024-05-01T08:30:00Z，文件与签名一致"
                  "（系统判定 0x00000000 ERROR_SUCCESS）"),
     {{"signed", true}, {"signer", "岚拓科技测试签名"}, {"issuer", "岚拓测试根证书"}, {"timeStamped", true},
      {"timeStamp", "2024-05-01T08:30:00Z"}, {"digestMatches", true},
      {"trust", {{"code", "0x00000000"}, {"name", "ERROR_SUCCESS"}}}}},
    // A signature is there: signed stays true, the digest no longer matches.
    {"changed_after_signing", FileSigned(Signature(true, kTrustBadDigest, "岚拓科技测试签名", "")),
     FileLinesAnd("     数字签名：签名者“岚拓科技测试签名”，颁发者“岚拓测试根证书”，没有时间戳，文件在签名后被改动过，与签名不符"
                  "（系统判定 0x80096010 TRUST_E_BAD_DIGEST）"),
     {{"signed", true}, {"signer", "岚拓科技测试签名"}, {"issuer", "岚拓测试根证书"}, {"timeStamped", false}, {"timeStamp", nullptr},
      {"digestMatches", false}, {"trust", {{"code", "0x80096010"}, {"name", "TRUST_E_BAD_DIGEST"}}}}},
    // Windows judges the chain: the digest matches, the root is not trusted on this computer.
    {"signed_by_an_untrusted_root", FileSigned(Signature(true, 0x800B0109u)),
     FileLinesAnd("     数字签名：签名者“岚拓科技测试签名”，颁发者“岚拓测试根证书”，时间戳 2024-05-01T08:30:00Z，文件与签名一致"
                  "（系统判定 0x800B0109 CERT_E_UNTRUSTEDROOT）"),
     {{"signed", true}, {"signer", "岚拓科技测试签名"}, {"issuer", "岚拓测试根证书"}, {"timeStamped", true},
      {"timeStamp", "2024-05-01T08:30:00Z"}, {"digestMatches", true},
      {"trust", {{"code", "0x800B0109"}, {"name", "CERT_E_UNTRUSTEDROOT"}}}}},
    {"a_result_of_no_known_name_and_no_signer",
     [] {
         SignatureFacts s = Signature(true, 0x80001234u, "");
         s.issuer.clear();
         return FileSigned(s);
     }(),
     FileLinesAnd("     数字签名：签名者（无法确定），颁发者（无法确定），时间戳 2024-05-01T08:30:00Z，文件与签名一致（系统判定 0x80001234）"),
     {{"signed", true}, {"signer", nullptr}, {"issuer", nullptr}, {"timeStamped", true}, {"timeStamp", "2024-05-01T08:30:00Z"},
      {"digestMatches", true}, {"trust", {{"code", "0x80001234"}, {"name", nullptr}}}}},
    {"a_time_stamp_whose_time_cannot_be_read",
     [] {
         SignatureFacts s = Signature(true, kTrusted, "岚拓科技测试签名", "");
         s.timeStamped = true;
         return FileSigned(s);
     }(),
     FileLinesAnd("     数字签名：签名者“岚拓科技测试签名”，颁发者“岚拓测试根证书”，有时间戳（时间无法读出），文件与签名一致"
                  "（系统判定 0x00000000 ERROR_SUCCESS）"),
     {{"signed", true}, {"signer", "岚拓科技测试签名"}, {"issuer", "岚拓测试根证书"}, {"timeStamped", true}, {"timeStamp", nullptr},
      {"digestMatches", true}, {"trust", {{"code", "0x00000000"}, {"name", "ERROR_SUCCESS"}}}}},
    // The file could not be read: neither its digest nor its signature was asked for.
    {"unreadable",
     [] {
         RuntimeFileFacts f;
         f.present = true;
         f.readError = 33;
         return f;
     }(),
     {"  运行库文件：无法读取，错误 33"}, nullptr},
    {"the_digest_could_not_be_made",
     [] {
         RuntimeFileFacts f = FileSigned(Signature(false, kTrustNoSignature));
         f.sha256.clear();
         f.hashError = 0xC0000225u;
         return f;
     }(),
     {"  运行库文件：4096 字节，SHA-256 无法计算（错误 3221226021）", kFileLines[1],
      "     数字签名：无（系统判定 0x800B0100 TRUST_E_NOSIGNATURE）"},
     {{"signed", false}, {"signer", nullptr}, {"issuer", nullptr}, {"timeStamped", false}, {"timeStamp", nullptr},
      {"digestMatches", nullptr}, {"trust", {{"code", "0x800B0100"}, {"name", "TRUST_E_NOSIGNATURE"}}}}},
};

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The lines behind the one that starts so, up to the block's end.
std::vector<std::string> LinesBehind(const std::string& text, const std::string& start)
{
    const std::vector<std::string> lines = SplitLines(text);
    auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    if (at == lines.end()) {
        return {"no line starts with " + start};
    }
    return std::vector<std::string>(at + 1, std::find(at + 1, lines.end(), std::string()));
}

class SignatureReports : public testing::TestWithParam<SignatureCase> {};

TEST_P(SignatureReports, SayWhoSignedWhenAndWhetherTheFileIsStillWhatWasSigned)
{
    const SignatureCase& c = GetParam();
    const DiagnosisFacts facts = OneKeyWith(c.file);
    const Verdict verdict = Conclude(facts);
    EXPECT_EQ(LinesBehind(TextReport(facts, verdict), "  加载："), c.lines);
    const Json report = Json::parse(JsonReport(facts, verdict));
    EXPECT_EQ(report["runtimeFile"]["signature"], c.json);
    EXPECT_EQ(report["runtimeFile"]["hashError"], c.file.hashError);
    EXPECT_EQ(report["runtimeFile"]["sha256"], c.file.hashError == 0 && c.file.readError == 0 ? Json(c.file.sha256) : Json(nullptr));
    // The signature never changes what the dialog does: it loads what it finds.
    EXPECT_EQ(report["verdict"]["case"], "oneKey");
}

INSTANTIATE_TEST_SUITE_P(Files, SignatureReports, testing::ValuesIn(kSignatureCases),
                         RowName());

TEST(TrustResultName, NamesTheResultsOfAuthenticodeAsWinerrorSpellsThem)
{
    EXPECT_EQ(TrustResultName(0), "ERROR_SUCCESS");
    EXPECT_EQ(TrustResultName(0x800B0100u), "TRUST_E_NOSIGNATURE");
    EXPECT_EQ(TrustResultName(0x80096010u), "TRUST_E_BAD_DIGEST");
    EXPECT_EQ(TrustResultName(0x800B0109u), "CERT_E_UNTRUSTEDROOT");
    EXPECT_EQ(TrustResultName(0x800B0101u), "CERT_E_EXPIRED");
    EXPECT_EQ(TrustResultName(0x800B0111u), "TRUST_E_EXPLICIT_DISTRUST");
    EXPECT_EQ(TrustResultName(0x800B0003u), "TRUST_E_SUBJECT_FORM_UNKNOWN");
    EXPECT_EQ(TrustResultName(0x80092026u), "CRYPT_E_SECURITY_SETTINGS");
    EXPECT_EQ(TrustResultName(0x800B0110u), "CERT_E_WRONG_USAGE");
    EXPECT_EQ(TrustResultName(1), "");
    EXPECT_EQ(TrustResultName(0x80001234u), "");
}

#ifdef _WIN32
// Every code the table names, as the system's own header defines and spells it.
TEST(TrustResultName, IsTheSystemHeadersOwnForEveryCodeOfTheTable)
{
#define NAMED_BY_THE_HEADER(code) {static_cast<std::uint32_t>(code), #code}
    const std::pair<std::uint32_t, std::string_view> kCodes[] = {
        NAMED_BY_THE_HEADER(ERROR_SUCCESS),
        NAMED_BY_THE_HEADER(TRUST_E_PROVIDER_UNKNOWN),
        NAMED_BY_THE_HEADER(TRUST_E_ACTION_UNKNOWN),
        NAMED_BY_THE_HEADER(TRUST_E_SUBJECT_FORM_UNKNOWN),
        NAMED_BY_THE_HEADER(TRUST_E_SUBJECT_NOT_TRUSTED),
        NAMED_BY_THE_HEADER(TRUST_E_NOSIGNATURE),
        NAMED_BY_THE_HEADER(CERT_E_EXPIRED),
        NAMED_BY_THE_HEADER(CERT_E_VALIDITYPERIODNESTING),
        NAMED_BY_THE_HEADER(CERT_E_ROLE),
        NAMED_BY_THE_HEADER(CERT_E_PATHLENCONST),
        NAMED_BY_THE_HEADER(CERT_E_CRITICAL),
        NAMED_BY_THE_HEADER(CERT_E_PURPOSE),
        NAMED_BY_THE_HEADER(CERT_E_ISSUERCHAINING),
        NAMED_BY_THE_HEADER(CERT_E_MALFORMED),
        NAMED_BY_THE_HEADER(CERT_E_UNTRUSTEDROOT),
        NAMED_BY_THE_HEADER(CERT_E_CHAINING),
        NAMED_BY_THE_HEADER(CERT_E_REVOKED),
        NAMED_BY_THE_HEADER(CERT_E_UNTRUSTEDTESTROOT),
        NAMED_BY_THE_HEADER(CERT_E_REVOCATION_FAILURE),
        NAMED_BY_THE_HEADER(CERT_E_CN_NO_MATCH),
        NAMED_BY_THE_HEADER(CERT_E_WRONG_USAGE),
        NAMED_BY_THE_HEADER(TRUST_E_EXPLICIT_DISTRUST),
        NAMED_BY_THE_HEADER(CERT_E_UNTRUSTEDCA),
        NAMED_BY_THE_HEADER(TRUST_E_SYSTEM_ERROR),
        NAMED_BY_THE_HEADER(TRUST_E_NO_SIGNER_CERT),
        NAMED_BY_THE_HEADER(TRUST_E_COUNTER_SIGNER),
        NAMED_BY_THE_HEADER(TRUST_E_CERT_SIGNATURE),
        NAMED_BY_THE_HEADER(TRUST_E_TIME_STAMP),
        NAMED_BY_THE_HEADER(TRUST_E_BAD_DIGEST),
        NAMED_BY_THE_HEADER(TRUST_E_BASIC_CONSTRAINTS),
        NAMED_BY_THE_HEADER(TRUST_E_FINANCIAL_CRITERIA),
        NAMED_BY_THE_HEADER(CRYPT_E_FILE_ERROR),
        NAMED_BY_THE_HEADER(CRYPT_E_REVOKED),
        NAMED_BY_THE_HEADER(CRYPT_E_NO_REVOCATION_CHECK),
        NAMED_BY_THE_HEADER(CRYPT_E_REVOCATION_OFFLINE),
        NAMED_BY_THE_HEADER(CRYPT_E_SECURITY_SETTINGS),
    };
#undef NAMED_BY_THE_HEADER
    for (const auto& [code, name] : kCodes) {
        EXPECT_EQ(TrustResultName(code), name) << HexIdentifier(code);
    }
    EXPECT_EQ(kTrustNoSignature, static_cast<std::uint32_t>(TRUST_E_NOSIGNATURE));
    EXPECT_EQ(kTrustBadDigest, static_cast<std::uint32_t>(TRUST_E_BAD_DIGEST));
}
#endif

TEST(SignatureMatchesFile, OnlyABadDigestSaysTheFileChanged)
{
    EXPECT_TRUE(SignatureMatchesFile(Signature(true, kTrusted)));
    EXPECT_TRUE(SignatureMatchesFile(Signature(true, 0x800B0109u)));
    EXPECT_FALSE(SignatureMatchesFile(Signature(true, kTrustBadDigest)));
    EXPECT_FALSE(SignatureMatchesFile(Signature(false, kTrustNoSignature))) << "nothing was signed";
}

struct ContentCase {
    const char* name;
    std::string content;
    std::string tstInfo;
};

const std::string kTstInfo = "\x30\x03\x02\x01\x01";

const ContentCase kContentCases[] = {
    {"bare_as_windows_may_give_it", kTstInfo, kTstInfo},
    {"in_its_octet_string_as_wine_gives_it", "\x04\x05" + kTstInfo, kTstInfo},
    {"a_long_form_length", std::string("\x04\x81\x05", 3) + kTstInfo, kTstInfo},
    {"a_two_byte_length", std::string("\x04\x82\x00\x05", 4) + kTstInfo, kTstInfo},
    {"a_length_one_short_is_no_wrapper", "\x04\x04" + kTstInfo, "\x04\x04" + kTstInfo},
    {"a_length_one_long_is_no_wrapper", "\x04\x06" + kTstInfo, "\x04\x06" + kTstInfo},
    {"a_length_of_no_bytes", std::string("\x04\x80", 2) + kTstInfo, std::string("\x04\x80", 2) + kTstInfo},
    {"cut_inside_its_length", std::string("\x04\x82\x00", 3), std::string("\x04\x82\x00", 3)},
    {"an_empty_wrapper", std::string("\x04\x00", 2), ""},
    {"a_length_of_no_bytes_alone", std::string("\x04\x80", 2), std::string("\x04\x80", 2)},
    {"a_length_of_256", std::string("\x04\x82\x01\x00", 4) + std::string(256, '\x30'), std::string(256, '\x30')},
    {"a_length_of_five_bytes_is_none", std::string("\x04\x85\x00\x00\x00\x00\x01", 7) + "x",
     std::string("\x04\x85\x00\x00\x00\x00\x01", 7) + "x"},
    {"nothing", "", ""},
};

TEST(TstInfoOf, TakesTheOctetStringWrapperOffOnlyWhereItIsOne)
{
    for (const ContentCase& c : kContentCases) {
        EXPECT_EQ(std::string(TstInfoOf(c.content)), c.tstInfo) << c.name;
    }
}

TEST(UtcTimeText, IsIso8601ToTheSecondOrNothing)
{
    EXPECT_EQ(UtcTimeText(2024, 5, 1, 8, 30, 0), "2024-05-01T08:30:00Z");
    EXPECT_EQ(UtcTimeText(1999, 12, 31, 23, 59, 59), "1999-12-31T23:59:59Z");
    EXPECT_EQ(UtcTimeText(2016, 12, 31, 23, 59, 60), "2016-12-31T23:59:60Z") << "a leap second";
    EXPECT_EQ(UtcTimeText(1, 1, 1, 0, 0, 0), "0001-01-01T00:00:00Z");
    EXPECT_EQ(UtcTimeText(0, 1, 1, 0, 0, 0), "");
    EXPECT_EQ(UtcTimeText(10000, 1, 1, 0, 0, 0), "");
    EXPECT_EQ(UtcTimeText(2024, 13, 1, 0, 0, 0), "");
    EXPECT_EQ(UtcTimeText(2024, 1, 32, 0, 0, 0), "");
    EXPECT_EQ(UtcTimeText(2024, 1, 1, 24, 0, 0), "");
    EXPECT_EQ(UtcTimeText(2024, 1, 1, 0, 60, 0), "");
    EXPECT_EQ(UtcTimeText(2024, 1, 1, 0, 0, 61), "");
    EXPECT_EQ(UtcTimeText(2024, 0, 1, 0, 0, 0), "");
    EXPECT_EQ(UtcTimeText(2024, 1, 0, 0, 0, 0), "");
    EXPECT_EQ(UtcTimeText(2024, 1, 1, -1, 0, 0), "");
    EXPECT_EQ(UtcTimeText(2024, 1, 1, 0, -1, 0), "");
    EXPECT_EQ(UtcTimeText(2024, 1, 1, 0, 0, -1), "");
    EXPECT_EQ(UtcTimeText(9999, 12, 31, 23, 59, 59), "9999-12-31T23:59:59Z");
}

// ---------------------------------------------------------------------------------------------
// Paths too long for Windows: a candidate of 260 units or more, and KeyvaneDiag's own path when
// it keeps the runtime process from starting.

// A path of exactly that many UTF-16 units under C:\, ending in the given name.
std::string PathOfUnits(std::size_t units, const std::string& name)
{
    return "C:\\" + std::string(units - 4 - name.size(), 'p') + "\\" + name;
}

TEST(TooLongPaths, ACandidateOf260UnitsIsSaidToBeOneInBothReports)
{
    DiagnosisFacts facts = OneKeyWith(RuntimeFileFacts());
    facts.besideExecutable = CandidateAt(PathOfUnits(260, "liblthasp.dll"), false, false);
    facts.load = {"", false, false, 0, ""};
    facts.runtimeProcess = RuntimeProcessFacts();
    facts.entryPoints.clear();
    facts.query = KeyQueryOutcome();
    const Verdict verdict = Conclude(facts);
    ASSERT_EQ(verdict.diagnosisCase, DiagnosisCase::NoRuntimeFound);
    EXPECT_EQ(LinesBehind(TextReport(facts, verdict), "  1. 程序旁边：").front(), "     存在：否，对话框采用：否");
    const std::string length = std::to_string(260); // a length, not the limit
    EXPECT_EQ(LinesBehind(TextReport(facts, verdict), "  1. 程序旁边：").at(1),
              "     路径有 " + length + " 个字符：Windows 上无法检测或加载超过 259 个字符的路径");
    const std::string reason = ReasonSentence(facts, verdict);
    EXPECT_NE(reason.find("的路径有 " + length + " 个字符：程序不声明支持长路径，Windows 上无法检测或加载超过 259 个字符的路径。请把程序移到路径较短的文件夹。"),
              std::string::npos)
        << reason;
    const Json report = Json::parse(JsonReport(facts, verdict));
    EXPECT_EQ(report["candidates"][0]["tooLong"], true);
    EXPECT_EQ(report["candidates"][0]["pathLength"], 260);
    EXPECT_EQ(report["candidates"][1]["tooLong"], false);
    EXPECT_TRUE(report["candidates"][1]["pathLength"].is_null());

    facts.besideExecutable = CandidateAt(PathOfUnits(259, "liblthasp.dll"), false, false);
    const Verdict fits = Conclude(facts);
    EXPECT_EQ(ReasonSentence(facts, fits).find("个字符"), std::string::npos) << "259 units fit";
    EXPECT_EQ(Json::parse(JsonReport(facts, fits))["candidates"][0]["tooLong"], false);
    EXPECT_EQ(TextReport(facts, fits).find("路径有 259 个字符"), std::string::npos);
}

struct OwnPathCase {
    const char* name;
    std::size_t units;
    bool tooLong;
};

KEYVANE_NAMED_ROW(OwnPathCase)

const OwnPathCase kOwnPathCases[] = {
    {"259_units_start", 259, false},
    {"260_units_do_not", 260, true},
    {"263_units_do_not", 263, true},
};

class OwnPaths : public testing::TestWithParam<OwnPathCase> {};

// The runtime process could not be started from a path too long to start a program by: the
// report says so in plain words, with the length, the limit, the remedy, and that the dialog is
// not affected; exit code 71 all the same.
TEST_P(OwnPaths, TooLongToStartTheRuntimeProcessAreSaidInPlainWords)
{
    const OwnPathCase& c = GetParam();
    DiagnosisFacts facts = OneKeyWith(RuntimeFileFacts());
    facts.executable = ExecutableAt(PathOfUnits(c.units, "KeyvaneDiag.exe"), false, true, 936, PathOfUnits(c.units - 4, "Keyvane.exe"));
    facts.runtimeProcess = RuntimeProcessFacts();
    facts.runtimeProcess.needed = true;
    facts.runtimeProcess.startError = 2;
    facts.load.loaded = false;
    facts.entryPoints.clear();
    facts.query = KeyQueryOutcome();
    const Verdict verdict = Conclude(facts);
    EXPECT_EQ(verdict.diagnosisCase, DiagnosisCase::RuntimeProcessNotStarted);
    EXPECT_EQ(verdict.exitCode, 71);
    EXPECT_EQ(verdict.ownPathTooLong, c.tooLong);
    const std::string reason = ReasonSentence(facts, verdict);
    const std::string plain = "KeyvaneDiag 自己的路径有 " + std::to_string(c.units) +
                              " 个字符，Windows 只能启动路径不超过 259 个字符的程序，因此无法启动运行运行库的子进程（错误 2），无法判断对话框会显示什么。"
                              "把 Keyvane.exe 和 KeyvaneDiag.exe 一起移到路径较短的文件夹后再运行本程序即可。对话框本身不启动这样的子进程，不受这一限制影响。";
    EXPECT_EQ(reason == plain, c.tooLong) << reason;
    const std::string text = TextReport(facts, verdict);
    const std::string line = "  运行库子进程：无法启动（错误 2）：KeyvaneDiag 自己的路径有 " + std::to_string(c.units) +
                             " 个字符，Windows 只能启动路径不超过 259 个字符的程序\r\n";
    EXPECT_EQ(text.find(line) != std::string::npos, c.tooLong) << text;
    EXPECT_EQ(text.find("  运行库子进程：无法启动，错误 2\r\n") != std::string::npos, !c.tooLong) << text;
    const Json report = Json::parse(JsonReport(facts, verdict));
    EXPECT_EQ(report["runtimeProcess"]["ownPathTooLong"], c.tooLong);
    EXPECT_EQ(report["executable"]["pathLength"], c.units);
    EXPECT_EQ(report["verdict"]["reason"], reason);
}

INSTANTIATE_TEST_SUITE_P(Lengths, OwnPaths, testing::ValuesIn(kOwnPathCases),
                         RowName());

} // namespace
