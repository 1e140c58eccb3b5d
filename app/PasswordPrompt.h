#pragma once

#include <optional>
#include <string>

// One line of standard input, without its line end. At a terminal it asks
// for the password first and reads it with the echo off, so that nobody
// behind the store's IT person reads it off the screen. Nothing at the end
// of the input.
std::optional<std::string> readPasswordLine();
