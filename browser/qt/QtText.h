#pragma once
// The browser keeps its texts as Windows-1252 bytes; Qt shows Unicode. Texts
// cross over here and nowhere else.

#include <QString>
#include <string>

#include "BrowserStrings.h"
#include "TextCodec.h"

namespace browser {

inline QString ToQt(const std::string& cp1252) {
    return QString::fromStdString(Cp1252ToUtf8(cp1252));
}

inline std::string FromQt(const QString& text) {
    return Utf8ToCp1252(text.toStdString());
}

// A text of the string table.
inline QString Str(int id) {
    return ToQt(LoadString(id));
}

}  // namespace browser
