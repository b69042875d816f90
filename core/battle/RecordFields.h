#pragma once

// Reading and writing the fields of the battle's records from and to their little-endian console form.
// A record type lists its fields once, in a visitor that names each field's first byte in the console
// record; the parsers read through it, the test writers write through it, and the readers of console
// bytes find a byte's field through it. A field is an unsigned integer of 1, 2 or 4 bytes, or an array
// of them stored back to back.

#include "core/base/Bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Varnoth::RecordFields
{

template <class T> struct TFieldShape
{
    using Element = T;
    static constexpr std::size_t Count = 1;
};
template <class T, std::size_t N> struct TFieldShape<std::array<T, N>>
{
    using Element = T;
    static constexpr std::size_t Count = N;
};

template <class T> constexpr std::size_t ElementBytes = sizeof(typename TFieldShape<T>::Element);
// The console bytes a field takes.
template <class T> constexpr std::size_t FieldBytes = ElementBytes<T>* TFieldShape<T>::Count;

template <class T> T LoadElement(const std::uint8_t* p) noexcept
{
    static_assert(std::is_unsigned_v<T>, "record fields are unsigned");
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return static_cast<T>(value);
}

template <class T> void StoreElement(std::uint8_t* p, T value) noexcept
{
    static_assert(std::is_unsigned_v<T>, "record fields are unsigned");
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

// The field from the record's bytes at `at`; the caller has checked that it lies inside them.
template <class T> void LoadField(const std::uint8_t* record, std::size_t at, T& field) noexcept
{
    if constexpr (TFieldShape<T>::Count == 1 && !std::is_class_v<T>)
        field = LoadElement<T>(record + at);
    else
        for (std::size_t i = 0; i < TFieldShape<T>::Count; ++i)
            field[i] = LoadElement<typename TFieldShape<T>::Element>(record + at + i * ElementBytes<T>);
}

template <class T> void StoreField(std::uint8_t* record, std::size_t at, const T& field) noexcept
{
    if constexpr (TFieldShape<T>::Count == 1 && !std::is_class_v<T>)
        StoreElement<T>(record + at, field);
    else
        for (std::size_t i = 0; i < TFieldShape<T>::Count; ++i)
            StoreElement(record + at + i * ElementBytes<T>, field[i]);
}

// Byte `offset` (counted from the field's first byte) of the field's little-endian form.
template <class T> std::uint8_t FieldByte(const T& field, std::size_t offset) noexcept
{
    std::array<std::uint8_t, FieldBytes<T>> bytes{};
    StoreField(bytes.data(), 0, field);
    return bytes[offset];
}

} // namespace Varnoth::RecordFields
