/*
 * Hashes user codes with OpenSSL and checks typed codes against the stored text. Hash draws a
 * salt, derives the key and joins prefix, iteration count, salt and hash with "$"; Parse takes
 * such a text apart again and is the single test of its form, used by both IsHash and Matches.
 * Nothing is shared between calls, and a failure inside OpenSSL throws std::runtime_error.
 */
#include "NUserCode.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace
{
const std::string kPrefix = "pbkdf2-sha256$";
constexpr int kIterations = 100000;
// Stored counts outside this range are refused, so that a crafted file can
// neither weaken a check nor make one run for minutes.
constexpr long kFewestIterations = 1000;
constexpr long kMostIterations = 1000000;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kHashSize = 32;
// The amount by which the scrambled form raised each character.
constexpr int kScrambleShift = 17;

struct Parsed
{
    int iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

std::string ToHex(const std::vector<unsigned char>& bytes)
{
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes)
    {
        // The high half of the byte comes first, so 63 becomes "3f", the order FromHex reads.
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

bool FromHex(const std::string& hex, std::size_t size, std::vector<unsigned char>& bytes)
{
    // The size is in bytes, so a 16-byte salt needs exactly 32 digits.
    if (hex.size() != size * 2)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2)
    {
        int value = 0;
        for (std::size_t j = i; j < i + 2; ++j)
        {
            const char c = hex[j];
            // Only lower-case digits are taken, as ToHex writes them; anything else gives -1 and
            // refuses the text.
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

bool Parse(const std::string& text, Parsed& parsed)
{
    if (text.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    const std::size_t countEnd = text.find('$', kPrefix.size());
    if (countEnd == std::string::npos)
        return false;
    const std::size_t saltEnd = text.find('$', countEnd + 1);
    if (saltEnd == std::string::npos)
        return false;
    const std::string count = text.substr(kPrefix.size(), countEnd - kPrefix.size());
    // Seven digits are enough for the upper limit of 1000000 and keep strtol far from overflowing;
    // signs and spaces are refused as well.
    if (count.empty() || count.size() > 7 || count.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long iterations = std::strtol(count.c_str(), nullptr, 10);
    if (iterations < kFewestIterations || iterations > kMostIterations)
        return false;
    parsed.iterations = static_cast<int>(iterations);
    // The hash field runs to the end of the text, so anything appended to it breaks the length
    // test in FromHex.
    return FromHex(text.substr(countEnd + 1, saltEnd - countEnd - 1), kSaltSize, parsed.salt) &&
           FromHex(text.substr(saltEnd + 1), kHashSize, parsed.hash);
}

std::vector<unsigned char> Derive(const std::string& code, const std::vector<unsigned char>& salt, int iterations)
{
    std::vector<unsigned char> hash(kHashSize);
    if (PKCS5_PBKDF2_HMAC(code.data(), static_cast<int>(code.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(hash.size()), hash.data()) != 1)
        throw std::runtime_error("Unable to hash a user code");
    return hash;
}
} // namespace

std::string NUserCode::Hash(const std::string& code)
{
    std::vector<unsigned char> salt(kSaltSize);
    // A new salt for each call makes two hashes of the same code differ, so they can be compared
    // only through Matches.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("Unable to make a salt for a user code");
    return kPrefix + std::to_string(kIterations) + "$" + ToHex(salt) + "$" + ToHex(Derive(code, salt, kIterations));
}

bool NUserCode::IsHash(const std::string& text)
{
    Parsed parsed;
    return Parse(text, parsed);
}

bool NUserCode::Matches(const std::string& code, const std::string& hash)
{
    Parsed parsed;
    if (!Parse(hash, parsed))
        return false;
    // Uses the count and salt stored with the hash, so older hashes still match after kIterations
    // is changed.
    const std::vector<unsigned char> derived = Derive(code, parsed.salt, parsed.iterations);
    return CRYPTO_memcmp(derived.data(), parsed.hash.data(), kHashSize) == 0;
}

std::string NUserCode::Unscramble(const std::string& scrambled)
{
    std::string code = scrambled;
    // Reverses the shift character by character: 'B' (66) becomes '1' (49).
    for (char& c : code)
        c = static_cast<char>(c - kScrambleShift);
    return code;
}
