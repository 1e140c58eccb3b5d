// What the MSI's actions do with its properties (LOCATION=, USER=, ROLE=,
// any text a deployment gives): each one quoted for gondola-config's
// command line comes back whole when parsed by Windows' rules, and the
// fields handed to the deferred action come back as they were. The input
// is UTF-16, two bytes a character, lone surrogates included.
#include "installer/ActionData.h"
#include "installer/ArgumentQuoting.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// CommandLineToArgvW's rules for an argument after the program's name:
// 2n backslashes and a quote are n backslashes and a quote that opens or
// closes; 2n+1 and a quote, n and a quote kept; other backslashes stay;
// outside quotes a blank ends the argument.
std::vector<std::wstring> parseArguments(const std::wstring& line)
{
    std::vector<std::wstring> arguments;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == L' ' || line[at] == L'\t'))
            ++at;
        if (at == line.size())
            break;
        std::wstring argument;
        bool quoted = false;
        while (at < line.size() && (quoted || (line[at] != L' ' && line[at] != L'\t'))) {
            size_t backslashes = 0;
            while (at < line.size() && line[at] == L'\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == L'"') {
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2) {
                    argument += L'"';
                } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    // "" inside quotes: a quote kept, quoting goes on.
                    argument += L'"';
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                argument.append(backslashes, L'\\');
                if (at < line.size() && backslashes == 0)
                    argument += line[at++];
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += wchar_t(data[i] | (data[i + 1] << 8));
    // Three values, split where the input has U+0001.
    std::vector<std::optional<std::wstring>> fields;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == 1) {
            const std::wstring value = text.substr(start, i - start);
            fields.push_back(value.empty() ? std::nullopt : std::optional(value));
            start = i + 1;
        }
    if (unpackFields(packFields(fields)) != fields)
        std::abort();
    (void)unpackFields(text);

    std::wstring line = L"set";
    std::vector<std::wstring> expected{L"set"};
    for (const auto& field : fields) {
        const std::wstring value = field.value_or(std::wstring());
        // The value as a property holds it: no null character.
        if (value.find(L'\0') != std::wstring::npos)
            return 0;
        line += L' ' + quotedArgument(value);
        expected.push_back(value);
    }
    if (parseArguments(line) != expected)
        std::abort();
    return 0;
}
