#pragma once

#include <string>

// The stored form of a user-level code: a salted PBKDF2-HMAC-SHA256 hash,
// "pbkdf2-sha256$<iterations>$<salt, hex>$<hash, hex>". A code is never kept in a
// form it can be read back from.
class NUserCode
{
public:
    // The stored form of a code, with a fresh random salt.
    static std::string Hash(const std::string& code);
    // Whether a stored text is a hash of this form (with an iteration count that
    // a check can afford).
    static bool IsHash(const std::string& text);
    // Whether the code is the one the stored hash was made from; compared in
    // constant time. A text that is no hash matches nothing.
    static bool Matches(const std::string& code, const std::string& hash);
    // The code of a text in the older scrambled form, in which every character
    // was raised by one fixed amount.
    static std::string Unscramble(const std::string& scrambled);
};
