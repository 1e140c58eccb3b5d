#pragma once

#include <QLineEdit>

// A single-line edit.
class TsEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};
