#pragma once

#include <QPushButton>

#include <functional>

// A push button that Enter presses while it has the focus, as Space does.
class TsBitBtn : public QPushButton {
public:
    explicit TsBitBtn(QWidget* parent = nullptr) : QPushButton(parent)
    {
        setAutoDefault(true);
        connect(this, &QPushButton::clicked, this, [this] {
            if (OnClick)
                OnClick(this);
        });
    }
    // Run on each click.
    std::function<void(QObject* Sender)> OnClick;
};
