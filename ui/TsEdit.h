#pragma once

#include <QLineEdit>

#include <functional>

// A single-line edit.
class TsEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Run by its window when the focus leaves it for another of the
    // window's controls; the window decides which moves count.
    std::function<void(QObject* Sender)> OnExit;
};
