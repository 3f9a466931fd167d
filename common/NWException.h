#pragma once

#include <exception>
#include <string>
#include <vector>

#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "NWStringID.h"
#include "NWStringIdVar.h"
#include "NWStringVar.h"
#include "NWTranslator.h"

namespace NUtils
{

// Texts of the exception itself (module "NUtils", class "NWException"): UNKNOWN_ERROR,
// NON_TRANSLATED_ERROR and SYSTEM_ERROR.
class NWException_Language : public NWLanguageDefinition
{
public:
    NWException_Language();
    void DefineText() override;
};

// The program-wide exception: a message id with variable values instead of a finished text,
// so that one exception gives an English text for logs and a translated one for the
// operator, plus the exceptions that caused it.
class NWException : public std::exception
{
public:
    // UNKNOWN_ERROR of (NUtils, NWException).
    NWException();
    // NON_TRANSLATED_ERROR with the variable MSG = text.
    explicit NWException(std::string text);
    explicit NWException(const NWStringID& id);
    NWException(const NWStringID& id, const NWStringVar& variables);
    // The owner's id; the owner has registered its texts.
    NWException(const NWLanguage* owner, const char* id);
    // Wraps a cause (a copy with all its own causes).
    NWException(const NWException& cause, const NWStringIdVar& message);
    NWException(const NWException& other);
    NWException& operator=(const NWException& other);
    ~NWException() override;

    // The English text with its causes, as ToString() gives it.
    const char* what() const noexcept override;

    // For logs, in English: "module_class_id : text", then "\n>>>" and each cause's ToString().
    std::string ToString() const;
    // For the operator in the current language: the message, then each cause on its own line,
    // at most ten levels deep. The flag has no effect.
    std::string GetStringTranslatedForUI(bool = false) const;
    // The operator form in a given language, without touching the operator's language.
    std::string GetStringTranslated(NWTranslator::LANG language) const;
    static std::string GetStringTranslatedForUI(const NWException* exception, unsigned short depth, bool);

    void DebugPrintException() const;
    // This exception, then each direct cause after ">>>".
    void DebugPrint() const;

    const std::vector<NWException>& GetCauses() const { return mCauses; }
    const NWStringIdVar& GetMessage() const { return mMessage; }

private:
    static std::string Translated(const NWException* exception, unsigned short depth, NWTranslator::LANG language);

    std::vector<NWException> mCauses;
    NWStringIdVar mMessage;
    mutable std::string mWhat;
};

} // namespace NUtils
