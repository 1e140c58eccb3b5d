// The machine's gondola.ini from the MSI's properties (LOCATION=, USER=,
// ROLE=), in one step that a failed install takes back:
//   PrepareSettings (immediate) hands the properties to the deferred part;
//   RestoreSettings (rollback) puts back the file as it was before;
//   ApplySettings (deferred, as the system) keeps a copy of the file and
//     runs the installed gondola-config once with every value given, so
//     that it checks them all before it writes any; what it says goes to
//     the install's log;
//   ForgetSettingsCopy (commit) drops the copy once the install is done.
#include "db/settings/MachineFolder.h"
#include "installer/ActionData.h"
#include "installer/ArgumentQuoting.h"
#include "installer/MsiLog.h"
#include "installer/MsiProperty.h"
#include "installer/ProgramRun.h"

#include <optional>
#include <vector>

namespace {

const wchar_t* const kFields[] = {L"LOCATION", L"USER", L"ROLE"};
const wchar_t* const kOptions[] = {L"--location", L"--user", L"--role"};
// gondola-config checks and writes a small file; the rest is a bound.
constexpr unsigned long kConfigTimeoutMs = 120000;

// The copy of the file as it was, and the mark that there was none.
std::wstring copyPath() { return MachineFolder::iniFile() + L".antes-da-instalacao"; }
std::wstring absentMarkPath() { return MachineFolder::iniFile() + L".nao-existia"; }

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring systemError(DWORD code) { return L"erro " + std::to_wstring(code); }

} // namespace

extern "C" __declspec(dllexport) UINT __stdcall PrepareSettings(MSIHANDLE install)
{
    std::vector<std::optional<std::wstring>> fields{msiProperty(install, L"INSTALLDIR")};
    for (const wchar_t* name : kFields) {
        const std::wstring value = msiProperty(install, name);
        fields.push_back(value.empty() ? std::nullopt : std::optional(value));
    }
    const std::wstring packed = packFields(fields);
    return MsiSetPropertyW(install, L"ApplySettings", packed.c_str());
}

extern "C" __declspec(dllexport) UINT __stdcall ApplySettings(MSIHANDLE install)
{
    // What an earlier install left, if it was cut short, goes first: the
    // rollback must find only what this one kept.
    DeleteFileW(copyPath().c_str());
    DeleteFileW(absentMarkPath().c_str());
    const auto fields = unpackFields(msiProperty(install, L"CustomActionData"));
    if (!fields || fields->size() != 4 || !(*fields)[0]) {
        MsiLog::failure(install, L"As configurações do Gôndola não chegaram à instalação (dados da ação inválidos).");
        return ERROR_INSTALL_FAILURE;
    }
    const std::wstring ini = MachineFolder::iniFile();
    // The earlier file kept first, so that a rollback finds it.
    if (exists(ini)) {
        if (!CopyFileW(ini.c_str(), copyPath().c_str(), FALSE)) {
            MsiLog::failure(install, L"Não foi possível guardar uma cópia de " + ini + L" (" + systemError(GetLastError())
                                         + L"); nada foi alterado nele.");
            return ERROR_INSTALL_FAILURE;
        }
    } else {
        const HANDLE mark = CreateFileW(absentMarkPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (mark == INVALID_HANDLE_VALUE) {
            MsiLog::failure(install, L"Não foi possível marcar que " + ini + L" ainda não existia ("
                                         + systemError(GetLastError()) + L"); ele não foi criado.");
            return ERROR_INSTALL_FAILURE;
        }
        CloseHandle(mark);
    }

    std::wstring arguments = L"set --all-users";
    for (size_t i = 0; i < 3; ++i)
        if (const auto& value = (*fields)[i + 1])
            arguments += std::wstring(L" ") + kOptions[i] + L' ' + quotedArgument(*value);
    std::wstring folder = *(*fields)[0];
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    const std::wstring program = folder + L"gondola-config.exe";
    MsiLog::line(install, L"gondola-config " + arguments);
    const ProgramRun run = runProgram(program, arguments, kConfigTimeoutMs);
    if (!run.started) {
        MsiLog::failure(install, L"As configurações não foram gravadas: " + run.failure + L".");
        return ERROR_INSTALL_FAILURE;
    }
    // What it said, a line at a time; a refusal's lines are its reason,
    // which the failure carries (shown in a box where there is a window).
    std::vector<std::wstring> said;
    for (size_t start = 0; start < run.output.size();) {
        size_t end = run.output.find(L'\n', start);
        if (end == std::wstring::npos)
            end = run.output.size();
        std::wstring text = run.output.substr(start, end - start);
        if (!text.empty() && text.back() == L'\r')
            text.pop_back();
        if (!text.empty())
            said.push_back(text);
        start = end + 1;
    }
    if (run.finished && run.exitCode != 0) {
        std::wstring reason;
        for (const std::wstring& text : said)
            reason += text + L' ';
        MsiLog::failure(install, L"gondola-config recusou as configurações (código " + std::to_wstring(run.exitCode)
                                     + L"): " + reason + L"A instalação foi desfeita.");
        return ERROR_INSTALL_FAILURE;
    }
    for (const std::wstring& text : said)
        MsiLog::line(install, text);
    if (!run.finished) {
        MsiLog::failure(install, L"gondola-config não terminou em " + std::to_wstring(kConfigTimeoutMs / 1000)
                                     + L" segundos; a instalação foi desfeita.");
        return ERROR_INSTALL_FAILURE;
    }
    return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall RestoreSettings(MSIHANDLE install)
{
    const std::wstring ini = MachineFolder::iniFile();
    if (exists(copyPath())) {
        if (MoveFileExW(copyPath().c_str(), ini.c_str(), MOVEFILE_REPLACE_EXISTING))
            MsiLog::line(install, ini + L" voltou a ser o que era antes da instalação.");
        else
            MsiLog::line(install, L"Não foi possível pôr de volta " + ini + L" (" + systemError(GetLastError())
                                      + L"); o arquivo de antes está em " + copyPath() + L".");
    } else if (exists(absentMarkPath())) {
        if (!DeleteFileW(ini.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            MsiLog::line(install, L"Não foi possível remover " + ini + L", que não existia antes da instalação ("
                                      + systemError(GetLastError()) + L").");
        DeleteFileW(absentMarkPath().c_str());
    }
    // A rollback goes on whatever this found.
    return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall ForgetSettingsCopy(MSIHANDLE)
{
    DeleteFileW(copyPath().c_str());
    DeleteFileW(absentMarkPath().c_str());
    return ERROR_SUCCESS;
}
