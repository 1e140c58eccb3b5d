/*
 * A line edit and a button are placed by hand inside one widget, which passes its focus to the
 * edit and stores no number beside the text.
 */
#include "ui/TsCalcEdit.h"

#include "shelf/PriceText.h"

#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>

TsCalcEdit::TsCalcEdit(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_button->setText(QStringLiteral("…"));
    // A click on the button must not pull the focus from the barcode field, which would run a
    // lookup.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAccessibleName(QStringLiteral("Calculadora"));
    setFocusProxy(m_edit);
    setValue(0);
}

double TsCalcEdit::Value() const { return parsePrice(m_edit->text()); }

void TsCalcEdit::setValue(double value)
{
    m_edit->setText(formatPrice(value));
    m_edit->setCursorPosition(0);
}

QString TsCalcEdit::Text() const { return m_edit->text(); }

void TsCalcEdit::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_edit->setReadOnly(readOnly);
}

void TsCalcEdit::resizeEvent(QResizeEvent* event)
{
    const QSize size = event->size();
    // The button is square: at 121 by 21 it takes 21 and the edit the remaining 100.
    const int buttonWidth = size.height();
    m_edit->setGeometry(0, 0, size.width() - buttonWidth, size.height());
    m_button->setGeometry(size.width() - buttonWidth, 0, buttonWidth, size.height());
}
