// What the MSI checks and prepares around the files:
//   RefuseWhileGondolaRuns (immediate, before anything changes): the
//     window or gondola-config open on the station holds its files; the
//     install or removal stops, as the setup does, instead of replacing
//     them under it or leaving them for a restart;
//   RefuseOverTheSetup (immediate): a station installed by the setup is
//     left to the setup, whose uninstaller would otherwise remove the
//     MSI's files and event source and leave its entry pointing at nothing;
//   ProtectSettingsFolder (deferred, as the system): the machine's
//     settings folder, only administrators may change it.
// ProtectMachineFolder is the last for the setup, which calls it itself.
#include "db/settings/MachineFolder.h"
#include "db/settings/ProgramPresence.h"
#include "installer/MsiLog.h"

#include <cwchar>

namespace {

// The setup's entry in Settings -> Apps (packaging/windows/gondola.nsi).
const wchar_t* const kSetupKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gondola";

std::wstring setupValue(const wchar_t* name)
{
    wchar_t value[2048] = L"";
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSetupKey, name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, value,
                     &size)
        != ERROR_SUCCESS)
        return {};
    return value;
}

} // namespace

extern "C" __declspec(dllexport) UINT __stdcall RefuseWhileGondolaRuns(MSIHANDLE install)
{
    if (!ProgramPresence::seen())
        return ERROR_SUCCESS;
    MsiLog::failure(install, L"O Gôndola (a janela ou o gondola-config) está aberto nesta máquina, numa sessão "
                             L"desta ou de outro usuário. Feche-o e instale (ou remova) de novo; nada foi alterado.");
    return ERROR_INSTALL_FAILURE;
}

extern "C" __declspec(dllexport) UINT __stdcall RefuseOverTheSetup(MSIHANDLE install)
{
    const std::wstring location = setupValue(L"InstallLocation");
    if (location.empty())
        return ERROR_SUCCESS;
    const std::wstring quiet = setupValue(L"QuietUninstallString");
    MsiLog::failure(install, L"O Gôndola já está instalado nesta máquina pelo instalador (setup), em " + location
                                 + L". Remova essa instalação antes (" + (quiet.empty() ? location + L"\\uninstall.exe /S" : quiet)
                                 + L") e instale o MSI de novo, ou atualize-a com o setup; nada foi alterado.");
    return ERROR_INSTALL_FAILURE;
}

extern "C" __declspec(dllexport) UINT __stdcall ProtectSettingsFolder(MSIHANDLE install)
{
    const std::wstring why = MachineFolder::protect();
    if (why.empty()) {
        MsiLog::line(install, L"pasta das configurações da máquina protegida: " + MachineFolder::path());
        return ERROR_SUCCESS;
    }
    MsiLog::failure(install, why);
    return ERROR_INSTALL_FAILURE;
}

// For the setup: 0 when done; otherwise why not, into message (size
// characters, the closing null included).
extern "C" __declspec(dllexport) int ProtectMachineFolder(wchar_t* message, int size)
{
    const std::wstring why = MachineFolder::protect();
    if (message && size > 0) {
        std::wcsncpy(message, why.c_str(), size_t(size - 1));
        message[size - 1] = L'\0';
    }
    return why.empty() ? 0 : 1;
}
