#pragma once

#include <QString>
#include <optional>

// One line of standard input, without its line end. At a terminal it asks
// for the password first and reads it with the echo off, so that nobody
// behind the store's IT person reads it off the screen; at a Windows
// console it reads the characters typed, whatever the code page. Piped in,
// it must be UTF-8. Nothing at the end of the input; throws
// PasswordTextError for bytes that are not UTF-8.
std::optional<QString> readPasswordLine();

// Whether standard input is a person at a terminal rather than a pipe or file.
bool passwordFromTerminal();

struct PasswordTextError {
    QString why;
};
