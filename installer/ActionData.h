#pragma once

#include <optional>
#include <string>
#include <vector>

// What an immediate action hands a deferred one, which sees no property
// but its CustomActionData: a list of fields, each given or not. Each is
// written with its length, so no character of a value can end it early.
std::wstring packFields(const std::vector<std::optional<std::wstring>>& fields);

// The fields, or nothing when the text is not what packFields wrote.
std::optional<std::vector<std::optional<std::wstring>>> unpackFields(const std::wstring& packed);
