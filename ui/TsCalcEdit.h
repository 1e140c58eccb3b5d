#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A numeric field with a small calculator button. Its value is what its
// text shows: setting rounds to two decimals (see PriceText.h), reading
// parses the text back. This program keeps the field read-only for its
// whole life, so the button opens nothing and the price cannot be changed
// by hand.
class TsCalcEdit : public QWidget {
public:
    explicit TsCalcEdit(QWidget* parent = nullptr);

    double Value() const;
    void setValue(double value);
    QString Text() const;

    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    QLineEdit* editor() const { return m_edit; }
    QToolButton* calculatorButton() const { return m_button; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
    bool m_readOnly = false;
};
