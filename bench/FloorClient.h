#pragma once

#include <string>

namespace Firebird { class IMaster; }

// The floor: the same client calls a scan makes (attach with the same
// parameters, the same statements, commit, detach) and nothing else: no
// settings, no credential store, no conversions, no checks.
class FloorClient {
public:
    FloorClient(Firebird::IMaster* master, std::string location, std::string user, std::string password);

    // The lookup's select for barcode; returns the rows fetched.
    int lookup(const std::string& barcode);
    // The addition: count, the shelf-label dataset's select, the insert,
    // commit retaining, then commit and detach.
    void addition(int code, double price);

private:
    Firebird::IMaster* m_master;
    std::string m_location;
    std::string m_dpb;
};
