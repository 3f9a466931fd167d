#include "NDcsRecord.h"

#include "NParam.h"
#include "NWClassID.h"
#include "NWException.h"

NDcsRecord_Language::NDcsRecord_Language() : NWLanguageDefinition("NDcs", "NDcsRecord") {}

void NDcsRecord_Language::DefineText()
{
    SetText("ERR_INVALID_INDEX", "Index out of range.");
}

namespace
{
NUtils::NWClassID RecordOwner()
{
    NDcsRecord_Language texts;
    texts.LoadText();
    return NUtils::NWClassID("NDcs", "NDcsRecord");
}
} // namespace

NDcsRecord::NDcsRecord(const std::string& line) : NDcsRecord(line, false) {}

NDcsRecord::NDcsRecord(const std::string& line, bool binaryValue)
    : NWLanguage(RecordOwner()), mLabel(std::make_unique<NDcsLabel>())
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
    {
        mLabel->Set(line);
        return;
    }
    mRawLine = line;
    if (binaryValue)
    {
        mLabel->Set(line.substr(0, equals));
        mValues.push_back(std::make_unique<NDcsFieldValue>(line.substr(equals + 1), true));
    }
    else
    {
        DecodeLine(line);
    }
}

NDcsRecord::NDcsRecord(const NDcsRecord& other)
    : NDcsElement(), NWLanguage(other.GetOwner()), mLabel(std::make_unique<NDcsLabel>(other.mLabel->Get()))
{
    mValues.reserve(other.mValues.size());
    for (const auto& value : other.mValues)
        mValues.push_back(std::make_unique<NDcsFieldValue>(*value));
}

NDcsRecord::~NDcsRecord() = default;

NDcsRecord* NDcsRecord::PlainCopy() const
{
    auto* copy = new NDcsRecord(*this);
    copy->mRawLine = mRawLine;
    return copy;
}

void NDcsRecord::DecodeLine(const std::string& line)
{
    const std::string trimmed = Trim(line);
    std::string valueText = trimmed;
    const std::size_t equals = trimmed.find('=');
    if (equals != std::string::npos)
    {
        mLabel->Set(trimmed.substr(0, equals));
        valueText = Trim(trimmed.substr(equals + 1));
    }
    std::vector<std::string> pieces;
    Split(valueText, ";", pieces);
    for (const std::string& piece : pieces)
    {
        const std::string field = Trim(piece);
        std::size_t start = 0;
        for (;;)
        {
            const std::size_t comma = field.find(',', start);
            if (comma == std::string::npos)
            {
                mValues.push_back(std::make_unique<NDcsFieldValue>(field.substr(start)));
                break;
            }
            mValues.push_back(std::make_unique<NDcsFieldValue>(field.substr(start, comma - start)));
            start = comma + 1;
        }
    }
}

void NDcsRecord::SetBinaryValue(const std::string& bytes)
{
    mValues.clear();
    mValues.push_back(std::make_unique<NDcsFieldValue>(bytes, true));
    mRawLine = ToString();
}

void NDcsRecord::SetValues(const std::string& text)
{
    mValues.clear();
    DecodeLine(mLabel->Get() + "=" + text);
    mRawLine = ToString();
}

std::string NDcsRecord::GetBinaryValue() const
{
    const std::string line = mRawLine.empty() ? ToString() : mRawLine;
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

NDcsFieldValue* NDcsRecord::GetValue(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mValues.size())
        throw NUtils::NWException(this, "ERR_INVALID_INDEX");
    return mValues[static_cast<std::size_t>(index)].get();
}

void NDcsRecord::SetValue(int index, const std::string& text)
{
    GetValue(index);
    mValues[static_cast<std::size_t>(index)] = std::make_unique<NDcsFieldValue>(text);
}

void NDcsRecord::KeepInvalid(std::initializer_list<std::pair<const NParam*, NParam*>> sourcesAndCopies)
{
    for (const auto& pair : sourcesAndCopies)
    {
        if (!pair.first->IsValid())
            pair.second->SetValid(false);
    }
}

bool NDcsRecord::HasValue(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mValues.size())
        return false;
    const std::string& text = mValues[static_cast<std::size_t>(index)]->Get();
    return !text.empty() && text != NDcsFieldValue::mUnknownData;
}

std::string NDcsRecord::ToString() const
{
    const std::string& label = mLabel->Get();
    if (label.empty())
        return std::string();
    std::string line = label + "=";
    for (std::size_t i = 0; i < mValues.size(); ++i)
    {
        if (i > 0)
            line += ';';
        line += mValues[i]->Get();
    }
    return line;
}
