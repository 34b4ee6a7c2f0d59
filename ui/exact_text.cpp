// SPDX-License-Identifier: MIT
#include "ui/exact_text.h"

#include <QLineEdit>
#include <QLocale>
#include <QVariant>

#include "text/number_text.h"

namespace vx {

namespace {
// Names of dynamic properties kept on the edit itself, so each remembered pair lives exactly as
// long as its widget.
const char* const written_text = "vx_written_text";
const char* const written_value = "vx_written_value";

double read_text(const QString& text) { return text_to_float(to_bytes(text)); }
} // namespace

QString to_qstring(const std::string& text) { return QString::fromUtf8(text); }

std::string to_bytes(const QString& text) { return text.toUtf8().toStdString(); }

char decimal_separator()
{
    const QString point = QLocale::system().decimalPoint();
    // Only printable ASCII above the space passes, so the cast to char loses nothing; a no-break
    // space or an Arabic separator falls through to '.'.
    if (point.size() == 1 && point.at(0).unicode() > 0x20 && point.at(0).unicode() < 0x7F)
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

void write_real(QLineEdit& edit, const std::string& text, double value)
{
    const QString shown = to_qstring(text);
    // Remembered first: the change event that setText fires reads it.
    edit.setProperty(written_text, shown);
    edit.setProperty(written_value, value);
    edit.setText(shown);
}

double read_real(const QLineEdit& edit)
{
    const QVariant text = edit.property(written_text);
    // An edit that was never written has no property, and its invalid QVariant would turn into ""
    // and match an empty edit, giving 0; isValid() sends that case to the parser.
    if (text.isValid() && text.toString() == edit.text())
        return edit.property(written_value).toDouble();
    return read_text(edit.text());
}

} // namespace vx
