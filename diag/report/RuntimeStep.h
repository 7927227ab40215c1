#pragma once
// The steps of the runtime process, in the order it takes them, and their one name in text: the
// record, the JSON and the text report all use it.
#include <string_view>

enum class RuntimeStep {
    None,   // no step begun
    Load,   // loading and binding the runtime
    Query,  // hasp_get_info and hasp_free
    Unload, // releasing the runtime, which the dialog does when it is closed
};

// "load", "query" or "unload"; empty for None.
std::string_view RuntimeStepName(RuntimeStep step);

// The step of that name; None for any other text.
RuntimeStep RuntimeStepNamed(std::string_view name);
