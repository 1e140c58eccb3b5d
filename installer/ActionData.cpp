/*
 * Writes a list of optional strings as one text and reads it back by length, so an absent field
 * and an empty one stay distinct: absent, "ab" and empty become -2:ab0: here.
 */
#include "installer/ActionData.h"

// "-" for a field not given; "<length>:<text>" for one given.
std::wstring packFields(const std::vector<std::optional<std::wstring>>& fields)
{
    std::wstring packed;
    for (const auto& field : fields)
        packed += field ? std::to_wstring(field->size()) + L':' + *field : std::wstring(L"-");
    return packed;
}

std::optional<std::vector<std::optional<std::wstring>>> unpackFields(const std::wstring& packed)
{
    std::vector<std::optional<std::wstring>> fields;
    size_t at = 0;
    while (at < packed.size()) {
        if (packed[at] == L'-') {
            fields.emplace_back();
            ++at;
            continue;
        }
        size_t length = 0;
        size_t digits = 0;
        // Nine digits at most keep the number within a 32-bit size_t.
        while (at < packed.size() && packed[at] >= L'0' && packed[at] <= L'9' && digits < 9) {
            length = length * 10 + size_t(packed[at++] - L'0');
            ++digits;
        }
        // What remains is found by subtraction, once at is known to be inside the text, so a large
        // length cannot overflow a sum.
        if (digits == 0 || at >= packed.size() || packed[at] != L':' || packed.size() - at - 1 < length)
            return std::nullopt;
        fields.emplace_back(packed.substr(at + 1, length));
        at += 1 + length;
    }
    return fields;
}
