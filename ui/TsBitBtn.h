#pragma once

#include <QPushButton>

// A push button that Enter presses while it has the focus, as Space does.
class TsBitBtn : public QPushButton {
public:
    explicit TsBitBtn(QWidget* parent = nullptr) : QPushButton(parent) { setAutoDefault(true); }
};
