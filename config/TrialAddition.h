#pragma once

#include <QString>

// The window's own addition, run against the store's database and rolled
// back: whatever the database would make a real Confirmar fail on (a right
// that a trigger needs, a generator, a CHECK or foreign key, a read-only
// database) shows here, and nothing stays. The transaction never waits for
// a row another station holds, and the product is one that is not on the
// list, so no real addition is disturbed. A refusal that may depend on the
// row (a trigger's exception, a CHECK, a foreign key) is tried again on a
// second product before it is said of every addition. What the server cannot roll back
// stays: a generator that a trigger advances keeps its new value.
struct TrialOutcome {
    enum class Result { Added, Refused, NotTried };
    Result result = Result::NotTried;
    // Refused: the cause and its fix. NotTried: why. Added: the product.
    QString text;
    // Added after another product's row was refused for a cause that may
    // depend on the row: that refusal, as a line of its own.
    QString warning;
};

// Connects from the settings, as the window does. Throws nothing.
TrialOutcome tryTheAddition();
