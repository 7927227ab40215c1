#pragma once
// The pieces of an RFC 3161 time-stamp that the system's general decoders leave to the caller.
// Plain C++.
#include <string>
#include <string_view>

// The TSTInfo of a time-stamp token's content as the system's message decoder hands it back:
// Wine gives it inside its DER OCTET STRING wrapper (04, a length, the bytes), Windows may give
// it bare. A wrapper whose length is not exactly the rest of the bytes is no wrapper: the bytes
// are given back as they are.
std::string_view TstInfoOf(std::string_view content);

// "2024-05-01T08:30:00Z": a UTC time in ISO 8601, to the second. Empty when a field is out of
// its range.
std::string UtcTimeText(int year, int month, int day, int hour, int minute, int second);
