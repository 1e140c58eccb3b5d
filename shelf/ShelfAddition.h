#pragma once

#include <QString>

class EntryWindow;
struct ShelfComponents;

// The fixed values of every row the window writes, which the label
// printing may select on: the kind of label, the user and the station.
inline constexpr char kShelfRowType[] = "N";
inline constexpr char kShelfRowUser[] = "DIGIADM";
inline constexpr char kShelfRowStation[] = "SERVIDOR";

// Adds the product shown in the window to GONDOLAS unless it is listed
// already, logs the addition and resets the entry for the next scan.
void addToShelfList(EntryWindow& window, ShelfComponents& c);

// The addition's row for code at price, sent to the server (its triggers
// and rules run) in the components' transaction, which it leaves open.
// Throws DatabaseError.
void writeShelfRow(ShelfComponents& c, const QString& code, double price);

// The two log lines of an addition, from the product the window shows.
void logAddition(EntryWindow& window);
