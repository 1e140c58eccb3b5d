#pragma once

class EntryWindow;
struct ShelfComponents;

// Adds the product shown in the window to GONDOLAS unless it is listed
// already, logs the addition and resets the entry for the next scan.
void addToShelfList(EntryWindow& window, ShelfComponents& c);

// The two log lines of an addition, from the product the window shows.
void logAddition(EntryWindow& window);
