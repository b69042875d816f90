#pragma once

// Errors as values. Every operation that can fail on game data returns a TResult holding either its
// value or an FError with a lower-case message that names the thing first and gives the numbers.
// Operations without a value return an FOptionalError (empty on success). Both must be looked at: a
// result dropped on the floor is a failure nobody hears of.
//
// A message carries its cause behind a colon ("cannot read sector 16: the file ends at byte 30000, short
// of bytes 37632 to 39983"). Where a caller must branch on the kind of a failure, the error also carries
// a code (a std::error_code of its area's own category); an error without one holds the empty code.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace Varnoth
{

// The message text of a fault, and the code of its kind where its area gives one.
class FError
{
  public:
    FError() = default;
    explicit FError(std::string message) : Message(std::move(message)) {}
    FError(std::string message, std::error_code code) : Message(std::move(message)), Kind(code) {}

    const std::string& What() const noexcept { return Message; }

    // The kind of the fault, a code of its area's own category (the system's errno for a refused read;
    // a CHD's EChdError, read back with ChdErrorCode). An error of no kind holds a default
    // std::error_code, which equals no area's code.
    const std::error_code& Code() const noexcept { return Kind; }

    friend bool operator==(const FError&, const FError&) = default;

  private:
    std::string Message;
    std::error_code Kind;
};

// No error, or one. Converts to true when there is an error.
class [[nodiscard]] FOptionalError : public std::optional<FError>
{
  public:
    using std::optional<FError>::optional;
    FOptionalError(const std::optional<FError>& error) : std::optional<FError>(error) {}
    FOptionalError(std::optional<FError>&& error) noexcept : std::optional<FError>(std::move(error)) {}

    // The error's message, or an empty text when there is none.
    std::string_view ErrorText() const noexcept
    {
        return has_value() ? std::string_view((**this).What()) : std::string_view();
    }

    friend bool operator==(const FOptionalError& a, const FOptionalError& b)
    {
        return static_cast<const std::optional<FError>&>(a) == static_cast<const std::optional<FError>&>(b);
    }
};

namespace Detail
{
inline void AppendPiece(std::string& out, std::string_view text)
{
    out.append(text);
}
inline void AppendPiece(std::string& out, const char* text)
{
    out.append(text);
}
inline void AppendPiece(std::string& out, const std::string& text)
{
    out.append(text);
}
inline void AppendPiece(std::string& out, char c)
{
    out.push_back(c);
}
inline void AppendPiece(std::string& out, const FError& error)
{
    out.append(error.What());
}
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) void AppendPiece(std::string& out, T value)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}
} // namespace Detail

// Joins the pieces of a message: strings as they are, integers in decimal.
template <class... TPieces> std::string JoinText(const TPieces&... pieces)
{
    std::string out;
    (Detail::AppendPiece(out, pieces), ...);
    return out;
}

// Builds an FError from pieces joined as by JoinText.
template <class... TPieces> FError MakeError(const TPieces&... pieces)
{
    return FError(JoinText(pieces...));
}

// A value or an error. Index() is 0 for a value, 1 for an error and 255 for an empty result.
template <class T> class [[nodiscard]] TResult
{
    static_assert(!std::is_same_v<std::remove_cv_t<T>, FError>, "a result of an error is an FOptionalError");

  public:
    TResult(const T& value) : Storage(std::in_place_index<0>, value) {}
    TResult(T&& value) : Storage(std::in_place_index<0>, std::move(value)) {}
    TResult(FError error) : Storage(std::in_place_index<1>, std::move(error)) {}
    template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, FError> &&
             !std::is_same_v<std::remove_cvref_t<U>, TResult>) TResult(U&& value)
        : Storage(std::in_place_index<0>, T(std::forward<U>(value)))
    {
    }

    bool HasValue() const noexcept { return Storage.index() == 0; }
    bool HasError() const noexcept { return Storage.index() == 1; }
    explicit operator bool() const noexcept { return HasValue(); }

    std::uint8_t Index() const noexcept
    {
        return Storage.valueless_by_exception() ? std::uint8_t{255}
                                                : static_cast<std::uint8_t>(Storage.index());
    }

    T& Value() & { return std::get<0>(Storage); }
    const T& Value() const& { return std::get<0>(Storage); }
    T&& Value() && { return std::get<0>(std::move(Storage)); }

    T* operator->() { return &std::get<0>(Storage); }
    const T* operator->() const { return &std::get<0>(Storage); }
    T& operator*() & { return std::get<0>(Storage); }
    const T& operator*() const& { return std::get<0>(Storage); }
    T&& operator*() && { return std::get<0>(std::move(Storage)); }

    const FError& Error() const& { return std::get<1>(Storage); }
    FError&& Error() && { return std::get<1>(std::move(Storage)); }

    // The error's message, or an empty text for a value.
    std::string_view ErrorText() const noexcept
    {
        return HasError() ? std::string_view(std::get<1>(Storage).What()) : std::string_view();
    }

  private:
    std::variant<T, FError> Storage;
};

} // namespace Varnoth
