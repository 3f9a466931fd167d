#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NDcsElement.h"
#include "NDcsFieldValue.h"
#include "NDcsLabel.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NParam;

// Texts of a DCS record.
class NDcsRecord_Language : public NUtils::NWLanguageDefinition
{
public:
    NDcsRecord_Language();
    void DefineText() override;
};

// One DCS record: a label and its field values, as in "LABEL=1;2;3", together with
// the line it came from. Job files in record form are written from that line, so
// whoever changes the values also sets a fitting raw line.
//
// A binary trace record keeps the text after its first "=" as one field, byte for
// byte: blanks, "," and ";" are coded data there, not separators.
class NDcsRecord : private NDcsElement, public NUtils::NWLanguage
{
public:
    // A line without "=" is a bare label (no values, no raw line); any other line
    // becomes the raw line unchanged and is decoded (DecodeLine).
    explicit NDcsRecord(const std::string& line);
    // With binaryValue the text after the first "=" is the one field, unchanged.
    NDcsRecord(const std::string& line, bool binaryValue);
    // Label and values; the raw line of the copy is empty.
    NDcsRecord(const NDcsRecord& other);
    NDcsRecord& operator=(const NDcsRecord&) = delete;
    ~NDcsRecord() override;

    // A new plain record with the label, values and raw line of this one: the form
    // in which a filled record joins a packet, so that job files written from raw
    // lines keep it. The caller owns it.
    NDcsRecord* PlainCopy() const;

    // Appends the values of the line (and takes its label when it holds "=").
    void DecodeLine(const std::string& line);
    // Replaces the values by the one binary text and sets the raw line to match.
    void SetBinaryValue(const std::string& bytes);
    // Replaces the values by those of the value text (the part after "=") and sets
    // the raw line to match.
    void SetValues(const std::string& text);
    // The bytes after the first "=" of the raw line (of the regenerated line when
    // there is no raw line), unchanged: how a binary trace text is read.
    std::string GetBinaryValue() const;

    NDcsLabel* GetLabel() const { return mLabel.get(); }
    std::size_t GetValueCount() const { return mValues.size(); }
    // Throws "ERR_INVALID_INDEX" outside the values.
    const NDcsFieldValue* GetValue(int index) const;
    // True for an existing field that is neither empty nor "?".
    bool HasValue(int index) const;

    // Replaces the text of an existing field (trimmed, as decoded fields are);
    // throws "ERR_INVALID_INDEX" outside the values. The raw line is not touched:
    // whoever changes values sets a fitting one.
    void SetValue(int index, const std::string& text);

    const std::string& GetRawLine() const { return mRawLine; }
    void SetRawLine(const std::string& line) { mRawLine = line; }

    // LABEL=v0;v1;...; empty when the label is empty.
    std::string ToString() const;

    // Marks each copy invalid whose source is not valid: job lists copy a value as
    // read, an out-of-range one as its default, and a value the host sent out of
    // range must stay invalid so that the job checks report it.
    static void KeepInvalid(std::initializer_list<std::pair<const NParam*, NParam*>> sourcesAndCopies);

protected:
    // Appends the fields of a value text (the part after "=").
    void AppendFields(std::string_view text);

    std::string mRawLine;
    std::unique_ptr<NDcsLabel> mLabel;
    // In place, each text in its own small buffer: a trace record of a lab host
    // carries a thousand values, and a job two such records each way.
    std::vector<NDcsFieldValue> mValues;
};
