/*
 * Names the machine's settings folder and puts the rights of kFolderRights on it. protect takes
 * the path from path(), clears a link out of the way, then either creates the folder with those
 * rights or sets them on the one that exists, and last resets the gondola.ini inside. It stops at
 * the first step that fails, and failure() turns the Windows error code into the text returned; an
 * empty string means success.
 */
#include "db/settings/MachineFolder.h"

#include "db/settings/WindowsFolder.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

// Owner Administrators; full control for the system and administrators,
// read and execute (0x1200a9) for every user, on the folder and all it holds.
const wchar_t* const kFolderRights = L"O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

std::wstring systemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // The length leaves out the closing null. With no message for the code, text stays null, which
    // LocalFree accepts, and the number stands in.
    std::wstring message = length ? std::wstring(text, length) : L"erro " + std::to_wstring(code);
    LocalFree(text);
    // System messages usually end in a period and a line break, which would split the sentence
    // that failure() builds around them.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '
                                || message.back() == L'.'))
        message.pop_back();
    return message;
}

std::wstring failure(const std::wstring& what, const std::wstring& path, DWORD code)
{
    return L"Não foi possível " + what + L" " + path + L": " + systemMessage(code) + L" (" + std::to_wstring(code)
           + L").";
}

} // namespace

namespace MachineFolder {

std::wstring path()
{
    std::wstring programData = windowsFolder(L"ProgramData", FOLDERID_ProgramData);
    if (programData.empty())
        return {};
    while (programData.size() > 3 && (programData.back() == L'\\' || programData.back() == L'/'))
        programData.pop_back();
    return programData + L"\\gondola";
}

std::wstring iniFile() { return path() + L"\\gondola.ini"; }

bool mayChange()
{
    // A filtered token (an administrator not elevated) holds the group
    // for denying only, which this does not count.
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &administrators))
        return false;
    BOOL member = FALSE;
    // A null token means the calling thread's own identity. A check that fails counts as not being
    // a member.
    if (!CheckTokenMembership(nullptr, administrators, &member))
        member = FALSE;
    FreeSid(administrators);
    return member;
}

std::wstring protect()
{
    const std::wstring folder = path();
    if (folder.empty())
        return L"O Windows não disse onde fica a pasta ProgramData.";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kFolderRights, SDDL_REVISION_1, &descriptor, nullptr))
        return failure(L"montar as permissões de", folder, GetLastError());
    // Frees the descriptor on every return below. It must outlive the calls that set rights, since
    // owner and rights point into it.
    struct Free {
        PSECURITY_DESCRIPTOR descriptor;
        ~Free() { LocalFree(descriptor); }
    } freeDescriptor{descriptor};

    const DWORD attributes = GetFileAttributesW(folder.c_str());
    // These are the attributes of the link itself. RemoveDirectoryW takes away a junction or a
    // directory link, DeleteFileW a link to a file.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // The link goes, never what it points at.
        if (!RemoveDirectoryW(folder.c_str()) && !DeleteFileW(folder.c_str()))
            return failure(L"remover o atalho que ocupa o lugar da pasta", folder, GetLastError());
    }
    // The rights are given at creation, so the folder never exists with those inherited from
    // %ProgramData%. A folder just made holds no gondola.ini, so nothing is left to do.
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    if (CreateDirectoryW(folder.c_str(), &security))
        return {};
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return failure(L"criar a pasta", folder, GetLastError());

    PSID owner = nullptr;
    PACL rights = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    GetSecurityDescriptorDacl(descriptor, &present, &rights, &defaulted);
    std::wstring writable = folder;
    // Unlike the calls above, this one returns its error code instead of leaving it to
    // GetLastError. It takes a writable string, hence the copy of the path.
    if (const DWORD code = SetNamedSecurityInfoW(writable.data(), SE_FILE_OBJECT,
                                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION
                                                     | PROTECTED_DACL_SECURITY_INFORMATION,
                                                 owner, nullptr, rights, nullptr))
        return failure(L"mudar as permissões da pasta", folder, code);

    // The file only inherits: an empty list of its own, not protected.
    std::wstring file = iniFile();
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return {};
    // A bare header with no entries. An empty list grants nothing by itself, while a null one
    // would grant everything to everyone; unprotected, it lets the folder's inheritable entries
    // apply to the file. The folder's list must therefore be set before this.
    ACL empty;
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    if (const DWORD code = SetNamedSecurityInfoW(file.data(), SE_FILE_OBJECT,
                                                 OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION
                                                     | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                                 owner, nullptr, &empty, nullptr))
        return failure(L"mudar as permissões do arquivo", file, code);
    return {};
}

} // namespace MachineFolder
