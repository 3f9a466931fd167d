/*
 * Splits a DCS line into a label and field values, serves the fields by index and joins them back
 * into a line. A line with "=" is stored as it came, then either decoded through DecodeLine and
 * AppendFields or kept whole as one binary value. The setters that replace all values rebuild the
 * raw line through ToString, while DecodeLine and SetValue leave it alone, so the two can differ
 * until the caller sets it.
 */
#include "NDcsRecord.h"

#include <algorithm>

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
const NUtils::NWClassID& RecordOwner()
{
    return NUtils::TextOwner<NDcsRecord_Language>("NDcs", "NDcsRecord");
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
        mValues.emplace_back(std::string_view(line).substr(equals + 1), true);
    }
    else
    {
        DecodeLine(line);
    }
}

// The label sits behind a unique_ptr, so the copy gets an object of its own and relabelling one
// record leaves the other as it is.
NDcsRecord::NDcsRecord(const NDcsRecord& other)
    : NDcsElement(), NWLanguage(other.GetOwner()), mLabel(std::make_unique<NDcsLabel>(other.mLabel->Get())),
      mValues(other.mValues)
{
}

NDcsRecord::~NDcsRecord() = default;

// Builds a plain NDcsRecord even when called on a derived record, so just the members of this
// class are carried over.
NDcsRecord* NDcsRecord::PlainCopy() const
{
    auto* copy = new NDcsRecord(*this);
    copy->mRawLine = mRawLine;
    return copy;
}

// Values already present stay in front of the new ones; a caller that wants to replace them clears
// mValues first, as SetValues does.
void NDcsRecord::DecodeLine(const std::string& line)
{
    std::string_view valueText = TrimView(line);
    const std::size_t equals = valueText.find('=');
    if (equals != std::string_view::npos)
    {
        mLabel->Set(std::string(valueText.substr(0, equals)));
        valueText = TrimView(valueText.substr(equals + 1));
    }
    AppendFields(valueText);
}

void NDcsRecord::AppendFields(std::string_view text)
{
    // Each ";" starts a field: room for all of them at once (commas are rare).
    std::size_t semicolons = 0;
    for (std::size_t at = text.find(';'); at != std::string_view::npos; at = text.find(';', at + 1))
        ++semicolons;
    mValues.reserve(mValues.size() + semicolons + 2);
    ForEachSemicolonPiece(text, [this](std::string_view piece) {
        // Pieces are a few characters: a plain walk finds their commas. Each
        // value is trimmed here, once, and kept as it stands.
        const std::string_view field = TrimView(piece);
        std::size_t start = 0;
        for (std::size_t i = 0; i < field.size(); ++i)
        {
            if (field[i] != ',')
                continue;
            mValues.emplace_back(TrimView(field.substr(start, i - start)), true);
            start = i + 1;
        }
        // The rest after the last comma, or the whole field without one: "1, 2" gives "1" and "2",
        // while "1," gives "1" and an empty value.
        mValues.emplace_back(start == 0 ? field : TrimView(field.substr(start)), true);
    });
}

void NDcsRecord::SetBinaryValue(const std::string& bytes)
{
    mValues.clear();
    mValues.emplace_back(bytes, true);
    mRawLine = ToString();
}

void NDcsRecord::SetValues(const std::string& text)
{
    mValues.clear();
    // With the label in front, the first "=" is the one added here; a value text like "a=b" would
    // otherwise lose its "a" to the label.
    DecodeLine(mLabel->Get() + "=" + text);
    mRawLine = ToString();
}

std::string NDcsRecord::GetBinaryValue() const
{
    // Decoded fields are trimmed and split, which would alter coded bytes, so the raw line is
    // preferred.
    const std::string line = mRawLine.empty() ? ToString() : mRawLine;
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

// The pointer leads into mValues and is good until values are added or cleared.
const NDcsFieldValue* NDcsRecord::GetValue(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mValues.size())
        throw NUtils::NWException(this, "ERR_INVALID_INDEX");
    return &mValues[static_cast<std::size_t>(index)];
}

void NDcsRecord::SetValue(int index, const std::string& text)
{
    // Called for its range check alone, which has to throw before the element is written.
    GetValue(index);
    mValues[static_cast<std::size_t>(index)] = NDcsFieldValue(text);
}

void NDcsRecord::KeepInvalid(std::initializer_list<std::pair<const NParam*, NParam*>> sourcesAndCopies)
{
    for (const auto& pair : sourcesAndCopies)
    {
        if (!pair.first->IsValid())
            pair.second->SetValid(false);
    }
}

// Answers false outside the values instead of throwing, so readers can test an optional field and
// then index mValues directly.
bool NDcsRecord::HasValue(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mValues.size())
        return false;
    const std::string& text = mValues[static_cast<std::size_t>(index)].Get();
    return !text.empty() && text != NDcsFieldValue::mUnknownData;
}

std::string NDcsRecord::ToString() const
{
    const std::string& label = mLabel->Get();
    if (label.empty())
        return std::string();
    std::size_t size = label.size() + 1 + mValues.size();
    for (const NDcsFieldValue& value : mValues)
        size += value.Get().size();
    std::string line;
    line.reserve(size);
    line += label;
    line += '=';
    for (std::size_t i = 0; i < mValues.size(); ++i)
    {
        if (i > 0)
            line += ';';
        line += mValues[i].Get();
    }
    return line;
}
