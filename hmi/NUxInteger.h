#pragma once

#include <string>

#include "DataWidget_types.h"
#include "NIntParam.h"
#include "NUxBinding.h"

// An integer parameter (plain or with panel attributes) as a panel number widget
// with limits and, for the panel kind, unit and default-position entry.
class NUxInteger : public NUxBinding<UxDataInt, NIntParam>
{
public:
    NUxInteger();
    NUxInteger(NIntParam* param, std::string base);
    NUxInteger(const NUxInteger& other);
    NUxInteger& operator=(const NUxInteger& other);
    ~NUxInteger() override;

    void Initialize(std::string prefix) override;

protected:
    void Refresh(NObservable* source, void* data) override;
};
