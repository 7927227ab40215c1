#pragma once
// Environment settings of the stand-in key runtime (see docs/DEVELOPING.md), and their reader.
#include <string>

#define STANDIN_KEYS_VARIABLE "LTHASP_STANDIN_KEYS"           // ids, comma-separated, e.g. "777,0x1F"; "" for none
#define STANDIN_KEYS_FILE_VARIABLE "LTHASP_STANDIN_KEYS_FILE" // file holding such a list, read at every query
#define STANDIN_ANSWER_FILE_VARIABLE "LTHASP_STANDIN_ANSWER_FILE" // file whose bytes are the answer, verbatim
#define STANDIN_NULL_ANSWER_VARIABLE "LTHASP_STANDIN_NULL_ANSWER" // "1": leave the answer null
#define STANDIN_STATUS_VARIABLE "LTHASP_STANDIN_STATUS"       // status to return (default 0)
#define STANDIN_LOG_VARIABLE "LTHASP_STANDIN_LOG"             // file to append a record of every call to
#define STANDIN_FONT_OF_VARIABLE "LTHASP_STANDIN_REPORT_FONT_OF" // control id whose font height each query records
#define STANDIN_ICONS_VARIABLE "LTHASP_STANDIN_REPORT_ICONS" // icon id: each query records whether the caller's dialog icons are it

// Identifier reported when no key setting is given.
#define STANDIN_DEFAULT_KEY_ID "27182818"
// Status for a vendor code that is not the demo one.
#define STANDIN_INVALID_VENDOR_CODE_STATUS 22u

// The environment setting's value in UTF-8; false when it is not set (an empty one is set).
// Read through UTF-16, so that a setting naming a file in any folder reaches it unchanged.
bool ReadSetting(const char* name, std::string& value);
// The same as UTF-16 text, for settings that name files.
bool ReadWideSetting(const char* name, std::wstring& value);
