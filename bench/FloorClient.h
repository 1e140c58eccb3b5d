#pragma once

#include <string>

namespace Firebird { class IMaster; }

// The floor: the fewest client calls that do a scan's work (the
// reachability probe, attach with the same parameters, the dialect query,
// the same statements, commit, detach) and nothing else: no settings file,
// no conversions, no checks. Every connect reads the current password, by
// the cheapest direct call to the Secret Service where the bench was built
// with libsecret.
class FloorClient {
public:
    // passwordKey: the credential store's key; password: the fallback.
    FloorClient(Firebird::IMaster* master, std::string location, std::string user, std::string password,
                std::string passwordKey = {});

    // The lookup's select for barcode, as one row without a cursor.
    int lookup(const std::string& barcode);
    // The addition: the count as one row, and the insert unless listed.
    // Whether it inserted.
    bool addition(int code, double price);

private:
    std::string dpb() const;

    Firebird::IMaster* m_master;
    std::string m_location;
    std::string m_user;
    std::string m_password;
    std::string m_passwordKey;
};
