/*
 * Carries an error as a message id with values and resolves the text only when someone reads it.
 * The constructors store the id first and register the table of own texts in their bodies, which
 * is early enough because nothing is looked up before then. ToString, Translated and the debug
 * output ask the shared translator, Translated in a chosen language and the others in English.
 * Causes are held by value, so an exception carries its whole chain with it.
 */
#include "NWException.h"

#include <cstdio>
#include <stdexcept>

namespace NUtils
{

NWException_Language::NWException_Language() : NWLanguageDefinition("NUtils", "NWException") {}

void NWException_Language::DefineText()
{
    SetText("UNKNOWN_ERROR", "Unknown error.");
    SetText("NON_TRANSLATED_ERROR", "%MSG%");
    SetText("SYSTEM_ERROR", "System error: %MSG%");
}

namespace
{

// The exception's own texts are registered by whichever exception is built first, so that
// an exception built from one of these ids by another class (SYSTEM_ERROR) shows its text too.
void RegisterOwnTexts()
{
    // The static's initialiser runs once, even when several threads build their first exception
    // together.
    static const bool registered = [] {
        NWException_Language texts;
        texts.LoadText();
        return true;
    }();
    (void)registered;
}

NWStringIdVar OwnMessage(const char* id, const NWStringVar& variables)
{
    static const NWClassID owner("NUtils", "NWException");
    return NWStringIdVar(NWStringID(&owner, id), variables);
}

NWStringIdVar OwnerMessage(const NWLanguage* owner, const char* id)
{
    // Runs inside a constructor's initialiser list, so a null owner ends in std::invalid_argument
    // before any NWException exists.
    if (owner == nullptr)
        throw std::invalid_argument("NWException: null owner");
    return NWStringIdVar(NWStringID(&owner->GetOwner(), id), NWStringVar());
}

} // namespace

NWException::NWException() : mMessage(OwnMessage("UNKNOWN_ERROR", NWStringVar()))
{
    RegisterOwnTexts();
}

NWException::NWException(std::string text) : mMessage(OwnMessage("NON_TRANSLATED_ERROR", NWStringVar("MSG", text)))
{
    RegisterOwnTexts();
}

NWException::NWException(const NWStringID& id) : mMessage(id, NWStringVar())
{
    RegisterOwnTexts();
}

NWException::NWException(const NWStringID& id, const NWStringVar& variables) : mMessage(id, variables)
{
    RegisterOwnTexts();
}

NWException::NWException(const NWLanguage* owner, const char* id) : mMessage(OwnerMessage(owner, id))
{
    RegisterOwnTexts();
}

NWException::NWException(const NWException& cause, const NWStringIdVar& message) : mCauses{cause}, mMessage(message)
{
    RegisterOwnTexts();
}

// mWhat is left empty, since what() builds it afresh on each call.
NWException::NWException(const NWException& other)
    : std::exception(other), mCauses(other.mCauses), mMessage(other.mMessage)
{
}

NWException& NWException::operator=(const NWException& other)
{
    if (this != &other)
    {
        mCauses = other.mCauses;
        mMessage = other.mMessage;
        mWhat.clear();
    }
    return *this;
}

NWException::~NWException() = default;

const char* NWException::what() const noexcept
{
    // Building the text can throw, for instance when memory runs out, and an exception leaving a
    // noexcept function would end the program. The returned pointer refers to mWhat, so it holds
    // only until the next what() call, an assignment or the object's end.
    try
    {
        mWhat = ToString();
        return mWhat.c_str();
    }
    catch (...)
    {
        return "NUtils::NWException";
    }
}

std::string NWException::ToString() const
{
    std::string text = mMessage.GetId().ToString() + " : " +
                       NWTranslator::GetTranslator()->GetText(mMessage, NWTranslator::LANG_EN).GetText();
    // The recursion has no depth limit: A caused by B caused by C gives three lines, B and C with
    // the same prefix.
    for (const NWException& cause : mCauses)
        text += "\n>>>" + cause.ToString();
    return text;
}

std::string NWException::GetStringTranslatedForUI(bool flag) const
{
    return GetStringTranslatedForUI(this, 0, flag);
}

std::string NWException::GetStringTranslated(NWTranslator::LANG language) const
{
    return Translated(this, 0, language);
}

std::string NWException::GetStringTranslatedForUI(const NWException* exception, unsigned short depth, bool)
{
    return Translated(exception, depth, NWTranslator::mCurrentLanguage);
}

std::string NWException::Translated(const NWException* exception, unsigned short depth, NWTranslator::LANG language)
{
    static const unsigned short shownLevels = 10;
    // Depth counts from 0, so levels 0 to 9 are shown; a cause at depth 10 yields an empty text,
    // though the line break added before it stays.
    if (exception == nullptr || depth >= shownLevels)
        return std::string();
    std::string text = NWTranslator::GetTranslator()->GetText(exception->mMessage, language).GetText();
    for (const NWException& cause : exception->mCauses)
        text += "\n" + Translated(&cause, depth + 1, language);
    return text;
}

void NWException::DebugPrintException() const
{
    std::printf("Exception ID = %s TEXT = %s\n", mMessage.GetId().ToString().c_str(),
                NWTranslator::GetTranslator()->GetText(mMessage, NWTranslator::LANG_EN).GetText());
}

void NWException::DebugPrint() const
{
    DebugPrintException();
    for (const NWException& cause : mCauses)
    {
        std::printf(">>>");
        cause.DebugPrintException();
    }
    std::fflush(stdout);
}

} // namespace NUtils
