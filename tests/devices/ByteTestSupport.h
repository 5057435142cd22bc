// Byte arrays written as lists of numbers, for the table tests.
#pragma once

#include <QByteArray>

#include <initializer_list>

namespace tarvix::test {

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int v : values)
        bytes.append(char(v));
    return bytes;
}

} // namespace tarvix::test
