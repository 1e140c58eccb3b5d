#include "installer/MsiLog.h"

namespace {

void send(MSIHANDLE install, INSTALLMESSAGE kind, const std::wstring& text)
{
    // Field 0 is the template: "[1]" prints the text as it is, brackets
    // and all, where the text itself as a template would be formatted.
    const MSIHANDLE record = MsiCreateRecord(1);
    MsiRecordSetStringW(record, 0, L"[1]");
    MsiRecordSetStringW(record, 1, text.c_str());
    MsiProcessMessage(install, kind, record);
    MsiCloseHandle(record);
}

} // namespace

namespace MsiLog {

void line(MSIHANDLE install, const std::wstring& text) { send(install, INSTALLMESSAGE_INFO, L"Gôndola: " + text); }

void failure(MSIHANDLE install, const std::wstring& text)
{
    send(install, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR), text);
}

} // namespace MsiLog
