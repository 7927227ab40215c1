#pragma once
// What the stand-in runtime and its helper library share: their settings and their log.
#include <string>

// The environment setting's value; false when it is not set (an empty one is set).
bool ReadSetting(const char* name, std::string& value);

// Appends one line to the log that LTHASP_STANDIN_LOG names, if any.
void Record(const std::string& line);
