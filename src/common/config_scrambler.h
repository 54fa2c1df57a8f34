#pragma once
// The scrambling of the core's configuration file: the UTF-8 text as
// Base64, each Base64 character swapped through a fixed table that the core
// shares. It keeps the file from being read at a glance; it is not a cipher.

#include <QString>
#include <optional>

// The scrambled form of text; text itself when it is empty.
QString encryptConfig(const QString &text);

// The inverse, as the core applies it; none when the input is not a
// scrambled text.
std::optional<QString> decryptConfig(const QString &scrambled);
