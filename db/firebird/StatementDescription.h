#pragma once

#include <QString>
#include <vector>

// What the server said of a statement when it prepared it: the types of its
// parameters and columns. Kept from one connection to the next, it lets a
// statement that ran before run again without a separate prepare.
struct ColumnDescription {
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charSet = 0;
    QString name;
};

struct StatementDescription {
    std::vector<ColumnDescription> inputs;
    std::vector<ColumnDescription> outputs;
    // A select that once returned several rows runs with a cursor from then on.
    bool severalRows = false;
};
