/*
 * Converts between a bevel or groove angle and a record, in one form for the job's edge angles and
 * one for single parameters. Writers build a line, add it to the raw line and decode it, so that
 * text and values stay in step; the edge-angle writer also puts a plain copy into the packet.
 * Readers test each field with HasValue before they use it.
 */
#include "NDcsRecordBEVA.h"

#include <cstdio>

#include "NAngleParam.h"
#include "NDcsPacket.h"
#include "NEdgeAngle.h"
#include "NListParam.h"

NDcsRecordBEVA::NDcsRecordBEVA(const std::string& line, bool singleValueForBoth)
    : NDcsRecordNonChiral(line, singleValueForBoth)
{
}

NDcsRecordBEVA::~NDcsRecordBEVA() = default;

// The right edge angle must not be null. The record joins the packet even when no line was
// formatted.
void NDcsRecordBEVA::Parse(NDcsPacket* packet, const NJob::NEdgeAngle* right, const NJob::NEdgeAngle*)
{
    std::string text;
    if (right->Type.GetListItem(-1) != nullptr)
    {
        const int id = right->Type.GetId();
        if (id == NJob::NEdgeAngle::TYPE_FIXED)
        {
            char angle[64];
            std::snprintf(angle, sizeof(angle), "%0.2f", right->Modifier.GetDegrees());
            text = std::string("F;") + angle;
        }
        else
        {
            // The id of a dynamic type is itself the character code of its letter.
            text = std::string(1, static_cast<char>(id));
        }
    }
    const std::string line = FormatRecord(text, "");
    if (!line.empty())
    {
        mRawLine += line;
        DecodeLine(line);
    }
    packet->addRecord(PlainCopy());
}

// "F;12.50" makes both angles fixed at 12.5 degrees; "D" makes them dynamic and keeps their
// previous degrees.
void NDcsRecordBEVA::Read(NJob::NEdgeAngle* right, NJob::NEdgeAngle* left) const
{
    for (NJob::NEdgeAngle* angle : {right, left})
    {
        if (angle == nullptr)
            continue;
        if (HasValue(0))
            angle->Type.GoToID(mValues[0].GetChar() == 'F' ? NJob::NEdgeAngle::TYPE_FIXED
                                                           : NJob::NEdgeAngle::TYPE_DYNAMIC,
                               NListParam::CHANGE_SELECTED);
        if (HasValue(1))
            angle->Modifier.SetDegrees(mValues[1].GetFloat());
    }
}

// A null or non-list parameter gives an empty text, so the other side keeps its field.
void NDcsRecordBEVA::Parse(const NParam* right, const NParam* left)
{
    auto text = [](const NParam* param) {
        const auto* list = dynamic_cast<const NListParam*>(param);
        return list != nullptr ? list->ToChar() : std::string();
    };
    const std::string line = mLabel->Get() + "=" + text(right) + ";" + text(left);
    mRawLine += line;
    DecodeLine(line);
}

void NDcsRecordBEVA::Read(NParam* right, NParam* left) const
{
    for (NParam* param : {right, left})
    {
        if (auto* type = dynamic_cast<NListParam*>(param))
        {
            // The character is used as the id directly, without the fixed-or-dynamic choice of the
            // edge-angle form.
            if (HasValue(0))
                type->GoToID(mValues[0].GetChar(), NListParam::CHANGE_SELECTED);
        }
        else if (auto* modifier = dynamic_cast<NAngleParam*>(param))
        {
            if (HasValue(1))
                modifier->SetDegrees(mValues[1].GetFloat());
        }
    }
}
