#pragma once
// Qt's own texts (standard dialog buttons, the edit boxes' context menu, the file dialog) in the
// workstation's language: Spanish, or its Basque label through the dictionary. Installed once at
// start-up, after the dictionary, so no English toolkit text reaches a user.
#include <QTranslator>

class TTraductorQt : public QTranslator
{
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // The Spanish caption of a toolkit text; empty when the text is not one of ours.
    static QString Castellano(const char *sourceText);
};
