// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "kit/skin.h"

#include <QPlainTextEdit>

// A skinned multi-line edit box: text with its line breaks, scrollable.
class SkinEditBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit SkinEditBox(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString &text);  // CR LF and LF both break lines

private:
    Skin m_skin;
};
