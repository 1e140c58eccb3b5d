#pragma once

#include <QLabel>

// A caption beside a field; its buddy is the field it names.
class TsLabel : public QLabel {
public:
    using QLabel::QLabel;
};
