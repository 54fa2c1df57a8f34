#pragma once
// The scrambling of the core's configuration file: the UTF-8 text as
// Base64, each Base64 character swapped through a fixed table that the core
// shares. It keeps the file from being read at a glance; it is not a cipher.

#include <QByteArray>
#include <QString>
#include <optional>

// The scrambled form of text; text itself when it is empty.
QString encryptConfig(const QString &text);

// Scrambles UTF-8 bytes given in pieces, as they are written: the same
// bytes as encryptConfig of the whole text, without holding that text.
class ConfigScrambler {
public:
    void add(QByteArrayView utf8);
    // The scrambled bytes (ASCII); "" for no bytes at all.
    QByteArray finish();

private:
    QByteArray m_out;
    // The bytes of a group of three not yet complete.
    char m_rest[3] = {};
    int m_restSize = 0;
};

// The inverse, as the core applies it; none when the input is not a
// scrambled text.
std::optional<QString> decryptConfig(const QString &scrambled);
