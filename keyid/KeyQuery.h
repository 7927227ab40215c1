#pragma once
// The fixed texts of the key-information query and the markers that cut its answer.

// Empty scope: every attached key of the vendor.
inline constexpr char kKeyQueryScope[] = R"(<?xml version="1.0" encoding="UTF-8"?><haspscope/>)";

// Root hasp_info, one hasp element per key, each carrying its id element.
inline constexpr char kKeyQueryFormat[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><haspformat root="hasp_info"><hasp><element name="id"/></hasp></haspformat>)";

inline constexpr char kKeySeparator[] = "</hasp>";
inline constexpr char kIdOpeningMarker[] = "<id>";
inline constexpr char kIdClosingMarker[] = "</id>";
