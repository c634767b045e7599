#pragma once

class QLabel;
class QString;

namespace hxt {

// Names a value field (a QLabel) after its row's caption; called again whenever the caption
// changes. Qt's own interface for a label reports only the name once one is set, which would
// hide the value from a screen reader; the field gets an interface that reports the caption as
// its name and the shown text as its value and as readable text, so "GF Trip Time (s)" is read
// together with "0.1".
void set_value_field_name(QLabel* field, const QString& caption);

}  // namespace hxt
