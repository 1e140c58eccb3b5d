#pragma once

#include <QPlainTextEdit>

// A multi-line edit with both scroll bars; Tab leaves it instead of
// inserting a tab.
class TsMemo : public QPlainTextEdit {
public:
    explicit TsMemo(QWidget* parent = nullptr) : QPlainTextEdit(parent)
    {
        setTabChangesFocus(true);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
};
